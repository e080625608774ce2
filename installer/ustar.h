// The ustar archive format of POSIX.1 (the "ustar" interchange format of
// pax), as far as the installer reads it.
//
// An archive is a sequence of 512-byte blocks: each member is a header block
// followed by its data, padded with zeros to whole blocks; two blocks of zeros
// end the archive (a writer may add more zero blocks after them).
//
// Header block: offset, size in bytes, field. Numbers are octal digits ended
// by a NUL or a blank; text fields are NUL-padded.
//     0  100  name
//   100    8  mode
//   108    8  uid
//   116    8  gid
//   124   12  size
//   136   12  mtime
//   148    8  chksum
//   156    1  typeflag
//   157  100  linkname
//   257    6  magic "ustar\0"
//   263    2  version "00"
//   265   32  uname
//   297   32  gname
//   329    8  devmajor
//   337    8  devminor
//   345  155  prefix
//   500   12  (unused)
// Rules:
//   1. chksum is the sum of the 512 header bytes taken as unsigned, the
//      chksum field counted as eight blanks.
//   2. A member's name is prefix "/" name when the prefix is not empty.
//   3. typeflag '0' (or NUL, from older writers) is a regular file; '1' a hard
//      link, '2' a symbolic link, '3' and '4' character and block devices,
//      '5' a folder, '6' a FIFO; others are extensions.
//   4. size bytes of data follow the header block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

inline constexpr size_t kUstarBlock = 512;

struct UstarMember {
  std::string name;       // rule 2
  char type = '0';        // the typeflag
  std::string_view data;  // a view into the archive
};

enum class UstarError {
  kNone,
  kTruncated,  // a header or data runs past the end, or the end blocks are missing
  kBadHeader,  // wrong magic or version, a bad checksum or an unreadable number
};

// Reads every member of `archive` (the views point into it). On an error
// `members` holds the members before the bad one.
UstarError ReadUstar(std::string_view archive, std::vector<UstarMember>& members);

}  // namespace installer
