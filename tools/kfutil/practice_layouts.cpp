/*
 * Builds index keys from raw record bytes: names are normalised to fixed widths and joined, while
 * provider numbers are taken as stored.
 */
#include "tools/kfutil/practice_layouts.h"

#include <algorithm>

namespace kfutil {
namespace {

std::string Counted(std::span<const uint8_t> record, int offset, size_t width) {
  // A length byte of 200 in a 15-character field yields 15 characters, so the next field is never
  // read.
  const size_t n = std::min<size_t>(record[offset], width);
  return std::string(record.begin() + offset + 1, record.begin() + offset + 1 + n);
}

// Without trailing blanks, upper-cased, padded with blanks or cut to `width`.
std::string NamePart(std::string text, size_t width) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  for (char& c : text) {
    // Where char is signed, 0x84 would be negative and match none of the codes below.
    const auto b = static_cast<uint8_t>(c);
    if (b >= 'a' && b <= 'z') c = static_cast<char>(b - 'a' + 'A');
    if (b == 0x84) c = static_cast<char>(0x8E);
    if (b == 0x94) c = static_cast<char>(0x99);
    if (b == 0x81) c = static_cast<char>(0x9A);
  }
  text.resize(width, ' ');
  return text;
}

std::string NameKey(std::span<const uint8_t> record, int last, size_t last_width, int first,
                    size_t first_width) {
  // "Smith" becomes SMITH and 15 blanks, so the first name starts at position 20.
  return NamePart(Counted(record, last, last_width), 20) +
         NamePart(Counted(record, first, first_width), 10);
}

}  // namespace

std::string PatientsKey(std::span<const uint8_t> record, int key) {
  if (key == 2) return Counted(record, 8, 2);
  return NameKey(record, 27, 20, 11, 15);
}

std::string ProviderKey(std::span<const uint8_t> record, int key) {
  // Neither padded nor upper-cased, so a count below 2 gives a shorter key.
  if (key == 2) return Counted(record, 103, 2);
  return NameKey(record, 20, 15, 4, 15);
}

}  // namespace kfutil
