// The index browser's range view: the entries of one key of an open keyed
// file between a low and a high key, as up to 20 rows read through the key
// cursor. The browser's commands move it (to an end, around an entry, a few
// rows or a page on) and read the records its rows show; it knows nothing of
// the screen, the keyboard or the mouse.
//
// A key lies in the range when its first (low length) characters are not
// below the low key and its first (high length) characters not above the
// high key, so that a short high key takes in every key it begins. A filter
// (SetBrowseFilter) hides entries from every step. The view's loads return
// kBrowseDone, kBrowseEmpty (nothing to show) or kBrowseError (an engine
// error, in IsamError).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "keyfile/keyfile.h"

namespace keyfile {

inline constexpr int kBrowseMaxRows = 20;
inline constexpr size_t kBrowseLineMax = 128;

// Results of the view's loads and of BrowseIndex (an action routine's own
// result is passed on).
enum : int { kBrowseDone = 0, kBrowseEmpty = 1, kBrowseError = 2 };

// One row of the view. ref 0: the row is empty; -1: reading the entry's
// record met a lock. The filled rows are always rows 1..n without gaps.
struct BrowserRow {
  KeyString key;
  RecordRef ref = 0;
  std::string line;  // the display text, cut to kBrowseLineMax after BrowseLineProc
  // The entry's record number, also while ref shows -1: the browser finds
  // the entry again by it, which matters on a key with duplicates.
  RecordRef entry_ref = 0;
};

// Fills row.line from the record just read for it (for a row with ref -1
// the buffer does not hold that row's record).
using BrowseLineProc =
    std::function<void(BrowserRow& row, int16_t k, std::span<uint8_t> record, uint16_t length)>;
// True when the entry is to be shown.
using BrowseFilterProc =
    std::function<bool(FileBlock* fb, int16_t k, RecordRef ref, KeyString& key, bool locked)>;

// Settings.
extern uint16_t BrowseRetryLimit;  // calls of one stepping operation while it meets a lock
extern bool BrowseKnownBounds;     // find the range's first and last entries at each call
extern bool BrowseReadLocks;       // bracket loads with BeginReadLock / EndReadLock
extern bool BrowseReadRecords;     // read each shown row's record for BrowseLineProc
// The highlighted row, 1..20.
extern uint8_t BrowseCurrentRow;

void SetBrowseFilter(BrowseFilterProc filter);
void ClearBrowseFilter();
bool BrowseFilterOn();

struct BrowseView {
  FileBlock* fb;
  int16_t k;
  bool variable;  // records are read as variable-length records
  KeyString low, high;
  int rows;  // 4..20
  // The caller's variables, used in place: the entry a load starts from and
  // that TakeCurrent sets, and the record buffer.
  KeyString& key;
  RecordRef& ref;
  std::span<uint8_t> record;
  uint16_t& length;
  const BrowseLineProc& line;

  std::array<BrowserRow, kBrowseMaxRows + 1> row{};  // rows 1..20; 0 unused
  int last_filled = 0;

  // The range's first and last entries, found with BrowseKnownBounds.
  bool bounds_known = false;
  RecordRef first_ref = 0, last_ref = 0;

  BrowserRow& Current() { return row[BrowseCurrentRow]; }
  // The highlighted row's entry becomes the caller's.
  void TakeCurrent();

  bool InRange(const KeyString& value) const;
  bool BelowLow(const KeyString& value) const;
  // A start key outside the range becomes the range's nearer end: the low key,
  // or above it the place after the range's last entry. True when it moved.
  bool ClampStart();
  // The range's first and last entries (key and record).
  int FindRangeEnds(KeyString& first_key, RecordRef& first_ref_out, KeyString& last_key,
                    RecordRef& last_ref_out);
  // Whether the range's first (last) entry is on row 1 (the last filled row).
  bool FirstShown() const;
  bool LastShown() const;

  // The view from the range's first entry downwards (`forward`), or up from
  // its last.
  int LoadFromEnd(bool forward);
  // Places the caller's entry (or the next one, or when none follows in the
  // range the one before) on row `pos` with its neighbours around it, and
  // highlights it.
  int LoadAround(int pos);
  // Brings up to n entries into the view from after the last filled row
  // (`forward`) or from before row 1; `count` tells how many. With nothing
  // there, the view is loaded again around that edge row.
  int Scroll(bool forward, int n, int& count);
  // Puts the caller's entry (or the one before it, when it has gone) on row 1
  // and fills downwards; a view left short at the end of the range is filled
  // from above, the entry moving down with it. Highlights the entry.
  int FillFrom();
  // Reads each filled row's record (with BrowseReadRecords) and makes its
  // line; a row whose record is locked gets ref -1.
  int FillRowTexts();

  // Reads record `ref` into the record buffer.
  void ReadEntryRecord(RecordRef entry);
  // The record buffer holds a deleted record.
  bool RecordDeleted() const;

  // `body` inside the read-lock bracket when BrowseReadLocks is set; the
  // body's status is the result's.
  int Bracketed(const std::function<int()>& body);
};

}  // namespace keyfile
