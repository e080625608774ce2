// Golden printouts for the forms' tests: the exact bytes sent to the printer
// in <dir>/<name>.prn, and beside it <name>.txt, the page grid that Render
// makes of them followed by any problems it reports, for review as text.
//
// Both files are compared byte for byte. Running the tests with
// ZEB_UPDATE_GOLDENS=1 writes them instead; the normal run never writes.
#pragma once

#include <string>
#include <string_view>

namespace prnpage {

// The .txt form of `bytes`: Grid, then "--- problems ---" and one Describe
// line each, when there are any; a run of characters past column 80 on one
// line is one line of its columns.
std::string GridWithProblems(std::string_view bytes);

// Compares `bytes` with the golden pair (or writes it). Returns an empty
// string on a match, else what differs: the first differing byte's offset
// with its page, line and column, and the first differing grid line.
std::string CheckPrintedGolden(const std::string& dir, const std::string& name,
                               std::string_view bytes);

}  // namespace prnpage
