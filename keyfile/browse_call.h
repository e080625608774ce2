// The state of one BrowseIndex call, shared by the browser's keyboard part
// and its mouse and scroll-bar part. It lives only for the call.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "keyfile/browse.h"

namespace keyfile {

struct BrowseCall {
  FileBlock* fb;
  int16_t k;
  bool variable;
  KeyString low, high;
  int first_row, rows;
  // The caller's variables, used in place.
  KeyString& key;
  RecordRef& ref;
  int& offset;
  std::span<uint8_t> record;
  uint16_t& length;
  const BrowseLineProc& line;
  const BrowseRowProc& draw;

  std::array<BrowserRow, kBrowseMaxRows + 1> row{};  // rows 1..20; 0 unused
  int last_filled = 0;
  int scroll = 1;

  // The range's first and last entries, found at the start of a call with
  // BrowseKnownBounds and by the scroll bar's range.
  bool bounds_known = false;
  RecordRef first_ref = 0, last_ref = 0;

  // The scroll bar: cell rows, down-arrow row, the thumb's wanted and drawn
  // rows (0: none drawn) and the range's ends on the position scale.
  int first_cell = 2, last_cell = 19, down_row = 20;
  int thumb_row = 2, drawn_thumb = 0;
  uint16_t first_pos = 0, last_pos = 10000;
  bool thumb_jump = false;
  // The browser's own hide of the pointer at the start, not yet undone.
  bool pointer_hidden = false;

  BrowserRow& Current() { return row[BrowseCurrentRow]; }
};

// Whether a key lies in the range, and whether it lies before it.
bool InRange(const BrowseCall& c, const KeyString& key);
bool BelowLow(const BrowseCall& c, const KeyString& key);
// Finds the range's first and last entries (key and record): 0, or 1 when
// the range is empty, or 2 on an engine error.
int FindRangeEnds(BrowseCall& c, KeyString& first_key, RecordRef& first_ref, KeyString& last_key,
                  RecordRef& last_ref);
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
