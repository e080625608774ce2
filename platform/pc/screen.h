// The PC's text screen: 80 x 25 cells of (CP437 character, attribute), as the
// programs address them through the BIOS and direct video writes.
//
// Rows and columns count from 1, as the programs' own texts give them
// (row 1 is the top line, column 1 the left edge). Every write is clipped to
// the screen; nothing scrolls unless ScrollUp/ScrollDown is called, so the
// cell (25, 80) can be written like any other.
//
// A backend (terminal or headless) shows the cells; it learns of changes
// through Version(), which every change increases.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A rectangle of rows top..bottom and columns left..right, inclusive.
struct Rect {
  int top = 1, left = 1, bottom = kScreenRows, right = kScreenCols;
  int Rows() const { return bottom - top + 1; }
  int Cols() const { return right - left + 1; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The cursor shape as the BIOS keeps it: start and end scan lines.
// Start bit 5 (0x20) hides the cursor.
struct CursorShape {
  uint8_t start = 6, end = 7;
  bool Hidden() const { return (start & 0x20) != 0; }
  friend bool operator==(const CursorShape&, const CursorShape&) = default;
};

class Screen {
 public:
  Screen();

  Cell Get(int row, int col) const;
  void Put(int row, int col, Cell cell);
  // Writes CP437 bytes from (row, col) rightwards, cut at the right edge.
  void Write(int row, int col, std::string_view text, uint8_t attr);
  // Writes `count` cells from (row, col) rightwards, cut at the right edge.
  void PutCells(int row, int col, const Cell* cells, int count);
  // The cells of row `row` from column `col` for `count` columns, cut at the
  // right edge, for the caller to write in place (taking them counts as a
  // change). A row or column off the screen gives none.
  std::span<Cell> RowCells(int row, int col, int count);
  // Writes characters only, keeping each cell's attribute.
  void WriteChars(int row, int col, std::string_view text);
  // Sets the attribute of `count` cells from (row, col), cut at the right edge.
  void SetAttr(int row, int col, int count, uint8_t attr);
  void Fill(const Rect& area, Cell cell);

  // Moves the lines of `area` up (or down) by `lines`, filling the freed lines
  // with blanks in `attr`; lines >= the area's height blanks it.
  void ScrollUp(const Rect& area, int lines, uint8_t attr);
  void ScrollDown(const Rect& area, int lines, uint8_t attr);

  // The cells of an area, row by row, and their return.
  std::vector<Cell> Save(const Rect& area) const;
  void Restore(const Rect& area, const std::vector<Cell>& cells);

  int CursorRow() const { return cursor_row_; }
  int CursorCol() const { return cursor_col_; }
  void SetCursor(int row, int col);
  CursorShape Shape() const { return shape_; }
  void SetShape(CursorShape shape);

  // Increases with every change of a cell, the cursor or its shape.
  uint64_t Version() const { return version_; }

  // Row `row` as text (CP437 bytes) and as attributes, for tests and dumps.
  std::string RowText(int row) const;
  std::vector<uint8_t> RowAttrs(int row) const;

  void Clear(uint8_t attr = 0x07);

 private:
  static bool Inside(int row, int col) {
    return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols;
  }
  Cell& At(int row, int col) { return cells_[(row - 1) * kScreenCols + (col - 1)]; }
  const Cell& At(int row, int col) const { return cells_[(row - 1) * kScreenCols + (col - 1)]; }
  Rect Clip(const Rect& area) const;

  std::vector<Cell> cells_;
  int cursor_row_ = 1, cursor_col_ = 1;
  CursorShape shape_;
  uint64_t version_ = 0;
};

// The one screen of the machine.
Screen& TheScreen();

// The video mode the programs see: 3 (80-column colour) or 7 (monochrome,
// ZEB_VIDEO=7). Read once from the environment.
int VideoMode();

}  // namespace pc
