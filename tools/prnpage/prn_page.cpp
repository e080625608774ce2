/*
 * Replays printer bytes on a model of the paper and puts the result into words. Render walks the
 * bytes once, moving a head by line and column, storing characters in the last page and noting
 * each problem at the place where it happened. Grid and Describe only format what Render returned:
 * the pages as text, and one problem as a sentence without a line end.
 */
#include "tools/prnpage/prn_page.h"

namespace prnpage {

std::string Describe(const Problem& p) {
  std::string text = "page " + std::to_string(p.page) + " line " + std::to_string(p.line) +
                     " column " + std::to_string(p.column) + ": ";
  const auto shown = [](char c) {
    // Unsigned, because a negative char shifted right would index before the start of kHex. Byte
    // 1Ah gives digits 1 and 10, "0x1A".
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) return std::string("'") + c + "'";
    constexpr char kHex[] = "0123456789ABCDEF";
    return std::string("0x") + kHex[byte >> 4] + kHex[byte & 15];
  };
  switch (p.kind) {
    case Problem::kOverstrike:
      return text + "overstrike " + shown(p.byte) + " over " + shown(p.under);
    case Problem::kPastColumn80:
      return text + "past column 80 (" + shown(p.byte) + ")";
    case Problem::kControlByte:
      return text + "control byte " + shown(p.byte);
  }
  return text;
}

Printout Render(std::string_view bytes) {
  Printout out;
  out.pages.emplace_back();
  bool new_page_due = false;  // a form feed was sent and nothing after it yet
  int line = 1, column = 1;
  for (const char c : bytes) {
    // The page is added only when a byte follows the form feed, so a closing form feed leaves no
    // empty page, while "\f\f" gives two pages.
    if (new_page_due) {
      out.pages.emplace_back();
      new_page_due = false;
    }
    const int page = static_cast<int>(out.pages.size());
    const auto report = [&](Problem::Kind kind, char under) {
      out.problems.push_back({kind, page, line, column, c, under});
    };
    if (c == '\r') {
      column = 1;
    } else if (c == '\n') {
      ++line;
    } else if (c == '\f') {
      line = 1;
      column = 1;
      new_page_due = true;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      report(Problem::kControlByte, 0);
    } else {
      // Comes before the test for a blank, so blanks past the edge are reported although they
      // leave no mark.
      if (column > kPageColumns) report(Problem::kPastColumn80, 0);
      std::vector<std::string>& lines = out.pages.back();
      // Blanks create the line too, as an empty string; line feeds alone create none until
      // something is printed further down.
      if (static_cast<int>(lines.size()) < line) lines.resize(static_cast<size_t>(line));
      std::string& text = lines[static_cast<size_t>(line - 1)];
      if (c != ' ') {
        if (static_cast<int>(text.size()) < column) text.resize(static_cast<size_t>(column), ' ');
        char& cell = text[static_cast<size_t>(column - 1)];
        // Padding and bare paper are both ' ', so filling a gap is no overstrike. The later
        // character stays: "AB\rAC" leaves "AC".
        if (cell != ' ' && cell != c) report(Problem::kOverstrike, cell);
        cell = c;
      }
      ++column;
    }
  }
  return out;
}

std::string Grid(const Printout& printout) {
  std::string grid;
  for (size_t p = 0; p < printout.pages.size(); ++p) {
    grid += "--- page " + std::to_string(p + 1) + " ---\n";
    for (const std::string& line : printout.pages[p]) grid += line + "\n";
  }
  return grid;
}

}  // namespace prnpage
