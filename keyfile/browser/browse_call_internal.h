// The state of one BrowseIndex call, shared by the browser's keyboard part
// and its mouse and scroll-bar part. It lives only for the call.
#pragma once

#include <cstdint>

#include "keyfile/browser/browse.h"

namespace keyfile {

// The range view with the screen's part of the call: where the list is
// drawn, the caller's offset and row routine, the scroll amount and the bar.
struct BrowseCall : BrowseView {
  int first_row;
  int& offset;  // the caller's variable, used in place
  const BrowseRowProc& draw;

  int scroll = 1;

  // The scroll bar: cell rows, down-arrow row, the thumb's wanted and drawn
  // rows (0: none drawn) and the range's ends on the position scale.
  int first_cell = 2, last_cell = 19, down_row = 20;
  int thumb_row = 2, drawn_thumb = 0;
  uint16_t first_pos = 0, last_pos = 10000;
  bool thumb_jump = false;
  // The browser's own hide of the pointer at the start, not yet undone.
  bool pointer_hidden = false;
};

// Draws list row r, hiding the mouse pointer around the caller's routine.
void DrawBrowserRow(BrowseCall& c, int r, bool highlight);

// The mouse and scroll bar.
void SetScrollBarGeometry(BrowseCall& c);
void DrawBrowseScrollBar(BrowseCall& c);
void ComputeBarRange(BrowseCall& c);
void UpdateThumb(BrowseCall& c);
// Turns the last click into a command (0 when it means nothing); may move
// BrowseCurrentRow, and sets the caller's key and ref for a jump.
uint8_t BrowseMouseCommand(BrowseCall& c);

}  // namespace keyfile
