#include "keyfile/browser/browse_view.h"

#include <algorithm>

#include "keyfile/varlen.h"

namespace keyfile {

uint16_t BrowseRetryLimit = 50;
bool BrowseKnownBounds = false;
bool BrowseReadLocks = false;
bool BrowseReadRecords = true;
uint8_t BrowseCurrentRow = 1;

namespace {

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
void Step(Op op, const BrowseView& v, RecordRef& ref, KeyString& key, int16_t dir = 0) {
  Plain(op, v.fb, v.k, ref, key, dir);
  if (!FilterIsOn) return;
  const Op again =
      op == Op::kPrevious || (op == Op::kLocate && dir < 0) ? Op::kPrevious : Op::kNext;
  while (IsamSuccess) {
    const bool locked = FileBlockLocked(v.fb);
    const bool shown = Filter(v.fb, v.k, ref, key, locked);
    // The filter may use the engine; what counts is the step's own success.
    ResetIsamStatus();
    if (shown) break;
    if (op == Op::kLocate && dir == 0) {
      Fail(kErrEntryAbsent);
      break;
    }
    Plain(again, v.fb, v.k, ref, key, 0);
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

void ClearRows(BrowseView& v) {
  for (BrowserRow& r : v.row) r = BrowserRow{};
  v.last_filled = 0;
}

// Puts an entry in at row 1, moving the rows down; the last shown row drops out.
void InsertAtTop(BrowseView& v, RecordRef ref, const KeyString& key) {
  std::move_backward(v.row.begin() + 1, v.row.begin() + v.rows, v.row.begin() + v.rows + 1);
  SetRow(v.row[1], ref, key);
  v.last_filled = std::min(v.last_filled + 1, v.rows);
}

// Adds an entry below the last filled row; in a full view the rows move up.
void AppendAtBottom(BrowseView& v, RecordRef ref, const KeyString& key) {
  if (v.last_filled == v.rows) {
    std::move(v.row.begin() + 2, v.row.begin() + v.rows + 1, v.row.begin() + 1);
    --v.last_filled;
  }
  SetRow(v.row[++v.last_filled], ref, key);
}

// Puts an entry in at the bottom of the view (`forward`) or at its top.
void PutRow(BrowseView& v, bool forward, RecordRef ref, const KeyString& key) {
  if (forward)
    AppendAtBottom(v, ref, key);
  else
    InsertAtTop(v, ref, key);
}

// The range's first entry (`forward`) or its last: 0, 1 when the range is
// empty, 2 on an engine error.
int RangeEnd(const BrowseView& v, bool forward, RecordRef& ref, KeyString& key) {
  if (forward) {
    ref = 0;
    key = v.low;
    Step(Op::kSearch, v, ref, key);
  } else {
    ref = kTopRef;
    key = PaddedHigh(v.high);
    Step(Op::kLocate, v, ref, key, -1);
  }
  if (int o = Outcome()) return o;
  return v.InRange(key) ? kBrowseDone : kBrowseEmpty;
}

// Runs `op` until it succeeds, while it meets a lock, BrowseRetryLimit times.
template <typename Call>
bool Retried(Call op) {
  for (int calls = 1;; ++calls) {
    op();
    if (IsamSuccess) return true;
    if (ErrorClass() != IsamClassLock || calls >= BrowseRetryLimit) return false;
  }
}

}  // namespace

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

void BrowseView::TakeCurrent() {
  ref = Current().entry_ref;
  key = Current().key;
}

bool BrowseView::BelowLow(const KeyString& value) const {
  return value.view().substr(0, low.length) < low.view();
}

bool BrowseView::InRange(const KeyString& value) const {
  return !BelowLow(value) && value.view().substr(0, high.length) <= high.view();
}

bool BrowseView::ClampStart() {
  if (InRange(key)) return false;
  // Above the range, the start is its last entry: the high key padded as for
  // the last entry's search, so that a high key shorter than the keys still
  // takes in every key it begins.
  if (BelowLow(key)) {
    key = low;
  } else {
    key = PaddedHigh(high);
    ref = kTopRef;
  }
  return true;
}

int BrowseView::FindRangeEnds(KeyString& first_key, RecordRef& first_ref_out, KeyString& last_key,
                              RecordRef& last_ref_out) {
  if (int r = RangeEnd(*this, true, first_ref_out, first_key)) return r;
  return RangeEnd(*this, false, last_ref_out, last_key);
}

bool BrowseView::FirstShown() const {
  return bounds_known && row[1].ref != 0 && row[1].entry_ref == first_ref;
}

bool BrowseView::LastShown() const {
  return bounds_known && last_filled > 0 && row[last_filled].entry_ref == last_ref;
}

int BrowseView::LoadFromEnd(bool forward) {
  ClearRows(*this);
  RecordRef at;
  KeyString value;
  if (int r = RangeEnd(*this, forward, at, value)) return r;
  PutRow(*this, forward, at, value);
  while (last_filled < rows) {
    Step(forward ? Op::kNext : Op::kPrevious, *this, at, value);
    if (!IsamSuccess) return EndOfFill();
    if (!InRange(value)) break;
    PutRow(*this, forward, at, value);
  }
  return kBrowseDone;
}

int BrowseView::LoadAround(int pos) {
  ClearRows(*this);
  RecordRef at = ref;
  KeyString value = key;
  Step(Op::kLocate, *this, at, value, 1);
  if (!IsamSuccess && ErrorClass() > IsamClassNotFound) return kBrowseError;
  if (!IsamSuccess && IsamError != kErrNoNextKey) {
    Step(Op::kNext, *this, at, value);
    if (Outcome() == kBrowseError) return kBrowseError;
  }
  if (!IsamSuccess || !InRange(value)) {
    at = ref;
    value = key;
    Step(Op::kLocate, *this, at, value, -1);
    if (int o = Outcome()) return o;
    if (!InRange(value)) return kBrowseEmpty;
  }

  pos = std::clamp(pos, 1, rows);
  SetRow(row[pos], at, value);
  int top = pos;
  RecordRef before_ref = at;
  KeyString before_key = value;
  while (top > 1) {
    Step(Op::kPrevious, *this, before_ref, before_key);
    if (!IsamSuccess) {
      if (EndOfFill() == kBrowseError) return kBrowseError;
      break;
    }
    if (!InRange(before_key)) break;
    SetRow(row[--top], before_ref, before_key);
  }
  if (top > 1) {
    // The range starts inside the view: its first entry goes to row 1.
    std::move(row.begin() + top, row.begin() + pos + 1, row.begin() + 1);
    std::fill(row.begin() + pos - top + 2, row.begin() + pos + 1, BrowserRow{});
    pos -= top - 1;
  }
  last_filled = pos;
  BrowseCurrentRow = static_cast<uint8_t>(pos);
  ref = at;
  key = value;
  if (pos < rows) {
    // The steps above moved the cursor; back to the placed entry.
    Step(Op::kLocate, *this, at, value, 1);
    if (!IsamSuccess) return EndOfFill();
    while (last_filled < rows) {
      Step(Op::kNext, *this, at, value);
      if (!IsamSuccess) return EndOfFill();
      if (!InRange(value)) break;
      AppendAtBottom(*this, at, value);
    }
  }
  return kBrowseDone;
}

int BrowseView::Scroll(bool forward, int n, int& count) {
  count = 0;
  if (last_filled == 0) return kBrowseEmpty;
  const BrowserRow& edge = row[forward ? last_filled : 1];
  const RecordRef edge_ref = edge.entry_ref;
  const KeyString edge_key = edge.key;
  RecordRef at = edge_ref;
  KeyString value = edge_key;
  Step(Op::kLocate, *this, at, value, 0);
  if (!IsamSuccess) {
    if (ErrorClass() > IsamClassNotFound) return kBrowseError;
    // The edge row's entry has gone: its neighbour from where it stood.
    at = edge_ref;
    value = edge_key;
    Step(Op::kLocate, *this, at, value, forward ? 1 : -1);
  } else {
    Step(forward ? Op::kNext : Op::kPrevious, *this, at, value);
  }
  if (int o = Outcome()) {
    if (o == kBrowseError) return o;
    ref = edge_ref;
    key = edge_key;
    return LoadAround(forward ? last_filled : 1);
  }
  while (count < n && InRange(value)) {
    PutRow(*this, forward, at, value);
    if (++count == n) break;
    Step(forward ? Op::kNext : Op::kPrevious, *this, at, value);
    if (!IsamSuccess) return EndOfFill();
  }
  return kBrowseDone;
}

int BrowseView::FillFrom() {
  ClearRows(*this);
  RecordRef at = ref;
  KeyString value = key;
  Step(Op::kLocate, *this, at, value, -1);
  if (Outcome() == kBrowseError) return kBrowseError;
  if (!IsamSuccess || !InRange(value)) {
    Step(Op::kNext, *this, at, value);
    if (int o = Outcome()) return o;
    if (!InRange(value)) return kBrowseEmpty;
  }
  AppendAtBottom(*this, at, value);
  while (last_filled < rows) {
    Step(Op::kNext, *this, at, value);
    if (!IsamSuccess) {
      if (EndOfFill() == kBrowseError) return kBrowseError;
      break;
    }
    if (!InRange(value)) break;
    AppendAtBottom(*this, at, value);
  }
  BrowseCurrentRow = 1;
  if (last_filled < rows) {
    int count = 0;
    if (int r = Scroll(false, rows - last_filled, count)) return r;
    BrowseCurrentRow = static_cast<uint8_t>(count + 1);
  }
  return kBrowseDone;
}

void BrowseView::ReadEntryRecord(RecordRef entry) {
  if (variable) {
    ReadWholeVariableRecord(fb, entry, record, length, 0);
  } else if (FileBlockLocked(fb)) {
    ReadRecord(fb, entry, record);
  } else {
    ReadRecordDirect(fb, entry, record);
  }
}

bool BrowseView::RecordDeleted() const {
  return record.size() < 4 || record[0] != 0 || record[1] != 0 || record[2] != 0 || record[3] != 0;
}

int BrowseView::FillRowTexts() {
  for (int r = 1; r <= last_filled; ++r) {
    BrowserRow& shown = row[r];
    if (shown.ref != -1 && BrowseReadRecords) {
      ReadEntryRecord(shown.entry_ref);
      if (!IsamSuccess) {
        if (ErrorClass() > IsamClassLock) return kBrowseError;
        shown.ref = -1;
      }
    }
    line(shown, k, record, length);
    if (shown.line.size() > kBrowseLineMax) shown.line.resize(kBrowseLineMax);
  }
  ResetIsamStatus();
  return kBrowseDone;
}

int BrowseView::Bracketed(const std::function<int()>& body) {
  if (!BrowseReadLocks) return body();
  if (!Retried([&] { BeginReadLock(fb); })) return kBrowseError;
  const int result = body();
  KeptIsamStatus kept;
  if (!Retried([&] { EndReadLock(fb); })) {
    kept.Discard();  // the lock's failure is the one reported
    return kBrowseError;
  }
  return result;
}

}  // namespace keyfile
