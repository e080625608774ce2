// Frames and drop shadows drawn straight into the screen cells.
#pragma once

#include <cstdint>

#include "platform/pc/screen.h"

namespace ui {

// Code page 437 characters of a frame.
struct FrameChars {
  uint8_t top_left, bottom_left, top_right, bottom_right, horizontal, vertical;
  friend bool operator==(const FrameChars&, const FrameChars&) = default;
};

// The toolkit's default frame: double lines along the top and bottom, single
// lines at the sides.
inline constexpr FrameChars kDefaultFrame{0xD5, 0xD4, 0xB8, 0xBE, 0xCD, 0xB3};
// A double-line box.
inline constexpr FrameChars kDoubleFrame{0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};

// The area (left, top)-(right, bottom) in screen columns and rows, the order
// in which the program's texts give window coordinates.
constexpr pc::Rect Area(int left, int top, int right, int bottom) {
  return pc::Rect{top, left, bottom, right};
}

// The rectangle one cell larger on every side.
constexpr pc::Rect Grow(const pc::Rect& r) {
  return pc::Rect{r.top - 1, r.left - 1, r.bottom + 1, r.right + 1};
}

// Draws the outline of `outer` (at least 2 x 2) in `attr`; the inside is not
// touched. Cells off the screen are skipped.
void DrawFrame(pc::Screen& screen, const pc::Rect& outer, const FrameChars& chars, uint8_t attr);

// A drop shadow falls at the lower right of `outer`: two columns beside its
// right edge from its second row down to one row below it, and the row under
// its bottom edge from its third column on. The characters stay, only their
// attribute changes.
void DrawShadow(pc::Screen& screen, const pc::Rect& outer, uint8_t attr);

// The rectangle that holds `outer` and its shadow.
constexpr pc::Rect WithShadow(const pc::Rect& outer) {
  return pc::Rect{outer.top, outer.left, outer.bottom + 1, outer.right + 2};
}

}  // namespace ui
