#include "keyfile/browser/browse.h"

#include <algorithm>

#include "keyfile/browser/browse_call_internal.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/mouse.h"
#include "platform/pc/screen.h"
#include "platform/ui/input.h"

namespace keyfile {

uint16_t BrowseScrollAmount = 0;
std::function<pc::KeyWord()> BrowseKeyReader = pc::BiosReadKey;
BrowseHelpProc BrowseHelp;
uint16_t BrowseHelpContext = 0;
BrowseIdleProc BrowseIdleHook;
uint16_t BrowseIdleTicks = 90;

namespace {

// The bindings every browse starts with (101 bytes and the end mark).
constexpr uint8_t kInitialBindings[] = {
    3,
    0,
    0x00,
    kBrowseQuit,  // Ctrl-Break (key word 0000h)
    3,
    0,
    0x3B,
    kBrowseHelpCommand,  // F1
    3,
    0,
    0x47,
    kBrowseFirst,  // Home
    3,
    0,
    0x48,
    kBrowseUp,  // Up
    3,
    0,
    0x49,
    kBrowsePageUp,  // PgUp
    3,
    0,
    0x4B,
    kBrowseLeft,  // Left
    3,
    0,
    0x4D,
    kBrowseRight,  // Right
    3,
    0,
    0x4F,
    kBrowseLast,  // End
    3,
    0,
    0x50,
    kBrowseDown,  // Down
    3,
    0,
    0x51,
    kBrowsePageDown,  // PgDn
    3,
    0,
    0x76,
    kBrowseLast,  // Ctrl-PgDn
    3,
    0,
    0x84,
    kBrowseFirst,  // Ctrl-PgUp
    2,
    0x03,
    kBrowsePageDown,  // Ctrl-C
    2,
    0x04,
    kBrowseRight,  // Ctrl-D
    2,
    0x05,
    kBrowseUp,  // Ctrl-E
    2,
    0x0D,
    kBrowseSelect,  // Enter (Ctrl-M)
    2,
    0x12,
    kBrowsePageUp,  // Ctrl-R
    2,
    0x13,
    kBrowseLeft,  // Ctrl-S
    2,
    0x17,
    kBrowseUp,  // Ctrl-W
    2,
    0x18,
    kBrowseDown,  // Ctrl-X
    2,
    0x1A,
    kBrowseDown,  // Ctrl-Z
    2,
    0x1B,
    kBrowseQuit,  // Esc
    2,
    '+',
    kBrowseReread,  // plus
    3,
    0x11,
    0x03,
    kBrowseLast,  // Ctrl-Q Ctrl-C
    3,
    0x11,
    0x12,
    kBrowseFirst,  // Ctrl-Q Ctrl-R
    3,
    0,
    0xEF,
    kBrowseClick,  // left mouse button
    3,
    0,
    0xEE,
    kBrowseQuit,  // right mouse button
    3,
    0,
    0xED,
    kBrowseHelpCommand,  // both mouse buttons
    0,
};

void DrawAllBrowserRows(BrowseCall& c) {
  if (BrowseMouseOn) pc::HideMouse();
  for (int r = 1; r <= c.rows; ++r) DrawBrowserRow(c, r, r == BrowseCurrentRow);
  if (BrowseMouseOn) pc::ShowMouse();
}

int FillAndDraw(BrowseCall& c) {
  if (int r = c.Bracketed([&] { return c.FillRowTexts(); })) return r;
  DrawAllBrowserRows(c);
  return kBrowseDone;
}

int ReloadAround(BrowseCall& c) {
  if (int r = c.Bracketed([&] { return c.LoadAround(BrowseCurrentRow); })) return r;
  return FillAndDraw(c);
}

// Re-reads the view from the caller's entry; with `keep` the entry stays on
// the row where the highlight stood, as far as entries before it allow.
int ReloadKeepingRow(BrowseCall& c, bool keep) {
  const int old_row = BrowseCurrentRow;
  if (int r = c.Bracketed([&] { return c.FillFrom(); })) return r;
  if (keep && BrowseCurrentRow < old_row) {
    // The reload from before the view keeps row 1, and so the entry's row.
    const int at = BrowseCurrentRow;
    int count = 0;
    if (int r = c.Bracketed([&] { return c.Scroll(false, old_row - at, count); })) return r;
    BrowseCurrentRow = static_cast<uint8_t>(at + count);
  }
  return FillAndDraw(c);
}

void MoveHighlight(BrowseCall& c, int to) {
  if (to == BrowseCurrentRow) return;
  DrawBrowserRow(c, BrowseCurrentRow, false);
  BrowseCurrentRow = static_cast<uint8_t>(to);
}

pc::KeyWord ReadBrowseKey() {
  const pc::KeyWord k = BrowseKeyReader();
  // Ctrl-Break with the toolkit's check on ends the program (exit code 255);
  // with the check off it is the quit key of the table.
  if (k == pc::key::kCtrlBreak) pc::CheckBreak();
  return k;
}

constexpr int kRunning = -1;

// One command of the loop: a browse result, or kRunning to go on.
int RunCommand(BrowseCall& c, uint8_t cmd, uint8_t& command) {
  int count = 0;
  switch (cmd) {
    case kBrowseFirst:
      if (c.FirstShown()) {
        MoveHighlight(c, 1);
        break;
      }
      BrowseCurrentRow = 1;
      if (int r = c.Bracketed([&] { return c.LoadFromEnd(true); })) return r;
      if (int r = FillAndDraw(c)) return r;
      break;
    case kBrowseLast:
      if (c.LastShown()) {
        MoveHighlight(c, c.last_filled);
        break;
      }
      if (int r = c.Bracketed([&] { return c.LoadFromEnd(false); })) return r;
      if (int r = c.Bracketed([&] { return c.FillRowTexts(); })) return r;
      BrowseCurrentRow = static_cast<uint8_t>(c.last_filled);
      DrawAllBrowserRows(c);
      break;
    case kBrowseLeft:
      if (c.offset > 0) {
        --c.offset;
        DrawAllBrowserRows(c);
      }
      break;
    case kBrowseRight:
      c.offset = static_cast<int>((static_cast<int64_t>(c.offset) + 1) % 32000);
      DrawAllBrowserRows(c);
      break;
    case kBrowseUp:
      if (BrowseCurrentRow > 1) {
        MoveHighlight(c, BrowseCurrentRow - 1);
      } else if (!c.FirstShown()) {
        if (int r = c.Bracketed([&] { return c.Scroll(false, c.scroll, count); })) return r;
        if (count > 0) BrowseCurrentRow = static_cast<uint8_t>(count);
        if (int r = FillAndDraw(c)) return r;
      }
      break;
    case kBrowseDown:
      if (BrowseCurrentRow < c.last_filled) {
        MoveHighlight(c, BrowseCurrentRow + 1);
      } else if (!c.LastShown()) {
        if (int r = c.Bracketed([&] { return c.Scroll(true, c.scroll, count); })) return r;
        if (count > 0) BrowseCurrentRow = static_cast<uint8_t>(c.last_filled + 1 - count);
        if (int r = FillAndDraw(c)) return r;
      }
      break;
    case kBrowsePageUp:
      if (c.FirstShown()) {
        MoveHighlight(c, 1);
        break;
      }
      if (int r = c.Bracketed([&] { return c.Scroll(false, c.rows, count); })) return r;
      if (int r = FillAndDraw(c)) return r;
      break;
    case kBrowsePageDown:
      if (c.LastShown()) {
        MoveHighlight(c, c.last_filled);
        break;
      }
      if (int r = c.Bracketed([&] { return c.Scroll(true, c.rows, count); })) return r;
      if (count == 0) BrowseCurrentRow = static_cast<uint8_t>(c.last_filled);
      if (int r = FillAndDraw(c)) return r;
      break;
    case kBrowseReread:
      c.TakeCurrent();
      if (int r = ReloadKeepingRow(c, true)) return r;
      break;
    case kBrowseHelpCommand:
      if (BrowseHelp) BrowseHelp(99, c.fb, BrowseHelpContext);
      break;
    case kBrowseQuit:
      command = cmd;
      return kBrowseDone;
    default:
      if (cmd != kBrowseSelect && (cmd < kBrowseFirstReturn || cmd > kBrowseLastReturn)) break;
      command = cmd;
      c.TakeCurrent();
      if (c.Current().ref == -1) break;
      c.ReadEntryRecord(c.ref);
      if (!IsamSuccess && ErrorClass() > IsamClassLock) return kBrowseError;
      if (IsamSuccess && !c.RecordDeleted()) return kBrowseDone;
      // The record has gone (or is locked) since the view was read.
      if (int r = ReloadKeepingRow(c, true)) return r;
      break;
  }
  return kRunning;
}

// Commands 18..27: the next command to run (0: read a key), or a result.
int RunAction(BrowseCall& c, const BrowseActionProc& action, uint8_t& cmd, uint8_t& command) {
  const uint8_t own = cmd;
  cmd = kBrowseNone;
  if (!action || c.Current().ref == -1) return kRunning;
  command = own;
  c.TakeCurrent();
  c.ReadEntryRecord(c.ref);
  if (!IsamSuccess && ErrorClass() > IsamClassLock) return kBrowseError;
  if (!IsamSuccess || c.RecordDeleted()) {
    DrawBrowserRow(c, BrowseCurrentRow, false);
    if (int r = ReloadKeepingRow(c, true)) return r;
    DrawBrowserRow(c, BrowseCurrentRow, true);
    return kRunning;
  }
  uint8_t next = own;
  int result = 0;
  action(c.fb, c.record, c.ref, c.key, c.k, next, result, c.length);
  if (result != 0) return result;
  if (int r = ReloadKeepingRow(c, true)) return r;
  // An action that leaves its own command in place would run for ever.
  cmd = next == own ? kBrowseNone : next;
  return kRunning;
}

int RunBrowse(BrowseCall& c, int& row, uint8_t& command, const BrowseActionProc& action) {
  if (row < 0 || row > c.rows) row = 0;
  if (c.ClampStart()) row = 0;
  c.scroll =
      BrowseScrollAmount != 0 && BrowseScrollAmount <= c.rows ? BrowseScrollAmount : c.rows / 2;
  if (BrowseKnownBounds) {
    KeyString first_key, last_key;
    if (int r = c.FindRangeEnds(first_key, c.first_ref, last_key, c.last_ref)) return r;
    c.bounds_known = true;
    if (BrowseMouseOn && BrowseBarShown) ComputeBarRange(c);
  }

  // The first view is drawn without the pointer's hide and show around each row.
  const bool mouse = BrowseMouseOn;
  BrowseMouseOn = false;
  int r;
  if (row == 0) {
    BrowseCurrentRow = 1;
    r = ReloadKeepingRow(c, false);
  } else {
    BrowseCurrentRow = static_cast<uint8_t>(row);
    r = ReloadAround(c);
  }
  BrowseMouseOn = mouse;
  if (r) return r;
  if (mouse) {
    pc::ShowMouse();
    c.pointer_hidden = false;
  }
  UpdateThumb(c);

  uint8_t cmd = command;
  for (;;) {
    if (cmd == kBrowseClick) {
      const int before = BrowseCurrentRow;
      cmd = BrowseMouseOn ? BrowseMouseCommand(c) : kBrowseNone;
      if (BrowseCurrentRow != before) DrawBrowserRow(c, before, false);
    }
    if (cmd == kBrowseOffsetEnd || cmd == kBrowseOffsetStart) {
      c.offset = cmd == kBrowseOffsetEnd ? 0x7FFF : 0;
      c.TakeCurrent();
      cmd = kBrowseRefresh;
    }
    if (int done = RunCommand(c, cmd, command); done != kRunning) return done;
    if (cmd != kBrowseRefresh) DrawBrowserRow(c, BrowseCurrentRow, true);

    if (cmd == kBrowseRefresh) {
      const bool jump = c.thumb_jump;
      c.thumb_jump = false;
      if (int r2 = jump ? ReloadKeepingRow(c, true) : ReloadAround(c)) return r2;
      cmd = kBrowseNone;
      continue;
    }
    if (cmd >= kBrowseFirstAction && cmd <= kBrowseLastAction) {
      if (int done = RunAction(c, action, cmd, command); done != kRunning) return done;
      if (cmd != kBrowseNone) continue;
    }
    UpdateThumb(c);
    if (FileBlockLocked(c.fb) && BrowseIdleHook && BrowseIdleHook(c.fb, c.k)) {
      cmd = kBrowseReread;
      continue;
    }
    cmd = ui::ReadCommand(BrowseCommandTable, ReadBrowseKey);
  }
}

}  // namespace

ui::PackedKeyTable BrowseCommandTable(200, kInitialBindings);

void DrawBrowserRow(BrowseCall& c, int r, bool highlight) {
  if (BrowseMouseOn) pc::HideMouse();
  c.draw(c.row[r], c.k, r, c.first_row, highlight, c.offset);
  if (BrowseMouseOn) pc::ShowMouse();
}

int BrowseIndex(FileBlock* fb, bool variable_records, int16_t k, const KeyString& low,
                const KeyString& high, int first_row, int rows, int& row, int& offset,
                std::span<uint8_t> record, uint16_t& length, RecordRef& ref, KeyString& key,
                uint8_t& command, const BrowseActionProc& action, const BrowseLineProc& line,
                const BrowseRowProc& draw) {
  BrowseCall c{
      {fb, k, variable_records, low, high, std::clamp(rows, 4, 20), key, ref, record, length, line},
      first_row,
      offset,
      draw};
  c.last_pos = BrowsePositionScale;

  pc::Screen& screen = pc::TheScreen();
  const pc::CursorShape shape = screen.Shape();
  screen.SetShape(pc::CursorShape{0x20, 0x00});
  const bool mouse = BrowseMouseOn;
  const bool pointer_was_visible = mouse && pc::MouseVisible();
  if (mouse) {
    pc::HideMouse();
    c.pointer_hidden = true;
    if (BrowseBarShown) {
      SetScrollBarGeometry(c);
      DrawBrowseScrollBar(c);
    }
  }

  bool reposition = false;
  GetKeyReposition(fb, k, reposition);
  int result = kBrowseError;
  if (IsamSuccess) {
    SetKeyReposition(fb, k);
    result = RunBrowse(c, row, command, action);
    {
      const KeptIsamStatus kept;  // the browse's outcome, not the setting's
      if (reposition)
        SetKeyReposition(fb, k);
      else
        ClearKeyReposition(fb, k);
    }
    // An action routine may leave a success without its mark.
    IsamSuccess = IsamError == 0;
    row = BrowseCurrentRow;
    if (c.Current().ref != 0) c.TakeCurrent();
  }
  screen.SetShape(shape);
  // A browse that ended before its first view still owes the pointer the
  // show of its own hide: the driver counts hides.
  if (c.pointer_hidden) pc::ShowMouse();
  if (mouse && pc::MouseVisible() != pointer_was_visible) {
    if (pointer_was_visible)
      pc::ShowMouse();
    else
      pc::HideMouse();
  }
  return result;
}

bool AddBrowseKey(uint8_t command, uint8_t key_count, pc::KeyWord first, pc::KeyWord second) {
  return BrowseCommandTable.Add(command, key_count, first, second);
}

bool WaitForFileChange(FileBlock* fb, int16_t k) {
  uint32_t last_poll = pc::BiosTicks();
  for (;;) {
    if (pc::KeyPressed()) return false;
    if (BrowseMouseOn)
      for (int b = pc::kLeftButton; b <= pc::kMiddleButton; ++b)
        if (pc::ButtonPresses(b).count > 0) return false;
    // The tick count starts again at midnight.
    const uint32_t now = pc::BiosTicks();
    if ((now + pc::kTicksPerDay - last_poll) % pc::kTicksPerDay >= BrowseIdleTicks) {
      if (PollFileChange(fb, k) == 2) return true;
      last_poll = now;
    }
    pc::Idle();
  }
}

void EnableBrowseMouse() {
  if (!pc::MousePresent()) return;
  BrowseKeyReader = [] { return ui::ReadKeyOrButton(true); };
  BrowseMouseOn = true;
}

void BrowserUnitInit() {
  BrowseHelp = nullptr;
  ClearBrowseFilter();
  BrowseKeyReader = pc::BiosReadKey;
}

}  // namespace keyfile
