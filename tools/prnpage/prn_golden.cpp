/*
 * Turns printed bytes into a text for review and checks both forms against a stored pair of files.
 * CheckPrintedGolden gets the text from GridWithProblems, which runs Render and adds the problems
 * below the grid. Depending on the environment it then either writes the pair or reads it back and
 * compares. On a mismatch PlaceOf turns the byte offset into a place on the page, and
 * FirstLineDifference picks the grid line to show. Nothing is kept between calls except the files
 * themselves.
 */
#include "tools/prnpage/prn_golden.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "tools/prnpage/prn_page.h"

namespace prnpage {
namespace {

// Returns false, with `bytes` untouched, when the file cannot be opened. An empty file is no
// failure: it gives an empty string and true.
bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  bytes = s.str();
  return true;
}

bool WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Where byte `offset` of `bytes` prints.
std::string PlaceOf(std::string_view bytes, size_t offset) {
  int page = 1, line = 1, column = 1;
  for (size_t i = 0; i < offset && i < bytes.size(); ++i) {
    switch (bytes[i]) {
      case '\r': column = 1; break;
      case '\n': ++line; break;
      case '\f': ++page, line = 1, column = 1; break;
      default: ++column;
    }
  }
  return "page " + std::to_string(page) + " line " + std::to_string(line) + " column " +
         std::to_string(column);
}

std::string FirstLineDifference(const std::string& want, const std::string& got) {
  std::istringstream w(want), g(got);
  std::string a, b;
  for (int n = 1;; ++n) {
    const bool more_w = static_cast<bool>(std::getline(w, a));
    const bool more_g = static_cast<bool>(std::getline(g, b));
    if (!more_w && !more_g) return {};
    // The text that ran out first shows "(end)" against the other's next line.
    if (!more_w) a = "(end)";
    if (!more_g) b = "(end)";
    if (a != b) return "grid line " + std::to_string(n) + ":\n  want |" + a + "|\n  got  |" + b + "|\n";
  }
}

}  // namespace

std::string GridWithProblems(std::string_view bytes) {
  const Printout printout = Render(bytes);
  std::string text = Grid(printout);
  if (!printout.problems.empty()) text += "--- problems ---\n";
  const std::vector<Problem>& problems = printout.problems;
  for (size_t i = 0; i < problems.size();) {
    // A run of characters past the edge of one line is one problem to read.
    size_t end = i + 1;
    // Problems come in the order of printing, so a run is a stretch of neighbours whose columns
    // rise by one. 83 characters on a line give columns 81, 82 and 83, shown as "columns 81-83".
    // An overstrike reported between two of them ends the run.
    while (end < problems.size() && problems[i].kind == Problem::kPastColumn80 &&
           problems[end].kind == Problem::kPastColumn80 && problems[end].page == problems[i].page &&
           problems[end].line == problems[i].line &&
           problems[end].column == problems[end - 1].column + 1) {
      ++end;
    }
    if (end - i == 1) {
      text += Describe(problems[i]) + "\n";
    } else {
      text += "page " + std::to_string(problems[i].page) + " line " +
              std::to_string(problems[i].line) + " columns " + std::to_string(problems[i].column) +
              "-" + std::to_string(problems[end - 1].column) + ": past column 80\n";
    }
    // `end` is at least i + 1, so each round moves on.
    i = end;
  }
  return text;
}

std::string CheckPrintedGolden(const std::string& dir, const std::string& name,
                               std::string_view bytes) {
  const std::string prn_path = dir + "/" + name + ".prn";
  const std::string txt_path = dir + "/" + name + ".txt";
  const std::string grid = GridWithProblems(bytes);
  const char* update = std::getenv("ZEB_UPDATE_GOLDENS");
  // Only the exact value "1" writes; unset or set to anything else, the variable leaves the files
  // alone.
  if (update && std::string_view(update) == "1") {
    if (WriteFile(prn_path, bytes) && WriteFile(txt_path, grid)) return {};
    return "cannot write " + prn_path;
  }
  std::string want, want_grid;
  if (!ReadFile(prn_path, want)) return "no golden " + prn_path + " (ZEB_UPDATE_GOLDENS=1 writes it)";
  if (!ReadFile(txt_path, want_grid)) return "no golden " + txt_path;
  std::string report;
  if (want != bytes) {
    // When one side is the start of the other, the scan stops at the shorter length: "ABC" wanted
    // and "AB" printed differ from byte 2.
    size_t at = 0;
    while (at < want.size() && at < bytes.size() && want[at] == bytes[at]) ++at;
    report += name + ".prn differs from byte " + std::to_string(at) + " (" + PlaceOf(bytes, at) +
              "); " + std::to_string(want.size()) + " bytes wanted, " +
              std::to_string(bytes.size()) + " printed\n";
  }
  // Compared even when the bytes match, so a change in how Render or Grid lays out the same bytes
  // shows up too.
  if (want_grid != grid) report += name + ".txt differs at " + FirstLineDifference(want_grid, grid);
  return report;
}

}  // namespace prnpage
