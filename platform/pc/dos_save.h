// File services for saving a text file whole: what DOS gave the programs
// (rename never replaces) is not enough to replace a file so that a crash at
// any moment leaves one whole copy of it.
//
// Each call counts as one DOS call for the fault hook (dos_fault.h) and
// returns 0 or a DOS error.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

enum class FileKind : uint8_t {
  kRegular,  // a plain file
  kOther,    // a folder, device, FIFO or socket: never opened as a text file
};

// What an existing name is; DOS 2 (3 for a missing folder) when it does not
// exist. Symbolic links are followed.
uint16_t DosFileKind(std::string_view name, FileKind& kind);

// Renames `from` to `to`, replacing `to` at once when it exists (rename(2)):
// at every moment `to` is either the old file or the new one.
uint16_t DosReplaceFile(std::string_view from, std::string_view to);

// Gives the existing file `existing` the second name `new_name` (a hard
// link); DOS 5 when `new_name` exists, and where the file system has no
// links.
uint16_t DosLinkFile(std::string_view existing, std::string_view new_name);

// Permission bits (rwx for owner, group, others) of an existing file.
uint16_t DosGetPermissions(std::string_view name, uint32_t& mode);
uint16_t DosSetPermissions(std::string_view name, uint32_t mode);

// Whether two existing names are one file (device and inode); false when
// either does not exist.
bool DosSameFile(std::string_view a, std::string_view b);

}  // namespace pc
