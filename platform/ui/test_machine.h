// Shared fixtures of the toolkit's tests: the headless machine, a screen full
// of distinct cells to draw over, and a colour set whose slots are told apart.
#pragma once

#include "platform/pc/headless.h"
#include "platform/pc/screen.h"
#include "platform/ui/colours.h"

namespace ui {

using TestMachine = pc::Headless;

// Every cell differs from its neighbours in character and attribute, so a
// cell put back in the wrong place shows.
inline pc::Cell BackgroundCell(int row, int col) {
  return pc::Cell{static_cast<uint8_t>('a' + (row * 7 + col) % 26),
                  static_cast<uint8_t>(0x20 + (row * 3 + col) % 0x50)};
}

inline void PaintBackground() {
  for (int row = 1; row <= pc::kScreenRows; ++row)
    for (int col = 1; col <= pc::kScreenCols; ++col)
      pc::TheScreen().Put(row, col, BackgroundCell(row, col));
}

// Slot n holds colour n + 0x10 and mono n, except the slots whose values the
// tests name: text 1Bh, hot key 1Eh, frame 1Ch, shadow 08h, selected 30h,
// selected hot key 3Eh, mouse 4Fh.
inline ColourSet TestColours() {
  ColourSet set{};
  for (int i = 0; i < kColourSlots; ++i)
    set[i] = ColourPair{static_cast<uint8_t>(i + 1 + 0x10), static_cast<uint8_t>(i + 1)};
  set[kTextColour - 1] = {0x1B, 0x07};
  set[kHotKeyColour - 1] = {0x1E, 0x0F};
  set[kFrameColour - 1] = {0x1C, 0x07};
  set[kShadowColour - 1] = {0x08, 0x07};
  set[kSelectedColour - 1] = {0x30, 0x70};
  set[kSelectedHotColour - 1] = {0x3E, 0x0F};
  set[kMouseColour - 1] = {0x4F, 0x70};
  return set;
}

}  // namespace ui
