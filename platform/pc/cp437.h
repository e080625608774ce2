// Code page 437, the PC's character set, and its Unicode glyphs.
//
// Every byte has a visible glyph: 00h is a blank, 01h..1Fh and 7Fh are the
// PC's picture characters (smileys, arrows, the house), 0FFh is a no-break
// space. Text drawn through this table can therefore never carry a control
// character to a terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

char32_t Cp437ToUnicode(uint8_t ch);
// The glyphs of `text` as UTF-8.
std::string Cp437ToUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t c);

// The CP437 byte of a typed character: ASCII 20h..7Eh as itself, the
// characters of 80h..FFh by their glyphs; nullopt for anything else (control
// characters are keys, not glyphs).
std::optional<uint8_t> UnicodeToCp437(char32_t c);
// UTF-8 text to CP437: control characters stay as they are (they stand for
// their keys); characters with no CP437 form and malformed sequences are
// dropped.
std::string Utf8ToCp437(std::string_view text);

}  // namespace pc
