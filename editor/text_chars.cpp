/*
 * Classifies bytes of code page 437 text and changes their letter case, by arithmetic for ASCII
 * and through one table of pairs that both directions share, so a pair added there works both
 * ways.
 */
#include "editor/text_chars.h"

#include <string_view>
#include <utility>

namespace editor {
namespace {

constexpr std::string_view kDelimiters = "\t !\"#$'()*+,-./:;<=>?[\\]^{}";

// (lower, upper) pairs of code page 437 beyond ASCII.
constexpr std::pair<uint8_t, uint8_t> kAccented[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
    {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
};

}  // namespace

bool IsWordChar(uint8_t ch) {
  return kDelimiters.find(static_cast<char>(ch)) == std::string_view::npos;
}

// 81h gives 9Ah; a byte that is neither an ASCII lower-case letter nor in the table comes back
// unchanged.
uint8_t UpCase(uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 'a' + 'A');
  for (auto [lower, upper] : kAccented)
    if (ch == lower) return upper;
  return ch;
}

uint8_t LoCase(uint8_t ch) {
  if (ch >= 'A' && ch <= 'Z') return static_cast<uint8_t>(ch - 'A' + 'a');
  for (auto [lower, upper] : kAccented)
    if (ch == upper) return lower;
  return ch;
}

}  // namespace editor
