// DOS file names on a Linux file system.
//
// A DOS name is [L:][\]comp\comp\...\name, with "\" and "/" both separating.
// The drive letter goes through the drive map; a name without a leading
// separator starts at the drive's current directory; ".." never climbs above
// the drive's root. Each component of an existing file is looked up
// case-insensitively (ASCII): an exact match wins, else a single match that
// differs only in case is taken; two or more such matches are refused
// (DOS 5) rather than guessed. A name that does not exist yet keeps the
// spelling the program gave it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

enum class NameUse : uint8_t {
  kExisting,  // the file must exist (DOS 2 when it does not, 3 for a missing folder)
  kCreate,    // the folder must exist; the file may
};

// Translates a DOS name to a host path. Returns a DOS error: 15 for an
// unmapped drive, 3 for a missing folder or a wildcard in the name, 2 for a
// missing file (kExisting), 5 for an ambiguous match. A name that ends in a
// separator (or is only "L:") names that folder. `drive`, when given, gets
// the letter the name is on (0 when the working directory is on none).
uint16_t ResolveDosName(std::string_view dos_name, NameUse use, std::string& host,
                        char* drive = nullptr);

// "C:\DIR\NAME.EXT" for a host path inside drive `letter` (0: the drive with
// the longest folder that holds it), upper-cased as DOS stores names; empty
// when that drive does not hold it.
std::string DosPathOfHost(const std::string& host, char letter = 0);

// The full DOS name ("C:\DIR\NAME.EXT") of a name, existing or not; its
// folder must exist. Errors as ResolveDosName with NameUse::kCreate.
uint16_t DosFullPath(std::string_view dos_name, std::string& full);

// Whether a file of this name holds patient data and must be created
// owner-only (0600): PATIENTS.*, PROVIDER.*, ARCHIVE.DAT, PTRECNO[.*], and
// every *.SAV, *.MSG and *.DIA (the rebuild's and the journal's copies of
// keyed files), and the swap file JUNK.SWP. Only the last component counts,
// in any case. Notes and capture files have names the user chooses; their
// creators ask for owner-only creation explicitly.
bool IsPrivateFileName(std::string_view dos_name);

// DOS wildcard match of one file name against a mask: the part before the
// last '.' and the part after it are matched separately; '?' matches any one
// character or the end of the part; '*' matches the rest of the part. A mask
// without '.' matches only names without an extension ("*.*" matches all).
// Letters match in either case.
bool DosWildcardMatch(std::string_view mask, std::string_view name);

// ASCII upper case, as DOS folds names.
std::string DosUpper(std::string_view s);

}  // namespace pc
