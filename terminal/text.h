// Small text and number routines of the terminal's screens, status line and
// transfer window. Texts are CP437 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace terminal {

// Padded with blanks or cut to exactly `n` characters.
std::string PadOrCut(std::string_view text, size_t n);
// Cut to `width` when as long or longer; otherwise (width/2 - length/2)
// blanks in front and blanks after it up to the width.
std::string CentreText(std::string_view text, size_t width);
// Blanks in front up to `width`; a longer text is returned unchanged.
std::string PadLeft(std::string_view text, size_t width);
// A number right-aligned in a field of `width`; one too wide for it shows as
// `width` asterisks, so it never runs over its neighbour or the frame.
std::string NumberField(std::string_view digits, size_t width);
std::string LongToText(int64_t value);
// Empty for 0.
std::string NumberOrBlank(int64_t value);
// "m:ss"; 65 gives "1:05".
std::string SecondsToMinSec(uint32_t seconds);
// Letters a to z upper-cased, every other byte unchanged.
std::string ToUpperText(std::string_view text);
bool HasWildcards(std::string_view name);
// "On " or "Off", as the status line and the options window show a switch.
inline std::string OnOff(bool on) { return on ? "On " : "Off"; }
// N, O, E, M or S for parity 0 to 4.
inline char ParityLetter(uint8_t parity) { return "NOEMS"[parity % 5]; }
// Whether the DOS name names a file or a directory.
bool NameExists(std::string_view name);

}  // namespace terminal
