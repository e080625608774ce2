// Text helpers of the practice modules, on CP437 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace patients {

// a to z upper-cased, and the three umlauts 84h -> 8Eh, 94h -> 99h,
// 81h -> 9Ah; every other byte unchanged.
std::string UpCaseText(std::string_view text);
// Without its trailing blanks.
std::string TrimRight(std::string_view text);
// Padded with blanks to `length`, or cut to it.
std::string PadCut(std::string_view text, int length);
// The number in decimal, right-aligned in `width`; never cut.
std::string NumberText(int32_t number, int width);

}  // namespace patients
