// Splitting a line at blanks (spaces and tabs), for command tails, command
// settings and script lines; quoting a word for a POSIX shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The words of `line`; the views point into it.
std::vector<std::string_view> SplitWords(std::string_view line);

// `s` as one word of a POSIX shell command, whatever it holds: in single
// quotes, each of its own single quotes as '\''.
std::string ShellQuoted(std::string_view s);

}  // namespace pc
