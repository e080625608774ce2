/*
 * Builds fixed-width fields and number texts by counting bytes, one byte to a character, and asks
 * the DOS layer whether a name exists.
 */
#include "terminal/text.h"

#include "platform/pc/dos_file.h"

namespace terminal {

std::string PadOrCut(std::string_view text, size_t n) {
  std::string out(text.substr(0, n));
  out.resize(n, ' ');
  return out;
}

std::string CentreText(std::string_view text, size_t width) {
  if (text.size() >= width) return std::string(text.substr(0, width));
  // The halves are rounded separately, which puts the spare blank in front: length 3 in width 6
  // gets 2, where (6 - 3) / 2 would give 1.
  std::string out(width / 2 - text.size() / 2, ' ');
  out += text;
  out.resize(width, ' ');
  return out;
}

std::string PadLeft(std::string_view text, size_t width) {
  if (text.size() >= width) return std::string(text);
  return std::string(width - text.size(), ' ') + std::string(text);
}

std::string NumberField(std::string_view digits, size_t width) {
  if (digits.size() > width) return std::string(width, '*');
  return PadLeft(digits, width);
}

std::string LongToText(int64_t value) {
  return std::to_string(value);
}

std::string NumberOrBlank(int64_t value) {
  return value == 0 ? std::string() : LongToText(value);
}

std::string SecondsToMinSec(uint32_t seconds) {
  std::string secs = std::to_string(seconds % 60);
  // 65 leaves 5, shown as "05". Minutes never carry into hours, so 3600 gives "60:00".
  if (secs.size() < 2) secs.insert(0, "0");
  return std::to_string(seconds / 60) + ":" + secs;
}

std::string ToUpperText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool HasWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool NameExists(std::string_view name) {
  uint8_t attr = 0;
  // An empty name never reaches DosGetAttr, and every error code counts as absent.
  return !name.empty() && pc::DosGetAttr(name, attr) == 0;
}

}  // namespace terminal
