#include "keyfile/browse.h"

#include <algorithm>

#include "keyfile/browse_call.h"
#include "keyfile/varlen.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/mouse.h"
#include "platform/pc/screen.h"
#include "platform/ui/input.h"

namespace keyfile {

uint16_t BrowseRetryLimit = 50;
bool BrowseKnownBounds = false;
bool BrowseReadLocks = false;
bool BrowseReadRecords = true;
uint16_t BrowseScrollAmount = 0;
std::function<pc::KeyWord()> BrowseKeyReader = pc::BiosReadKey;
BrowseHelpProc BrowseHelp;
uint16_t BrowseHelpContext = 0;
BrowseIdleProc BrowseIdleHook;
uint16_t BrowseIdleTicks = 90;
uint8_t BrowseCurrentRow = 1;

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

BrowseFilterProc Filter;
bool FilterIsOn = false;

// The entry after every entry of a range whose high key is `high`.
constexpr RecordRef kTopRef = 0x0FFFFFFF;

KeyString PaddedHigh(const KeyString& high) {
  KeyString k = high;
  std::fill(k.chars.begin() + k.length, k.chars.end(), 0xFF);
  k.length = static_cast<uint8_t>(k.chars.size());
  return k;
}

enum class Op { kSearch, kNext, kPrevious, kLocate };

void PlainOnce(Op op, FileBlock* fb, int16_t k, RecordRef& ref, KeyString& key, int16_t dir) {
  switch (op) {
    case Op::kSearch:
      FindKeyAtLeast(fb, k, ref, key);
      break;
    case Op::kNext:
      StepToNextKey(fb, k, ref, key);
      break;
    case Op::kPrevious:
      StepToPreviousKey(fb, k, ref, key);
      break;
    case Op::kLocate:
      LocateKeyAndRef(fb, k, ref, key, dir);
      break;
  }
}

// The operation, repeated while it meets a lock, BrowseRetryLimit calls in all.
void Plain(Op op, FileBlock* fb, int16_t k, RecordRef& ref, KeyString& key, int16_t dir) {
  const RecordRef ref_in = ref;
  const KeyString key_in = key;
  for (int calls = 1;; ++calls) {
    PlainOnce(op, fb, k, ref, key, dir);
    if (IsamSuccess || ErrorClass() != IsamClassLock || calls >= BrowseRetryLimit) return;
    ref = ref_in;
    key = key_in;
  }
}

// The plain operation, or with the filter on the plain operation stepped on
// past every entry the filter refuses.
void Step(Op op, BrowseCall& c, RecordRef& ref, KeyString& key, int16_t dir = 0) {
  Plain(op, c.fb, c.k, ref, key, dir);
  if (!FilterIsOn) return;
  const Op again =
      op == Op::kPrevious || (op == Op::kLocate && dir < 0) ? Op::kPrevious : Op::kNext;
  while (IsamSuccess) {
    const bool locked = FileBlockLocked(c.fb);
    const bool shown = Filter(c.fb, c.k, ref, key, locked);
    // The filter may use the engine; what counts is the step's own success.
    ResetIsamStatus();
    if (shown) break;
    if (op == Op::kLocate && dir == 0) {
      Fail(kErrEntryAbsent);
      break;
    }
    Plain(again, c.fb, c.k, ref, key, 0);
  }
  if (op == Op::kSearch && !IsamSuccess && ErrorClass() == IsamClassNotFound)
    IsamError = kErrNoKeyAtLeast;
}

// The result of the last step for a load: 0 found, 1 not found, 2 error.
int Outcome() {
  if (IsamSuccess) return kBrowseDone;
  return ErrorClass() > IsamClassNotFound ? kBrowseError : kBrowseEmpty;
}

// A fill that stops at the end of the key has done its work: the not-found
// status is not the browse's.
int EndOfFill() {
  if (Outcome() == kBrowseError) return kBrowseError;
  ResetIsamStatus();
  return kBrowseDone;
}

void SetRow(BrowserRow& row, RecordRef ref, const KeyString& key) {
  row = BrowserRow{};
  row.key = key;
  row.ref = ref;
  row.entry_ref = ref;
}

void ClearRows(BrowseCall& c) {
  for (BrowserRow& r : c.row) r = BrowserRow{};
  c.last_filled = 0;
}

// Puts an entry in at row 1, moving the rows down; the last shown row drops out.
void InsertAtTop(BrowseCall& c, RecordRef ref, const KeyString& key) {
  std::move_backward(c.row.begin() + 1, c.row.begin() + c.rows, c.row.begin() + c.rows + 1);
  SetRow(c.row[1], ref, key);
  c.last_filled = std::min(c.last_filled + 1, c.rows);
}

// Adds an entry below the last filled row; in a full view the rows move up.
void AppendAtBottom(BrowseCall& c, RecordRef ref, const KeyString& key) {
  if (c.last_filled == c.rows) {
    std::move(c.row.begin() + 2, c.row.begin() + c.rows + 1, c.row.begin() + 1);
    --c.last_filled;
  }
  SetRow(c.row[++c.last_filled], ref, key);
}

void TakeCurrent(BrowseCall& c) {
  c.ref = c.Current().entry_ref;
  c.key = c.Current().key;
}

int LoadAround(BrowseCall& c, int pos);

// The range's first entry (`forward`) or its last: 0, 1 when the range is
// empty, 2 on an engine error.
int RangeEnd(BrowseCall& c, bool forward, RecordRef& ref, KeyString& key) {
  if (forward) {
    ref = 0;
    key = c.low;
    Step(Op::kSearch, c, ref, key);
  } else {
    ref = kTopRef;
    key = PaddedHigh(c.high);
    Step(Op::kLocate, c, ref, key, -1);
  }
  if (int o = Outcome()) return o;
  return InRange(c, key) ? kBrowseDone : kBrowseEmpty;
}

// Puts an entry in at the bottom of the view (`forward`) or at its top.
void PutRow(BrowseCall& c, bool forward, RecordRef ref, const KeyString& key) {
  if (forward)
    AppendAtBottom(c, ref, key);
  else
    InsertAtTop(c, ref, key);
}

// The view from the range's first entry downwards, or up from its last.
int LoadFromEnd(BrowseCall& c, bool forward) {
  ClearRows(c);
  RecordRef ref;
  KeyString key;
  if (int r = RangeEnd(c, forward, ref, key)) return r;
  PutRow(c, forward, ref, key);
  while (c.last_filled < c.rows) {
    Step(forward ? Op::kNext : Op::kPrevious, c, ref, key);
    if (!IsamSuccess) return EndOfFill();
    if (!InRange(c, key)) break;
    PutRow(c, forward, ref, key);
  }
  return kBrowseDone;
}

// Places the caller's entry (or the next one, or when none follows in the
// range the one before) on list row `pos` with its neighbours around it.
int LoadAround(BrowseCall& c, int pos) {
  ClearRows(c);
  RecordRef ref = c.ref;
  KeyString key = c.key;
  Step(Op::kLocate, c, ref, key, 1);
  if (!IsamSuccess && ErrorClass() > IsamClassNotFound) return kBrowseError;
  if (!IsamSuccess && IsamError != kErrNoNextKey) {
    Step(Op::kNext, c, ref, key);
    if (Outcome() == kBrowseError) return kBrowseError;
  }
  if (!IsamSuccess || !InRange(c, key)) {
    ref = c.ref;
    key = c.key;
    Step(Op::kLocate, c, ref, key, -1);
    if (int o = Outcome()) return o;
    if (!InRange(c, key)) return kBrowseEmpty;
  }

  pos = std::clamp(pos, 1, c.rows);
  SetRow(c.row[pos], ref, key);
  int top = pos;
  RecordRef before_ref = ref;
  KeyString before_key = key;
  while (top > 1) {
    Step(Op::kPrevious, c, before_ref, before_key);
    if (!IsamSuccess) {
      if (EndOfFill() == kBrowseError) return kBrowseError;
      break;
    }
    if (!InRange(c, before_key)) break;
    SetRow(c.row[--top], before_ref, before_key);
  }
  if (top > 1) {
    // The range starts inside the view: its first entry goes to row 1.
    std::move(c.row.begin() + top, c.row.begin() + pos + 1, c.row.begin() + 1);
    std::fill(c.row.begin() + pos - top + 2, c.row.begin() + pos + 1, BrowserRow{});
    pos -= top - 1;
  }
  c.last_filled = pos;
  BrowseCurrentRow = static_cast<uint8_t>(pos);
  c.ref = ref;
  c.key = key;
  if (pos < c.rows) {
    // The steps above moved the cursor; back to the placed entry.
    Step(Op::kLocate, c, ref, key, 1);
    if (!IsamSuccess) return EndOfFill();
    while (c.last_filled < c.rows) {
      Step(Op::kNext, c, ref, key);
      if (!IsamSuccess) return EndOfFill();
      if (!InRange(c, key)) break;
      AppendAtBottom(c, ref, key);
    }
  }
  return kBrowseDone;
}

// Brings up to n entries into the view from before row 1 (or, `forward`,
// from after the last filled row); `count` tells how many. With nothing
// there, the view is loaded again around that edge row.
int Scroll(BrowseCall& c, bool forward, int n, int& count) {
  count = 0;
  if (c.last_filled == 0) return kBrowseEmpty;
  const BrowserRow& edge = c.row[forward ? c.last_filled : 1];
  const RecordRef edge_ref = edge.entry_ref;
  const KeyString edge_key = edge.key;
  RecordRef ref = edge_ref;
  KeyString key = edge_key;
  Step(Op::kLocate, c, ref, key, 0);
  if (!IsamSuccess) {
    if (ErrorClass() > IsamClassNotFound) return kBrowseError;
    // The edge row's entry has gone: its neighbour from where it stood.
    ref = edge_ref;
    key = edge_key;
    Step(Op::kLocate, c, ref, key, forward ? 1 : -1);
  } else {
    Step(forward ? Op::kNext : Op::kPrevious, c, ref, key);
  }
  if (int o = Outcome()) {
    if (o == kBrowseError) return o;
    c.ref = edge_ref;
    c.key = edge_key;
    return LoadAround(c, forward ? c.last_filled : 1);
  }
  while (count < n && InRange(c, key)) {
    PutRow(c, forward, ref, key);
    if (++count == n) break;
    Step(forward ? Op::kNext : Op::kPrevious, c, ref, key);
    if (!IsamSuccess) return EndOfFill();
  }
  return kBrowseDone;
}

int ScrollBack(BrowseCall& c, int n, int& count) {
  return Scroll(c, false, n, count);
}
int ScrollForward(BrowseCall& c, int n, int& count) {
  return Scroll(c, true, n, count);
}

// Puts the caller's entry (or the one before it, when it has gone) on row 1
// and fills downwards; a view left short at the end of the range is filled
// from above, the entry moving down with it.
int FillFrom(BrowseCall& c) {
  ClearRows(c);
  RecordRef ref = c.ref;
  KeyString key = c.key;
  Step(Op::kLocate, c, ref, key, -1);
  if (Outcome() == kBrowseError) return kBrowseError;
  if (!IsamSuccess || !InRange(c, key)) {
    Step(Op::kNext, c, ref, key);
    if (int o = Outcome()) return o;
    if (!InRange(c, key)) return kBrowseEmpty;
  }
  AppendAtBottom(c, ref, key);
  while (c.last_filled < c.rows) {
    Step(Op::kNext, c, ref, key);
    if (!IsamSuccess) {
      if (EndOfFill() == kBrowseError) return kBrowseError;
      break;
    }
    if (!InRange(c, key)) break;
    AppendAtBottom(c, ref, key);
  }
  BrowseCurrentRow = 1;
  if (c.last_filled < c.rows) {
    int count = 0;
    if (int r = ScrollBack(c, c.rows - c.last_filled, count)) return r;
    BrowseCurrentRow = static_cast<uint8_t>(count + 1);
  }
  return kBrowseDone;
}

void ReadEntryRecord(BrowseCall& c, RecordRef ref) {
  if (c.variable) {
    ReadWholeVariableRecord(c.fb, ref, c.record, c.length, 0);
  } else if (FileBlockLocked(c.fb)) {
    ReadRecord(c.fb, ref, c.record);
  } else {
    ReadRecordDirect(c.fb, ref, c.record);
  }
}

bool RecordDeleted(const BrowseCall& c) {
  return c.record.size() < 4 || c.record[0] != 0 || c.record[1] != 0 || c.record[2] != 0 ||
         c.record[3] != 0;
}

int FillRowTexts(BrowseCall& c) {
  for (int r = 1; r <= c.last_filled; ++r) {
    BrowserRow& row = c.row[r];
    if (row.ref != -1 && BrowseReadRecords) {
      ReadEntryRecord(c, row.entry_ref);
      if (!IsamSuccess) {
        if (ErrorClass() > IsamClassLock) return kBrowseError;
        row.ref = -1;
      }
    }
    c.line(row, c.k, c.record, c.length);
    if (row.line.size() > kBrowseLineMax) row.line.resize(kBrowseLineMax);
  }
  ResetIsamStatus();
  return kBrowseDone;
}

void DrawAllBrowserRows(BrowseCall& c) {
  if (BrowseMouseOn) pc::HideMouse();
  for (int r = 1; r <= c.rows; ++r) DrawBrowserRow(c, r, r == BrowseCurrentRow);
  if (BrowseMouseOn) pc::ShowMouse();
}

// Runs `op` until it succeeds, while it meets a lock, BrowseRetryLimit times.
template <typename Op>
bool Retried(Op op) {
  for (int calls = 1;; ++calls) {
    op();
    if (IsamSuccess) return true;
    if (ErrorClass() != IsamClassLock || calls >= BrowseRetryLimit) return false;
  }
}

// `body` inside the read-lock bracket when BrowseReadLocks is set.
template <typename Body>
int Bracketed(BrowseCall& c, Body body) {
  if (!BrowseReadLocks) return body();
  if (!Retried([&] { BeginReadLock(c.fb); })) return kBrowseError;
  const int result = body();
  const bool success = IsamSuccess;
  const int16_t error = IsamError;
  if (!Retried([&] { EndReadLock(c.fb); })) return kBrowseError;
  IsamSuccess = success;
  IsamError = error;
  return result;
}

int FillAndDraw(BrowseCall& c) {
  if (int r = Bracketed(c, [&] { return FillRowTexts(c); })) return r;
  DrawAllBrowserRows(c);
  return kBrowseDone;
}

int ReloadAround(BrowseCall& c) {
  if (int r = Bracketed(c, [&] { return LoadAround(c, BrowseCurrentRow); })) return r;
  return FillAndDraw(c);
}

// Re-reads the view from the caller's entry; with `keep` the entry stays on
// the row where the highlight stood, as far as entries before it allow.
int ReloadKeepingRow(BrowseCall& c, bool keep) {
  const int old_row = BrowseCurrentRow;
  if (int r = Bracketed(c, [&] { return FillFrom(c); })) return r;
  if (keep && BrowseCurrentRow < old_row) {
    // The reload from before the view keeps row 1, and so the entry's row.
    const int at = BrowseCurrentRow;
    int count = 0;
    if (int r = Bracketed(c, [&] { return ScrollBack(c, old_row - at, count); })) return r;
    BrowseCurrentRow = static_cast<uint8_t>(at + count);
  }
  return FillAndDraw(c);
}

void MoveHighlight(BrowseCall& c, int to) {
  if (to == BrowseCurrentRow) return;
  DrawBrowserRow(c, BrowseCurrentRow, false);
  BrowseCurrentRow = static_cast<uint8_t>(to);
}

bool FirstShown(const BrowseCall& c) {
  return c.bounds_known && c.row[1].ref != 0 && c.row[1].entry_ref == c.first_ref;
}
bool LastShown(const BrowseCall& c) {
  return c.bounds_known && c.last_filled > 0 && c.row[c.last_filled].entry_ref == c.last_ref;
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
      if (FirstShown(c)) {
        MoveHighlight(c, 1);
        break;
      }
      BrowseCurrentRow = 1;
      if (int r = Bracketed(c, [&] { return LoadFromEnd(c, true); })) return r;
      if (int r = FillAndDraw(c)) return r;
      break;
    case kBrowseLast:
      if (LastShown(c)) {
        MoveHighlight(c, c.last_filled);
        break;
      }
      if (int r = Bracketed(c, [&] { return LoadFromEnd(c, false); })) return r;
      if (int r = Bracketed(c, [&] { return FillRowTexts(c); })) return r;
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
      } else if (!FirstShown(c)) {
        if (int r = Bracketed(c, [&] { return ScrollBack(c, c.scroll, count); })) return r;
        if (count > 0) BrowseCurrentRow = static_cast<uint8_t>(count);
        if (int r = FillAndDraw(c)) return r;
      }
      break;
    case kBrowseDown:
      if (BrowseCurrentRow < c.last_filled) {
        MoveHighlight(c, BrowseCurrentRow + 1);
      } else if (!LastShown(c)) {
        if (int r = Bracketed(c, [&] { return ScrollForward(c, c.scroll, count); })) return r;
        if (count > 0) BrowseCurrentRow = static_cast<uint8_t>(c.last_filled + 1 - count);
        if (int r = FillAndDraw(c)) return r;
      }
      break;
    case kBrowsePageUp:
      if (FirstShown(c)) {
        MoveHighlight(c, 1);
        break;
      }
      if (int r = Bracketed(c, [&] { return ScrollBack(c, c.rows, count); })) return r;
      if (int r = FillAndDraw(c)) return r;
      break;
    case kBrowsePageDown:
      if (LastShown(c)) {
        MoveHighlight(c, c.last_filled);
        break;
      }
      if (int r = Bracketed(c, [&] { return ScrollForward(c, c.rows, count); })) return r;
      if (count == 0) BrowseCurrentRow = static_cast<uint8_t>(c.last_filled);
      if (int r = FillAndDraw(c)) return r;
      break;
    case kBrowseReread:
      TakeCurrent(c);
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
      TakeCurrent(c);
      if (c.Current().ref == -1) break;
      ReadEntryRecord(c, c.ref);
      if (!IsamSuccess && ErrorClass() > IsamClassLock) return kBrowseError;
      if (IsamSuccess && !RecordDeleted(c)) return kBrowseDone;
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
  TakeCurrent(c);
  ReadEntryRecord(c, c.ref);
  if (!IsamSuccess && ErrorClass() > IsamClassLock) return kBrowseError;
  if (!IsamSuccess || RecordDeleted(c)) {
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
  if (!InRange(c, c.key)) {
    // Above the range, the start is its last entry: the high key padded as
    // for End, so that a high key shorter than the keys still takes in every
    // key it begins.
    if (BelowLow(c, c.key)) {
      c.key = c.low;
    } else {
      c.key = PaddedHigh(c.high);
      c.ref = kTopRef;
    }
    row = 0;
  }
  c.scroll =
      BrowseScrollAmount != 0 && BrowseScrollAmount <= c.rows ? BrowseScrollAmount : c.rows / 2;
  if (BrowseKnownBounds) {
    KeyString first_key, last_key;
    if (int r = FindRangeEnds(c, first_key, c.first_ref, last_key, c.last_ref)) return r;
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
      TakeCurrent(c);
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

bool BelowLow(const BrowseCall& c, const KeyString& key) {
  return key.view().substr(0, c.low.length) < c.low.view();
}

bool InRange(const BrowseCall& c, const KeyString& key) {
  return !BelowLow(c, key) && key.view().substr(0, c.high.length) <= c.high.view();
}

int FindRangeEnds(BrowseCall& c, KeyString& first_key, RecordRef& first_ref, KeyString& last_key,
                  RecordRef& last_ref) {
  if (int r = RangeEnd(c, true, first_ref, first_key)) return r;
  return RangeEnd(c, false, last_ref, last_key);
}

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
  BrowseCall c{fb,  k,   variable_records, low,    high,   first_row, std::clamp(rows, 4, 20),
               key, ref, offset,           record, length, line,      draw};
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
    const int16_t error = IsamError;
    if (reposition)
      SetKeyReposition(fb, k);
    else
      ClearKeyReposition(fb, k);
    IsamError = error;
    IsamSuccess = error == 0;
    row = BrowseCurrentRow;
    if (c.Current().ref != 0) TakeCurrent(c);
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

void SetBrowseFilter(BrowseFilterProc filter) {
  Filter = std::move(filter);
  FilterIsOn = true;
}

void ClearBrowseFilter() {
  Filter = nullptr;
  FilterIsOn = false;
}

bool BrowseFilterOn() {
  return FilterIsOn;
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
