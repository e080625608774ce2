/*
 * Puts CP437 text and numbers into the case and the fixed widths that keys, list rows and messages
 * are built from; each function returns a new string and leaves its input alone.
 */
#include "patients/text_helpers.h"

namespace patients {

std::string UpCaseText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 'a' && b <= 'z') c = static_cast<char>(b - 'a' + 'A');
    if (b == 0x84) c = static_cast<char>(0x8E);
    if (b == 0x94) c = static_cast<char>(0x99);
    if (b == 0x81) c = static_cast<char>(0x9A);
  }
  return out;
}

std::string TrimRight(std::string_view text) {
  const size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

std::string PadCut(std::string_view text, int length) {
  // A negative length counts as 0; converted to size_t as it is, it would be huge and cut nothing.
  std::string out(text.substr(0, length < 0 ? 0 : length));
  if (static_cast<int>(out.size()) < length) out.resize(length, ' ');
  return out;
}

std::string NumberText(int32_t number, int width) {
  std::string digits = std::to_string(number);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

}  // namespace patients
