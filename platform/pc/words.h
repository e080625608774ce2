// Splitting a line at blanks (spaces and tabs), for command tails, command
// settings and script lines.
#pragma once

#include <string_view>
#include <vector>

namespace pc {

// The words of `line`; the views point into it.
std::vector<std::string_view> SplitWords(std::string_view line);

}  // namespace pc
