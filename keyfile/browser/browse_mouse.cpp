// The browser's mouse: the scroll bar beside the list, clicks on the list
// rows and on the bar, and the hook for clicks anywhere else.
#include <algorithm>

#include "keyfile/browser/browse.h"
#include "keyfile/browser/browse_call_internal.h"
#include "platform/pc/mouse.h"
#include "platform/pc/screen.h"
#include "platform/ui/input.h"

namespace keyfile {

bool BrowseMouseOn = false;
bool BrowseBarShown = true;
bool BrowseBarAuto = true;
uint8_t BrowseBarTop = 1;
uint8_t BrowseBarCells = 18;
uint8_t BrowseBarColumn = 80;
uint8_t BrowseBarAttr = 0x07;
uint8_t BrowseBarFill = 0xB0;
bool BrowseBarRelative = true;
uint8_t BrowseArrowPages = 0;
uint8_t BrowseClickColumns[2] = {1, 79};
uint16_t BrowsePositionScale = 10000;
BrowseClickProc BrowseClickHook;

namespace {

void PutBar(int row, uint8_t ch) {
  pc::TheScreen().Put(row, BrowseBarColumn, pc::Cell{ch, BrowseBarAttr});
}

// Without known bounds the range's ends on the scale are found again each
// time a position is turned into a cell or back.
void RefreshBarRange(BrowseCall& c) {
  if (BrowseBarRelative && !BrowseKnownBounds) ComputeBarRange(c);
}

// The thumb's cell below the first one for a position on the scale.
int64_t ThumbOffset(const BrowseCall& c, uint16_t position) {
  const int64_t cells = BrowseBarCells;
  if (BrowseBarRelative) {
    const int64_t span = static_cast<int64_t>(c.last_pos) - c.first_pos;
    return span == 0 ? 0 : (static_cast<int64_t>(position) - c.first_pos) * cells / span;
  }
  return BrowsePositionScale == 0 ? 0 : position * cells / BrowsePositionScale;
}

// A click on bar cell `row` (neither the first nor the last cell): the entry
// at the matching place of the key becomes the caller's, for a jump.
uint8_t JumpTo(BrowseCall& c, int row) {
  RefreshBarRange(c);
  const int64_t cell = row - c.first_cell;
  const int64_t position =
      BrowseBarRelative
          ? c.first_pos + (static_cast<int64_t>(c.last_pos) - c.first_pos) * cell / BrowseBarCells
          : static_cast<int64_t>(BrowsePositionScale) * cell / BrowseBarCells;
  KeyString key;
  RecordRef ref = 0;
  KeyAtPosition(c.fb, c.k, static_cast<uint16_t>(std::clamp<int64_t>(position, 0, 0xFFFF)),
                BrowsePositionScale, key, ref);
  bool found = IsamSuccess;
  if (found && !c.InRange(key)) {
    // A place of the whole key outside the range: the range's nearest end,
    // for the view cannot be read from a key beyond it.
    KeyString first_key, last_key;
    RecordRef first_ref = 0, last_ref = 0;
    const bool below = c.BelowLow(key);
    found = c.FindRangeEnds(first_key, first_ref, last_key, last_ref) == kBrowseDone;
    key = below ? first_key : last_key;
    ref = below ? first_ref : last_ref;
  }
  ResetIsamStatus();
  if (!found) return kBrowseClick;
  c.key = key;
  c.ref = ref;
  c.thumb_jump = true;
  return kBrowseRefresh;
}

}  // namespace

void SetScrollBarGeometry(BrowseCall& c) {
  if (BrowseBarAuto) {
    BrowseBarCells = static_cast<uint8_t>(c.rows);
    BrowseBarTop = static_cast<uint8_t>(c.first_row > 1 ? c.first_row - 1 : 1);
  }
  c.first_cell = BrowseBarTop + 1;
  c.last_cell = BrowseBarTop + BrowseBarCells;
  c.down_row = c.last_cell + 1;
  c.thumb_row = c.first_cell;
}

void DrawBrowseScrollBar(BrowseCall& c) {
  if (!BrowseBarShown) return;
  PutBar(BrowseBarTop, kBarUpArrow);
  for (int row = c.first_cell; row <= c.last_cell; ++row) PutBar(row, BrowseBarFill);
  PutBar(c.down_row, kBarDownArrow);
  c.drawn_thumb = 0;
}

void ComputeBarRange(BrowseCall& c) {
  KeyString first_key, last_key;
  RecordRef first_ref = 0, last_ref = 0;
  if (c.FindRangeEnds(first_key, first_ref, last_key, last_ref) == kBrowseDone) {
    uint16_t position = 0;
    if (c.low.length == 0) {
      c.first_pos = 0;
    } else {
      EstimateKeyPosition(c.fb, c.k, position, BrowsePositionScale, first_key, first_ref);
      if (IsamSuccess) c.first_pos = position;
    }
    if (c.high.length == 1 && c.high.chars[0] == 0xFF) {
      c.last_pos = BrowsePositionScale;
    } else {
      EstimateKeyPosition(c.fb, c.k, position, BrowsePositionScale, last_key, last_ref);
      if (IsamSuccess) c.last_pos = position;
    }
  }
  // The bar only shows where the view stands; a failure here is not the browse's.
  ResetIsamStatus();
}

void UpdateThumb(BrowseCall& c) {
  if (!BrowseMouseOn || !BrowseBarShown || BrowseBarCells == 0) return;
  const BrowserRow& current = c.Current();
  if (current.ref != 0) {
    RefreshBarRange(c);
    uint16_t position = 0;
    EstimateKeyPosition(c.fb, c.k, position, BrowsePositionScale, current.key, current.entry_ref);
    if (IsamSuccess) {
      // Kept within the cells even when the entry lies outside the range's
      // estimated span.
      c.thumb_row = static_cast<int>(
          std::clamp<int64_t>(c.first_cell + ThumbOffset(c, position), c.first_cell, c.last_cell));
    }
    ResetIsamStatus();
  }
  if (c.thumb_row == c.drawn_thumb) return;
  pc::HideMouse();
  if (c.drawn_thumb != 0) PutBar(c.drawn_thumb, BrowseBarFill);
  PutBar(c.thumb_row, kBarThumb);
  c.drawn_thumb = c.thumb_row;
  pc::ShowMouse();
}

uint8_t BrowseMouseCommand(BrowseCall& c) {
  c.thumb_jump = false;
  const int col = ui::ButtonCol(), row = ui::ButtonRow();
  uint8_t command = kBrowseClick;
  const bool on_bar = BrowseBarShown && col == BrowseBarColumn &&
                      (row == BrowseBarTop || (row >= c.first_cell && row <= c.down_row));
  const int list_row = row - c.first_row + 1;
  if (on_bar) {
    if (row == BrowseBarTop) {
      command = BrowseArrowPages ? kBrowsePageUp : kBrowseUp;
    } else if (row == c.down_row) {
      command = BrowseArrowPages ? kBrowsePageDown : kBrowseDown;
    } else {
      c.thumb_row = row;
      if (row == c.first_cell)
        command = kBrowseFirst;
      else if (row == c.last_cell)
        command = kBrowseLast;
      else
        command = JumpTo(c, row);
    }
  } else if (list_row >= 1 && list_row <= c.rows && col >= BrowseClickColumns[0] &&
             col <= BrowseClickColumns[1]) {
    if (list_row == BrowseCurrentRow) {
      command = kBrowseSelect;
    } else if (c.row[list_row].ref != 0) {
      BrowseCurrentRow = static_cast<uint8_t>(list_row);
      command = kBrowseReread;
    }
  } else if (BrowseClickHook) {
    BrowseClickHook(static_cast<uint8_t>(col), static_cast<uint8_t>(row), command);
  }
  return command == kBrowseClick ? kBrowseNone : command;
}

}  // namespace keyfile
