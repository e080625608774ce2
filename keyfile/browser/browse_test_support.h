// Fixture of the browser's tests: the headless machine, a keyed file of
// numbered entries, routines that record what the browser draws, and the
// browser's settings put back to their start values around each test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "keyfile/browser/browse.h"
#include "keyfile/test_support.h"
#include "platform/pc/headless.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/mouse.h"

namespace keyfile {

inline constexpr int32_t kBrowseRecordLength = 32;

// The key of entry i: "K" and four digits of 10 i, so that keys can be added
// between neighbours.
inline std::string EntryKey(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "K%04d", i * 10);
  return text;
}

inline void ResetBrowserSettings() {
  static const ui::PackedKeyTable initial_table = BrowseCommandTable;
  BrowseCommandTable = initial_table;
  BrowserUnitInit();
  BrowseRetryLimit = 50;
  BrowseKnownBounds = false;
  BrowseReadLocks = false;
  BrowseReadRecords = true;
  BrowseScrollAmount = 0;
  BrowseHelpContext = 0;
  BrowseIdleHook = nullptr;
  BrowseIdleTicks = 90;
  BrowseMouseOn = false;
  BrowseBarShown = true;
  BrowseBarAuto = true;
  BrowseBarTop = 1;
  BrowseBarCells = 18;
  BrowseBarColumn = 80;
  BrowseBarAttr = 0x07;
  BrowseBarFill = 0xB0;
  BrowseBarRelative = true;
  BrowseArrowPages = 0;
  BrowseClickColumns[0] = 1;
  BrowseClickColumns[1] = 79;
  BrowsePositionScale = 10000;
  BrowseClickHook = nullptr;
  pc::SetBreakCheck(false);
}

// Where a browse starts and what it is given.
struct BrowseStart {
  KeyString key;
  RecordRef ref = 0;
  int row = 0;
  int offset = 0;
  int rows = 20;
  int first_row = 2;
  KeyString low;
  KeyString high = KeyString(std::string(1, '\xFF'));
};

struct BrowseEnd {
  int result = -1;
  uint8_t command = 0;
  int row = 0, offset = 0;
  KeyString key;
  RecordRef ref = 0;
};

class BrowseTest : public EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    ResetBrowserSettings();
    machine.SetMousePresent(false);
  }
  void TearDown() override {
    if (fb) CloseKeyedFile(fb);
    ResetBrowserSettings();
    EngineTest::TearDown();
  }

  // A file of entries 1..n on key 1 (unique); key 2 holds "E" or "O" for
  // even and odd entries. Each record holds its key 1 at byte 4.
  void MakeFile(int n) {
    KeyDefinitions keys = Keys({{10, 0}, {1, 1}});
    CreateKeyedFile(fb, "BROWSE", kBrowseRecordLength, 2, keys);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    for (int i = 1; i <= n; ++i) Add(EntryKey(i), i % 2 == 0 ? "E" : "O");
  }
  RecordRef Add(const std::string& key, const std::string& kind = "O") {
    RecordRef ref = 0;
    InsertRecord(fb, ref, Record(kBrowseRecordLength, key));
    EXPECT_TRUE(IsamSuccess) << IsamError;
    InsertKey(fb, 1, ref, KeyString(key));
    InsertKey(fb, 2, ref, KeyString(kind));
    EXPECT_TRUE(IsamSuccess) << IsamError;
    entries[key] = ref;
    kinds[key] = kind;
    return ref;
  }
  // Takes the entry's keys away, and its record with them.
  void Remove(const std::string& key) {
    const RecordRef ref = entries.at(key);
    RemoveKey(fb, 1, ref, KeyString(key));
    RemoveKey(fb, 2, ref, KeyString(kinds.at(key)));
    RemoveRecord(fb, ref);
    EXPECT_TRUE(IsamSuccess) << IsamError;
    entries.erase(key);
  }

  // The keys of the entries from the i-th to the j-th (1-based) in key order.
  std::vector<std::string> Window(int i, int j) const {
    std::vector<std::string> keys;
    int n = 0;
    for (const auto& [key, ref] : entries) {
      ++n;
      if (n >= i && n <= j) keys.push_back(key);
    }
    return keys;
  }

  // The keys drawn on the filled rows, top down.
  std::vector<std::string> Shown() const {
    std::vector<std::string> keys;
    for (int r = 1; r <= kBrowseMaxRows && !drawn[r].empty(); ++r) keys.push_back(drawn[r]);
    return keys;
  }

  void Push(const std::vector<pc::KeyWord>& keys) {
    for (pc::KeyWord k : keys) machine.PushKey(k);
  }

  BrowseEnd Browse(const BrowseStart& start, uint8_t first_command = 0,
                   const BrowseActionProc& action = nullptr, bool variable = false) {
    drawn.fill("");
    highlighted = 0;
    BrowseEnd end;
    end.row = start.row;
    end.offset = start.offset;
    end.key = start.key;
    end.ref = start.ref;
    end.command = first_command;
    uint16_t length = 0;
    end.result = BrowseIndex(fb, variable, 1, start.low, start.high, start.first_row, start.rows,
                             end.row, end.offset, record, length, end.ref, end.key, end.command,
                             action, line_proc, row_proc);
    return end;
  }

  pc::Headless machine;
  FileBlock* fb = nullptr;
  std::map<std::string, RecordRef> entries;
  std::map<std::string, std::string> kinds;
  std::vector<uint8_t> record = std::vector<uint8_t>(kBrowseRecordLength);

  // What the row routine was last given for each list row: the line of a
  // filled row ("" for an empty one), and the row last drawn highlighted.
  std::array<std::string, kBrowseMaxRows + 1> drawn{};
  int highlighted = 0;
  int draws = 0;
  int offset_seen = -1;
  int screen_row_of_1 = 0;
  std::vector<int> rows_drawn;

  BrowseLineProc line_proc = [](BrowserRow& row, int16_t, std::span<uint8_t> rec, uint16_t) {
    // The record holds the key it was filed under: the line shows that the
    // row's own record was read.
    row.line = row.ref == -1 ? std::string("**   **   ")
                             : std::string(reinterpret_cast<const char*>(rec.data()) + 4, 5);
  };
  BrowseRowProc row_proc = [this](BrowserRow& row, int16_t, int n, int first_row, bool hl,
                                  int& offset) {
    ++draws;
    rows_drawn.push_back(n);
    drawn[n] = row.ref == 0 ? "" : row.line;
    if (hl) highlighted = n;
    offset_seen = offset;
    screen_row_of_1 = first_row;
    pc::TheScreen().Write(first_row + n - 1, 1, row.ref == 0 ? "     " : row.line,
                          hl ? 0x70 : 0x07);
  };
};

}  // namespace keyfile
