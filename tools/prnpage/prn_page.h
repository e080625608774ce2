// The printed page as an 80-column printer makes it from the bytes it is
// sent, for checking the forms' output.
//
// CR returns the head to column 1 of the same line, LF moves to the next
// line, FF starts the next page at line 1, column 1. Every other byte from
// 20h up is a character at the head, which then moves one column right. A
// blank leaves the paper as it is; a character struck over a different one
// (not a blank) is an overstrike. Columns past 80 and control bytes other
// than CR, LF and FF are reported; a character past column 80 is still kept
// in the grid, beyond the page's edge, so that the report can be read there.
// Lines and columns count from 1.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace prnpage {

inline constexpr int kPageColumns = 80;

struct Problem {
  enum Kind { kOverstrike, kPastColumn80, kControlByte };
  Kind kind;
  int page, line, column;
  char byte;     // the byte that was written
  char under;    // for an overstrike, the character already there
  friend bool operator==(const Problem&, const Problem&) = default;
};

// "page 1 line 5 column 81: past column 80 ('_')", and the like.
std::string Describe(const Problem& p);

struct Printout {
  // pages[p][l] is line l + 1 of page p + 1, without trailing blanks. A page
  // exists once any byte has been sent after the form feed that began it;
  // the first page always exists.
  std::vector<std::vector<std::string>> pages;
  std::vector<Problem> problems;
};

Printout Render(std::string_view bytes);

// The plain-text grid: each page as "--- page N ---" and its lines, each line
// ended by "\n".
std::string Grid(const Printout& printout);

}  // namespace prnpage
