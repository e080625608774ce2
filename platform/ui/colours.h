// Colour sets: 31 (colour, mono) attribute pairs, one for each of the
// toolkit's colour slots, of which a window takes the member that suits the
// video mode.
//
// Slot n is element n - 1 of the set. The slots the toolkit itself reads are
// named below; other slots belong to the users of the set (the notes editor
// reads its control-character, block and marker colours from slots of its
// own) and the toolkit passes them through untouched.
#pragma once

#include <array>
#include <cstdint>

namespace ui {

struct ColourPair {
  uint8_t colour = 0x07;
  uint8_t mono = 0x07;
  friend bool operator==(const ColourPair&, const ColourPair&) = default;
};

inline constexpr int kColourSlots = 31;
using ColourSet = std::array<ColourPair, kColourSlots>;

enum ColourSlot : int {
  kTextColour = 1,          // window text and menu items
  kHotKeyColour = 2,        // the hot-key character of a menu item
  kFrameColour = 3,         // window frames
  kHeaderColour = 4,        // frame headers and status lines
  kShadowColour = 5,        // drop shadows
  kSelectedColour = 15,     // the highlighted menu item
  kSelectedHotColour = 16,  // the hot-key character of the highlighted item
  kMouseColour = 31,        // the soft mouse pointer
};

// The black-and-white text modes 0 and 2 and the monochrome mode 7 take the
// mono member; every other mode the colour member.
bool MonoMode(int video_mode);

// The member of `pair` for `video_mode`, by default the machine's.
uint8_t Pick(ColourPair pair, int video_mode);
uint8_t Pick(ColourPair pair);

inline ColourPair Slot(const ColourSet& set, ColourSlot slot) {
  return set[slot - 1];
}

}  // namespace ui
