/*
 * Builds the keys of a generated record from its bytes: GenKey takes the counted fields with
 * Counted and, for any key but 2, brings last and first name to 20 and 10 characters with Padded.
 */
#include "tools/kfutil/gen_layout.h"

#include <algorithm>

namespace kfutil {
namespace {

std::string Counted(std::span<const uint8_t> record, int offset, size_t width) {
  const size_t n = std::min<size_t>(record[offset], width);
  return std::string(record.begin() + offset + 1, record.begin() + offset + 1 + n);
}

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

}  // namespace

std::string GenKey(std::span<const uint8_t> record, int key) {
  if (key == 2) return Counted(record, kProviderOffset, 2);
  return Padded(Counted(record, kLastNameOffset, 20), 20) +
         Padded(Counted(record, kFirstNameOffset, 15), 10);
}

}  // namespace kfutil
