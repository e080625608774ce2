/*
 * Holds a grid of character and attribute cells plus a cursor, with rows and columns counted from
 * 1. Drawing that runs over an edge is clipped, not refused. Each change raises version_, so
 * comparing two values shows whether anything may have changed; it can also rise when no cell did.
 */
#include "platform/pc/screen.h"

#include <algorithm>
#include <string>

#include "platform/pc/settings.h"

namespace pc {

Screen::Screen() : cells_(kScreenRows * kScreenCols) {}

Cell Screen::Get(int row, int col) const {
  return Inside(row, col) ? At(row, col) : Cell{};
}

void Screen::Put(int row, int col, Cell cell) {
  if (!Inside(row, col)) return;
  At(row, col) = cell;
  ++version_;
}

// Text starting left of the grid loses its head: "ABCD" at column -1 gives first 1 and last 2, so
// "CD" lands in columns 1 and 2. The end is computed in 64 bits so that a long text cannot
// overflow it.
void Screen::Write(int row, int col, std::string_view text, uint8_t attr) {
  if (row >= 1 && row <= kScreenRows) {
    const int first = std::max(col, 1);
    const int last = static_cast<int>(
        std::min<int64_t>(int64_t{col} + static_cast<int64_t>(text.size()) - 1, kScreenCols));
    for (int c = first; c <= last; ++c)
      At(row, c) = Cell{static_cast<uint8_t>(text[static_cast<size_t>(c - col)]), attr};
  }
  ++version_;
}

void Screen::PutCells(int row, int col, const Cell* cells, int count) {
  if (row < 1 || row > kScreenRows) return;
  const int first = std::max(col, 1), last = std::min(col + count - 1, kScreenCols);
  if (first <= last) std::copy(cells + (first - col), cells + (last - col) + 1, &At(row, first));
  ++version_;
}

// The version rises before the caller writes through the span, so the cells should be filled
// before anyone next compares versions.
std::span<Cell> Screen::RowCells(int row, int col, int count) {
  ++version_;
  if (!Inside(row, col) || count <= 0) return {};
  return {&At(row, col), static_cast<size_t>(std::min(count, kScreenCols - col + 1))};
}

// Only characters change; the attributes already in the cells stay.
void Screen::WriteChars(int row, int col, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    int c = col + static_cast<int>(i);
    if (c > kScreenCols) break;
    if (Inside(row, c)) At(row, c).ch = static_cast<uint8_t>(text[i]);
  }
  ++version_;
}

void Screen::SetAttr(int row, int col, int count, uint8_t attr) {
  for (int c = col; c < col + count && c <= kScreenCols; ++c)
    if (Inside(row, c)) At(row, c).attr = attr;
  ++version_;
}

// An area wholly outside comes back with top past bottom or left past right, so Fill's loops do
// nothing.
Rect Screen::Clip(const Rect& area) const {
  return Rect{std::max(area.top, 1), std::max(area.left, 1), std::min(area.bottom, kScreenRows),
              std::min(area.right, kScreenCols)};
}

void Screen::Fill(const Rect& area, Cell cell) {
  Rect r = Clip(area);
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) At(row, col) = cell;
  ++version_;
}

void Screen::ScrollUp(const Rect& area, int lines, uint8_t attr) {
  Rect r = Clip(area);
  if (r.Rows() <= 0 || r.Cols() <= 0 || lines <= 0) return;
  lines = std::min(lines, r.Rows());
  // Rows are copied from the top down so that each is read before it is overwritten. For rows 5 to
  // 9 and 2 lines, rows 5 to 7 take 7 to 9, then 8 and 9 are blanked.
  for (int row = r.top; row <= r.bottom - lines; ++row)
    std::copy_n(&At(row + lines, r.left), r.Cols(), &At(row, r.left));
  Fill(Rect{r.bottom - lines + 1, r.left, r.bottom, r.right}, Cell{' ', attr});
}

void Screen::ScrollDown(const Rect& area, int lines, uint8_t attr) {
  Rect r = Clip(area);
  if (r.Rows() <= 0 || r.Cols() <= 0 || lines <= 0) return;
  lines = std::min(lines, r.Rows());
  // Here the copy runs from the bottom up, for the same reason.
  for (int row = r.bottom; row >= r.top + lines; --row)
    std::copy_n(&At(row - lines, r.left), r.Cols(), &At(row, r.left));
  Fill(Rect{r.top, r.left, r.top + lines - 1, r.right}, Cell{' ', attr});
}

// The area is not clipped: cells outside are saved as default ones, which keeps the positions
// Restore counts on.
std::vector<Cell> Screen::Save(const Rect& area) const {
  std::vector<Cell> out;
  out.reserve(static_cast<size_t>(std::max(area.Rows(), 0) * std::max(area.Cols(), 0)));
  for (int row = area.top; row <= area.bottom; ++row)
    for (int col = area.left; col <= area.right; ++col) out.push_back(Get(row, col));
  return out;
}

void Screen::Restore(const Rect& area, const std::vector<Cell>& cells) {
  size_t i = 0;
  // The index advances over skipped cells too, so `area` must have the shape that was saved.
  for (int row = area.top; row <= area.bottom; ++row)
    for (int col = area.left; col <= area.right; ++col, ++i)
      if (i < cells.size() && Inside(row, col)) At(row, col) = cells[i];
  ++version_;
}

void Screen::SetCursor(int row, int col) {
  cursor_row_ = std::clamp(row, 1, kScreenRows);
  cursor_col_ = std::clamp(col, 1, kScreenCols);
  ++version_;
}

void Screen::SetShape(CursorShape shape) {
  shape_ = shape;
  ++version_;
}

std::string Screen::RowText(int row) const {
  std::string s;
  for (int col = 1; col <= kScreenCols; ++col) s.push_back(static_cast<char>(Get(row, col).ch));
  return s;
}

std::vector<uint8_t> Screen::RowAttrs(int row) const {
  std::vector<uint8_t> a;
  for (int col = 1; col <= kScreenCols; ++col) a.push_back(Get(row, col).attr);
  return a;
}

void Screen::Clear(uint8_t attr) {
  Fill(Rect{}, Cell{' ', attr});
}

Screen& TheScreen() {
  static Screen screen;
  return screen;
}

int VideoMode() {
  // The setting is read at the first call only; later changes to it have no effect.
  static const int mode = VideoModeSetting();
  return mode;
}

}  // namespace pc
