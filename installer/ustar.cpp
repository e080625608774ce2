/*
 * Walks a ustar archive block by block and collects its members, without copying their data.
 * ReadUstar checks each header for magic, checksum and size before it uses a field, then steps
 * over the data and its padding to the next header. Only two zero blocks in a row end the walk
 * with success.
 */
#include "installer/ustar.h"

#include <algorithm>

namespace installer {
namespace {

// Field offsets and sizes of the header block (see the table in ustar.h).
constexpr size_t kNameAt = 0, kNameSize = 100;
constexpr size_t kSizeAt = 124, kSizeSize = 12;
constexpr size_t kChksumAt = 148, kChksumSize = 8;
constexpr size_t kTypeAt = 156;
constexpr size_t kMagicAt = 257;
constexpr size_t kPrefixAt = 345, kPrefixSize = 155;
// The length is given because the text holds a NUL, and the literal is split because \0 followed
// by 00 would be read as a single octal escape.
constexpr std::string_view kMagicAndVersion(
    "ustar\0"
    "00",
    8);

// A NUL-padded text field.
std::string Text(std::string_view block, size_t at, size_t size) {
  // A name of exactly 100 bytes has no NUL; find then gives npos and the whole field is taken.
  std::string_view f = block.substr(at, size);
  return std::string(f.substr(0, std::min(f.find('\0'), f.size())));
}

// An octal number field: leading blanks, digits, then a NUL or a blank (or
// the field's end). False for anything else, an empty number included.
bool Octal(std::string_view block, size_t at, size_t size, uint64_t& value) {
  std::string_view f = block.substr(at, size);
  size_t i = 0;
  while (i < f.size() && f[i] == ' ') ++i;
  size_t digits = 0;
  value = 0;
  for (; i < f.size() && f[i] >= '0' && f[i] <= '7'; ++i, ++digits)
    value = value * 8 + static_cast<uint64_t>(f[i] - '0');
  // Eleven octal digits are 33 bits, so the rounding up in ReadUstar cannot overflow.
  // "00000001274" gives 700.
  if (digits == 0 || digits > 11) return false;
  return i == f.size() || f[i] == '\0' || f[i] == ' ';
}

bool AllZero(std::string_view block) {
  return std::all_of(block.begin(), block.end(), [](char c) { return c == '\0'; });
}

// Rule 1.
bool ChecksumMatches(std::string_view block) {
  uint64_t stored = 0;
  if (!Octal(block, kChksumAt, kChksumSize, stored)) return false;
  uint64_t sum = 0;
  // The cast matters where char is signed: a byte of 0x80 or more would otherwise lower the sum.
  for (size_t i = 0; i < kUstarBlock; ++i)
    sum += (i >= kChksumAt && i < kChksumAt + kChksumSize) ? ' ' : static_cast<uint8_t>(block[i]);
  return sum == stored;
}

}  // namespace

UstarError ReadUstar(std::string_view archive, std::vector<UstarMember>& members) {
  members.clear();
  size_t at = 0;
  for (;;) {
    // `at` never passes the archive's end, as each step is checked against what is left, so this
    // subtraction cannot wrap.
    if (archive.size() - at < kUstarBlock) return UstarError::kTruncated;
    std::string_view block = archive.substr(at, kUstarBlock);
    // Must come before the header check, since a zero block has no magic and would be refused.
    if (AllZero(block)) {
      if (archive.size() - at < 2 * kUstarBlock) return UstarError::kTruncated;
      return AllZero(archive.substr(at + kUstarBlock, kUstarBlock)) ? UstarError::kNone
                                                                    : UstarError::kBadHeader;
    }
    uint64_t size = 0;
    if (block.substr(kMagicAt, kMagicAndVersion.size()) != kMagicAndVersion ||
        !ChecksumMatches(block) || !Octal(block, kSizeAt, kSizeSize, size))
      return UstarError::kBadHeader;
    at += kUstarBlock;
    // Rounds up to whole blocks: 700 becomes 1024, 512 stays 512 and 0 stays 0.
    const uint64_t padded = (size + kUstarBlock - 1) / kUstarBlock * kUstarBlock;
    if (padded > archive.size() - at) return UstarError::kTruncated;
    UstarMember m;
    const std::string prefix = Text(block, kPrefixAt, kPrefixSize);
    m.name = (prefix.empty() ? "" : prefix + "/") + Text(block, kNameAt, kNameSize);
    m.type = block[kTypeAt];
    m.data = archive.substr(at, size);
    members.push_back(std::move(m));
    at += padded;
  }
}

}  // namespace installer
