// Golden screens: a screen kept as a text file of its glyphs and a map of its
// attributes, compared whole.
//
// File layout: the 25 rows of glyphs (UTF-8), a line "--", then 25 rows of
// 80 letters, one per cell, each letter standing for the attribute that the
// legend lines after a second "--" give ("A 0F" ...), letters handed out in
// the order the attributes first appear, row by row.
//
// The files live in tests/golden/shell and are reviewed as text. Running the
// tests with ZEB_UPDATE_GOLDENS=1 writes them from the screens instead of
// comparing; the normal run never writes them.
#pragma once

#include <string>

namespace shell_test {

// The screen as the golden file holds it (with the mouse pointer when shown).
std::string GoldenOf(const std::string& dump_text, const std::string& dump_attrs);

// The lines in which two screens in the golden form differ; empty when they
// are the same.
std::string DiffScreens(const std::string& want, const std::string& got);

// Compares `golden` with tests/golden/shell/<name>.txt (or writes it, see
// above). Returns an empty string on a match, else what differs.
std::string CheckGolden(const std::string& name, const std::string& golden);

}  // namespace shell_test
