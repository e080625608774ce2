#include "platform/ui/frame.h"

namespace ui {

void DrawFrame(pc::Screen& screen, const pc::Rect& outer, const FrameChars& chars, uint8_t attr) {
  auto put = [&](int row, int col, uint8_t ch) { screen.Put(row, col, pc::Cell{ch, attr}); };
  for (int col = outer.left + 1; col < outer.right; ++col) {
    put(outer.top, col, chars.horizontal);
    put(outer.bottom, col, chars.horizontal);
  }
  for (int row = outer.top + 1; row < outer.bottom; ++row) {
    put(row, outer.left, chars.vertical);
    put(row, outer.right, chars.vertical);
  }
  put(outer.top, outer.left, chars.top_left);
  put(outer.top, outer.right, chars.top_right);
  put(outer.bottom, outer.left, chars.bottom_left);
  put(outer.bottom, outer.right, chars.bottom_right);
}

void DrawShadow(pc::Screen& screen, const pc::Rect& outer, uint8_t attr) {
  auto shade = [&](int row, int col) {
    pc::Cell cell = screen.Get(row, col);
    cell.attr = attr;
    screen.Put(row, col, cell);
  };
  for (int row = outer.top + 1; row <= outer.bottom + 1; ++row)
    for (int col = outer.right + 1; col <= outer.right + 2; ++col) shade(row, col);
  for (int col = outer.left + 2; col <= outer.right; ++col) shade(outer.bottom + 1, col);
}

}  // namespace ui
