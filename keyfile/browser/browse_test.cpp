/*
 * Checks the browser from the keyboard side: which entries a view holds after given keys, and what
 * the caller gets back when the browse ends. Most tests make a file, queue keys with Push, call
 * Browse and compare the rows recorded by the fixture's row routine with a window of entries.
 * Entry n has the key K followed by n times 10 in four digits, so entry 25 is K0250 and keys such
 * as K0235 fit in between. Later tests cover filters, the command table, action routines, restored
 * state, record reading and failing DOS calls. Queued keys must include one that ends the browse,
 * unless it is expected to end before reading input.
 */
#include "keyfile/browser/browse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyfile/browser/browse_test_support.h"
#include "keyfile/varlen.h"

namespace keyfile {
namespace {

namespace key = pc::key;

std::vector<pc::KeyWord> Times(int n, pc::KeyWord k) {
  return std::vector<pc::KeyWord>(n, k);
}

// `a` is taken by value, so a table's own key list is left as it was when Esc is added for a run.
std::vector<pc::KeyWord> Then(std::vector<pc::KeyWord> a, const std::vector<pc::KeyWord>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Gives only the key and the row, so the browse has to find the entry by its key.
BrowseStart At(int entry, int row) {
  BrowseStart s;
  s.key = KeyString(EntryKey(entry));
  s.row = row;
  return s;
}

BrowseStart Rows(int rows) {
  BrowseStart s;
  s.rows = rows;
  return s;
}

// `first`, `last` and `row` count from 1. A scroll amount of 0, or one above the row count, means
// half the rows.
struct Scenario {
  const char* what;
  int entries;
  BrowseStart start;
  bool known_bounds;
  uint16_t scroll;
  std::vector<pc::KeyWord> keys;  // Esc follows
  int first, last;                // the entries shown, in key order
  int row;                        // the highlighted row
};

class BrowseScenario : public BrowseTest {};

// Most cases show 20 rows of 50 entries. PgDn twice gives 21 to 40 and then 31 to 50, because the
// view stays full at the end; PgUp from there gives 11 to 30. A start at entry 25 on row 5 shows
// 21 to 40, and PgUp then shows 1 to 20 with the highlight still on row 5.
TEST_F(BrowseScenario, ViewsAfterKeys) {
  // The start key lies above the range, so the browse begins at its last entry, 29, on the bottom
  // row: entries 10 to 29, row 20.
  BrowseStart above_high;
  above_high.key = KeyString("K9999");
  above_high.high = KeyString("K0290");
  // A high key shorter than the keys takes in every key it begins.
  BrowseStart above_short_high = above_high;
  // K0200 to K0290 all begin with K02, so the last entry taken in is again 29 and the view is the
  // same.
  above_short_high.high = KeyString("K02");
  BrowseStart below_low;
  below_low.key = KeyString("A");
  below_low.low = KeyString("K0100");

  // Nineteen Downs reach row 20. The twentieth scrolls by 10 to entries 11 to 30, where entry 21
  // is on row 11; with scroll amount 1 it shows 2 to 21 and stays on row 20. With 3 rows raised to
  // 4, half is 2: the fourth Down shows 3 to 6 with entry 5 on row 3, and the fifth moves to row
  // 4.
  const Scenario cases[] = {
      {"the top of the key", 50, {}, false, 0, {}, 1, 20, 1},
      {"Down three times", 50, {}, false, 0, Times(3, key::kDown), 1, 20, 4},
      {"PgDn", 50, {}, false, 0, {key::kPgDn}, 21, 40, 1},
      {"PgDn twice meets the end, PgUp",
       50,
       {},
       false,
       0,
       {key::kPgDn, key::kPgDn, key::kPgUp},
       11,
       30,
       1},
      {"End", 50, {}, false, 0, {key::kEnd}, 31, 50, 20},
      {"End, Home", 50, {}, false, 0, {key::kEnd, key::kHome}, 1, 20, 1},
      {"Ctrl-PgDn, Ctrl-PgUp, Down",
       50,
       {},
       false,
       0,
       {key::kCtrlPgDn, key::kCtrlPgUp, key::kDown},
       1,
       20,
       2},
      {"Down past the last row scrolls by half the rows",
       50,
       {},
       false,
       0,
       Times(20, key::kDown),
       11,
       30,
       11},
      {"Down past the last row with scroll amount 1",
       50,
       {},
       false,
       1,
       Times(20, key::kDown),
       2,
       21,
       20},
      {"a scroll amount above the rows means half",
       50,
       {},
       false,
       21,
       Times(20, key::kDown),
       11,
       30,
       11},
      {"Up on row 1 with scroll amount 1", 50, At(11, 1), false, 1, {key::kUp}, 10, 29, 1},
      {"Up on row 1 scrolls by half the rows", 50, At(21, 1), false, 0, {key::kUp}, 11, 30, 10},
      {"PgUp in the middle", 50, At(25, 5), false, 0, {key::kPgUp}, 1, 20, 5},
      {"PgUp at the top loads the same view", 50, {}, false, 0, {key::kDown, key::kPgUp}, 1, 20, 1},
      {"Up at the top loads the same view", 50, {}, false, 0, {key::kUp}, 1, 20, 1},
      {"Down at the end loads the same view",
       50,
       {},
       false,
       0,
       {key::kEnd, key::kDown},
       31,
       50,
       20},
      {"PgDn at the end with known bounds",
       50,
       {},
       true,
       0,
       {key::kEnd, key::kUp, key::kPgDn},
       31,
       50,
       20},
      {"Home in the first view with known bounds",
       50,
       {},
       true,
       0,
       {key::kDown, key::kHome},
       1,
       20,
       1},
      {"PgUp in the first view with known bounds",
       50,
       {},
       true,
       0,
       {key::kDown, key::kPgUp},
       1,
       20,
       1},
      {"a row count of 3 becomes 4", 50, Rows(3), false, 0, Times(5, key::kDown), 3, 6, 4},
      {"a row count of 25 becomes 20", 50, Rows(25), false, 0, {}, 1, 20, 1},
      {"a start row of 21 starts at the top", 50, At(30, 21), false, 0, {}, 30, 49, 1},
      {"a start row of -1 starts at the top", 50, At(30, -1), false, 0, {}, 30, 49, 1},
      {"a start row places the entry", 50, At(30, 5), false, 0, {}, 26, 45, 5},
      {"a start row too far down for the entries above", 50, At(3, 10), false, 0, {}, 1, 20, 3},
      {"a start near the end fills the view from above", 50, At(45, 0), false, 0, {}, 31, 50, 15},
      {"a key above the high key starts from the high key",
       50,
       above_high,
       false,
       0,
       {},
       10,
       29,
       20},
      {"a key above a short high key starts from the last entry it takes in",
       50,
       above_short_high,
       false,
       0,
       {},
       10,
       29,
       20},
      {"a key below the low key starts from the low key", 50, below_low, false, 0, {}, 10, 29, 1},
      {"5 entries in 20 rows, Down on row 5", 5, {}, false, 0, Times(6, key::kDown), 1, 5, 5},
      {"5 entries, Down on row 5, known bounds", 5, {}, true, 0, Times(6, key::kDown), 1, 5, 5},
      {"5 entries, PgDn and PgUp", 5, {}, false, 0, {key::kPgDn, key::kPgUp}, 1, 5, 1},
      {"Ctrl-Q c is Ctrl-Q Ctrl-C",
       50,
       {},
       false,
       0,
       {key::kCtrlQ, pc::KeyForChar('c')},
       31,
       50,
       20},
      {"Ctrl-Q C is Ctrl-Q Ctrl-C",
       50,
       {},
       false,
       0,
       {key::kCtrlQ, pc::KeyForChar('C')},
       31,
       50,
       20},
      {"Ctrl-Q r is Ctrl-Q Ctrl-R",
       50,
       {},
       false,
       0,
       {key::kEnd, key::kCtrlQ, pc::KeyForChar('r')},
       1,
       20,
       1},
      {"Ctrl-X, Ctrl-Z, Ctrl-E, Ctrl-W",
       50,
       {},
       false,
       0,
       {key::kCtrlX, key::kCtrlZ, key::kCtrlX, key::kCtrlE, key::kCtrlW},
       1,
       20,
       2},
      {"Ctrl-C and Ctrl-R page",
       50,
       {},
       false,
       0,
       {key::kCtrlC, key::kCtrlC, key::kCtrlR},
       11,
       30,
       1},
      {"an unbound printable key changes nothing",
       50,
       {},
       false,
       0,
       {key::kDown, pc::KeyForChar('a'), key::kF9},
       1,
       20,
       2},
      {"plus re-reads, keeping the row",
       50,
       At(25, 5),
       false,
       0,
       {key::kDown, pc::KeyForChar('+')},
       21,
       40,
       6},
  };
  for (const Scenario& c : cases) {
    SCOPED_TRACE(c.what);
    // gtest sets the fixture up once per test, but a scenario needs a fresh file. Calling the pair
    // in this order leaves gtest's own final TearDown matched with the last SetUp.
    TearDown();
    SetUp();
    MakeFile(c.entries);
    BrowseKnownBounds = c.known_bounds;
    BrowseScrollAmount = c.scroll;
    Push(Then(c.keys, {key::kEsc}));
    const BrowseEnd end = Browse(c.start);
    EXPECT_EQ(end.result, kBrowseDone);
    EXPECT_EQ(end.command, kBrowseQuit);
    EXPECT_EQ(Shown(), Window(c.first, c.last));
    EXPECT_EQ(highlighted, c.row);
    EXPECT_EQ(end.row, c.row);
    // The caller learns the highlighted entry, to resume there.
    const std::vector<std::string> window = Window(c.first, c.last);
    // Keeps the index c.row - 1 below inside the window.
    ASSERT_LE(c.row, static_cast<int>(window.size()));
    EXPECT_EQ(end.key.str(), window[c.row - 1]);
    EXPECT_EQ(end.ref, entries.at(window[c.row - 1]));
    // A key left over would mean that the browse ended before Esc.
    EXPECT_EQ(machine.PendingSteps(), 0u);
  }
}

// No key is queued, so the browse has to find the range empty and return before it waits for
// input. It must do so both with known bounds and without them.
TEST_F(BrowseScenario, EmptyRangeDrawsNothing) {
  MakeFile(10);
  for (bool bounds : {false, true}) {
    BrowseKnownBounds = bounds;
    BrowseStart s;
    s.low = KeyString("X");
    draws = 0;
    EXPECT_EQ(Browse(s).result, kBrowseEmpty);
    EXPECT_EQ(draws, 0);
    // The caller can still read from the error state why nothing was shown.
    EXPECT_EQ(ErrorClass(), IsamClassNotFound);
  }
  TearDown();
  SetUp();
  MakeFile(0);
  EXPECT_EQ(Browse({}).result, kBrowseEmpty);
  EXPECT_EQ(draws, 0);
}

// Rows without an entry are drawn with empty text, so nothing older stays visible there. List row
// 1 is on screen row 2 here, which puts entry 5 on screen row 6; attribute 70h marks the
// highlight.
TEST_F(BrowseScenario, ShortViewLeavesRowsEmptyAndDrawsThem) {
  MakeFile(5);
  Push({key::kEsc});
  Browse({});
  for (int r = 6; r <= 20; ++r) EXPECT_EQ(drawn[r], "") << r;
  EXPECT_EQ(screen_row_of_1, 2);
  EXPECT_EQ(pc::TheScreen().RowText(2).substr(0, 5), "K0010");
  EXPECT_EQ(pc::TheScreen().RowAttrs(2)[0], 0x70);
  EXPECT_EQ(pc::TheScreen().RowText(6).substr(0, 5), "K0050");
}

// The offset is the caller's own variable, changed in place, so the value returned must equal the
// one the row routine last saw. Right and Ctrl-D add 1 apiece, taking 10 to 12. The command for
// the end of the lines simply sets 7FFFh.
TEST_F(BrowseScenario, HorizontalOffset) {
  MakeFile(5);
  ASSERT_TRUE(AddBrowseKey(kBrowseOffsetEnd, 1, key::kF7, 0));
  ASSERT_TRUE(AddBrowseKey(kBrowseOffsetStart, 1, key::kF8, 0));
  struct Case {
    const char* what;
    int offset;
    std::vector<pc::KeyWord> keys;
    int expected;
  } cases[] = {
      {"Right from 7FFFh wraps to 768", 0x7FFF, {key::kRight}, 768},
      {"Right, Ctrl-D", 10, {key::kRight, key::kCtrlD}, 12},
      {"Left at 0 stays", 0, {key::kLeft}, 0},
      {"Left, Ctrl-S", 5, {key::kLeft, key::kCtrlS}, 3},
      {"to the end of the lines", 3, {key::kF7}, 0x7FFF},
      {"to their start", 300, {key::kF8, key::kDown}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrowseStart s;
    s.offset = c.offset;
    Push(Then(c.keys, {key::kEsc}));
    EXPECT_EQ(Browse(s).offset, c.expected);
    EXPECT_EQ(offset_seen, c.expected);
  }
}

// Command 30 ends the browse and hands back the record just as Enter does. Two Downs from the top
// stand on entry 3.
TEST_F(BrowseScenario, SelectReturnsTheRecord) {
  MakeFile(30);
  ASSERT_TRUE(AddBrowseKey(30, 1, key::kF2, 0));
  struct Case {
    pc::KeyWord select;
    uint8_t command;
  } cases[] = {{key::kEnter, kBrowseSelect}, {key::kF2, 30}};
  for (const Case& c : cases) {
    Push({key::kDown, key::kDown, c.select});
    // Wipes the record of the round before, which is the same entry and would otherwise pass the
    // comparison unread.
    std::fill(record.begin(), record.end(), 0xEE);
    const BrowseEnd end = Browse({});
    EXPECT_EQ(end.result, kBrowseDone);
    EXPECT_EQ(end.command, c.command);
    EXPECT_EQ(end.key.str(), EntryKey(3));
    EXPECT_EQ(end.ref, entries.at(EntryKey(3)));
    EXPECT_EQ(record, Record(kBrowseRecordLength, EntryKey(3)));
    EXPECT_EQ(end.row, 3);
  }
}

TEST_F(BrowseScenario, SelectOnADeletedRecordRereadsAndGoesOn) {
  MakeFile(30);
  // The record goes, its key stays: the view still lists it.
  RemoveRecord(fb, entries.at(EntryKey(3)));
  ASSERT_TRUE(IsamSuccess);
  // Enter cannot read the record, so the browse goes on and needs the Esc to end.
  Push({key::kDown, key::kDown, key::kEnter, key::kEsc});
  // The bound checked below is two full views of 20 rows plus two rows for each Down. A browse
  // that did not load the view again would draw about half as many.
  draws = 0;
  const BrowseEnd end = Browse({});
  EXPECT_EQ(end.result, kBrowseDone);
  EXPECT_EQ(end.command, kBrowseQuit);
  // The view was read and drawn again, the highlight where it was.
  EXPECT_GT(draws, 2 * 20 + 4);
  EXPECT_EQ(end.row, 3);
  EXPECT_EQ(end.key.str(), EntryKey(3));
}

// The cases build on one another: each changes the file the last one left and resumes from the
// `end` of the last browse. When K0250 is removed, the next key, K0260, takes its place on row 5.
// Once the entries above K0260 are gone too, it can only stand on row 1.
TEST_F(BrowseScenario, ResumesAfterEntriesRemovedOrAddedBetweenCalls) {
  MakeFile(50);
  // PgDn shows entries 21 to 40 with row 1 highlighted, and four Downs lead to entry 25 on row 5.
  Push({key::kPgDn, key::kDown, key::kDown, key::kDown, key::kDown, key::kEnter});
  BrowseEnd end = Browse({});
  ASSERT_EQ(end.key.str(), EntryKey(25));
  ASSERT_EQ(end.row, 5);

  struct Case {
    const char* what;
    // A plain function pointer holds no captures, so the change reaches the file through the
    // fixture passed to it.
    void (*change)(BrowseTest&);
    std::vector<std::string> top;  // the first rows shown
    std::string highlighted;
  } cases[] = {
      {"nothing changed",
       [](BrowseTest&) {},
       {"K0210", "K0220", "K0230", "K0240", "K0250"},
       "K0250"},
      {"an entry added above",
       [](BrowseTest& t) { t.Add("K0235"); },
       {"K0220", "K0230", "K0235", "K0240", "K0250"},
       "K0250"},
      {"the highlighted entry removed",
       [](BrowseTest& t) { t.Remove("K0250"); },
       {"K0220", "K0230", "K0235", "K0240", "K0260"},
       "K0260"},
      {"the entries above removed",
       [](BrowseTest& t) {
         t.Remove("K0235");
         for (int i = 1; i <= 24; ++i) t.Remove(EntryKey(i));
       },
       {"K0260", "K0270", "K0280", "K0290", "K0300"},
       "K0260"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(*this);
    // The caller passes back what the last call left it.
    BrowseStart again;
    again.key = end.key;
    again.ref = end.ref;
    again.row = end.row;
    Push({key::kEsc});
    end = Browse(again);
    const std::vector<std::string> shown = Shown();
    // The comparison below takes the first five rows, so there must be that many.
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 5), c.top);
    EXPECT_EQ(drawn[highlighted], c.highlighted);
    EXPECT_EQ(end.key.str(), c.highlighted);
  }
}

// Entries 2, 4 and so on to 60 pass, 30 in all. PgDn then shows 22 to 60. The first Up scrolls by
// 10 rows to 2 to 40 with entry 20 on row 10, and the second goes to row 9. A start on hidden
// entry 31 at row 3 puts entry 32 there, leaving 17 entries from 28 to the end.
TEST_F(BrowseScenario, FilterHidesRows) {
  MakeFile(60);
  int filter_calls = 0;
  // Shows the even entries, read from their records as the program's filters do.
  SetBrowseFilter([&](FileBlock* block, int16_t k, RecordRef ref, KeyString& key, bool locked) {
    ++filter_calls;
    EXPECT_EQ(k, 1);
    EXPECT_FALSE(locked);
    std::vector<uint8_t> rec(kBrowseRecordLength);
    ReadRecord(block, ref, rec);
    // The fixture's records hold their key from byte 4 on, which shows that the ref passed belongs
    // to the key passed.
    EXPECT_EQ(std::string(rec.begin() + 4, rec.begin() + 9), key.str());
    // Character 3, counted from 0, is the last digit of the entry number: K0250 has 5 there and is
    // hidden.
    return (key.chars[3] - '0') % 2 == 0;
  });
  EXPECT_TRUE(BrowseFilterOn());
  // `first` must be even, as the loop steps by 2 from it.
  auto evens = [&](int first, int last) {
    std::vector<std::string> keys;
    for (int i = first; i <= last; i += 2) keys.push_back(EntryKey(i));
    return keys;
  };
  struct Case {
    const char* what;
    BrowseStart start;
    bool bounds;
    std::vector<pc::KeyWord> keys;
    int first, last, row;
  } cases[] = {
      {"the top", {}, false, {}, 2, 40, 1},
      {"End", {}, false, {key::kEnd}, 22, 60, 20},
      {"PgDn, Up, Up", {}, false, {key::kPgDn, key::kUp, key::kUp}, 2, 40, 9},
      {"known bounds, End, Down", {}, true, {key::kEnd, key::kDown}, 22, 60, 20},
      {"a start on a hidden entry", At(31, 3), false, {}, 28, 60, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrowseKnownBounds = c.bounds;
    Push(Then(c.keys, {key::kEsc}));
    const BrowseEnd end = Browse(c.start);
    EXPECT_EQ(end.result, kBrowseDone);
    std::vector<std::string> want = evens(c.first, c.last);
    if (want.size() > 20) want.resize(20);
    EXPECT_EQ(Shown(), want);
    EXPECT_EQ(highlighted, c.row);
  }
  EXPECT_GT(filter_calls, 0);
  ClearBrowseFilter();
  EXPECT_FALSE(BrowseFilterOn());
  Push({key::kEsc});
  Browse({});
  EXPECT_EQ(Shown(), Window(1, 20));
}

// The search for a visible entry has to stop at the end of the key, whether it is the bounds or
// the first view that is looked for.
TEST_F(BrowseScenario, FilterThatHidesEverything) {
  MakeFile(10);
  SetBrowseFilter([](FileBlock*, int16_t, RecordRef, KeyString&, bool) { return false; });
  for (bool bounds : {false, true}) {
    BrowseKnownBounds = bounds;
    draws = 0;
    EXPECT_EQ(Browse({}).result, kBrowseEmpty);
    EXPECT_EQ(draws, 0);
  }
}

TEST_F(BrowseScenario, CommandTableBindings) {
  MakeFile(30);
  int helps = 0;
  BrowseHelp = [&](uint8_t caller, FileBlock* block, uint16_t context) {
    ++helps;
    EXPECT_EQ(caller, 99);
    EXPECT_EQ(block, fb);
    EXPECT_EQ(context, 77);
  };
  // The context is the program's own number, passed through to the help routine unchanged.
  BrowseHelpContext = 77;
  Push({key::kF1, key::kEsc});
  Browse({});
  EXPECT_EQ(helps, 1);

  // Rebinding End keeps it; disabling F1 silences help; a command above 37
  // does nothing.
  EXPECT_TRUE(AddBrowseKey(kBrowseLast, 1, 0x4F00, 0));
  // Binding a key to kBrowseNone switches it off, so the next F1 must leave `helps` at 1.
  EXPECT_TRUE(AddBrowseKey(kBrowseNone, 1, 0x3B00, 0));
  EXPECT_TRUE(AddBrowseKey(40, 1, key::kF3, 0));
  EXPECT_TRUE(AddBrowseKey(kBrowseFirst, 1, key::kHome, 0));
  // The count of 2 makes this a sequence of two keys. As with Ctrl-Q, a plain letter typed second
  // counts as its control key, so Ctrl-K e matches.
  EXPECT_TRUE(AddBrowseKey(kBrowseLast, 2, key::kCtrlK, key::kCtrlE));
  Push({key::kF1, key::kDown, key::kF3, key::kEsc});
  Browse({});
  EXPECT_EQ(helps, 1);
  EXPECT_EQ(highlighted, 2);
  // Home comes between the two, so the final view shows that the new sequence also reached the
  // end.
  Push({key::kEnd, key::kHome, key::kCtrlK, pc::KeyForChar('e'), key::kEsc});
  Browse({});
  EXPECT_EQ(Shown(), Window(11, 30));
}

TEST_F(BrowseScenario, TableOfItsBytes) {
  // 12 extended keys, 11 single characters, 2 two-key sequences and 3 mouse
  // buttons: 101 bytes.
  EXPECT_EQ(BrowseCommandTable.UsedBytes(), 101u);
  EXPECT_EQ(BrowseCommandTable.Bytes().size(), 200u);
  int stored = 0;
  // Adds entries until one is refused; the loop depends on AddBrowseKey returning false when the
  // table is full.
  for (uint8_t scan = 0x54; AddBrowseKey(30, 1, pc::ExtendedKey(scan), 0); ++scan) ++stored;
  EXPECT_EQ(stored, 24);  // 101 + 24 * 4 = 197; one more would leave no room for the end mark
  EXPECT_FALSE(AddBrowseKey(30, 1, key::kAltA, 0));
  // An entry for a plain character is refused at this point too.
  EXPECT_FALSE(AddBrowseKey(31, 1, pc::KeyForChar('q'), 0));
  // A disabled entry's place is taken again.
  EXPECT_TRUE(AddBrowseKey(kBrowseNone, 1, key::kF1, 0));
  // Alt-A takes over the place that F1 gave up, so the bytes used stay at 197.
  EXPECT_TRUE(AddBrowseKey(30, 1, key::kAltA, 0));
  EXPECT_EQ(BrowseCommandTable.UsedBytes(), 197u);
}

// An action routine gets the highlighted record and may change both the command and the result.
// Down leads to entry 2, where F3 calls the action, which swaps command 18 for a Down. F4 is then
// pressed on entry 3.
TEST_F(BrowseScenario, ActionCommands) {
  MakeFile(30);
  ASSERT_TRUE(AddBrowseKey(18, 1, key::kF3, 0));
  ASSERT_TRUE(AddBrowseKey(27, 1, key::kF4, 0));
  std::vector<std::string> seen;
  BrowseActionProc action = [&](FileBlock* block, std::span<uint8_t> rec, RecordRef ref,
                                const KeyString& k1, int16_t k, uint8_t& command, int& result,
                                uint16_t) {
    EXPECT_EQ(block, fb);
    EXPECT_EQ(k, 1);
    EXPECT_EQ(ref, entries.at(k1.str()));
    EXPECT_EQ(std::string(rec.begin() + 4, rec.begin() + 9), k1.str());
    seen.push_back(k1.str() + ":" + std::to_string(command));
    if (command == 27) result = 7;
    // The browse carries out whatever command the action leaves here.
    if (command == 18) command = kBrowseDown;
  };
  // F3 acts, then moves down; F4 ends the browse with the action's result.
  Push({key::kDown, key::kF3, key::kF4});
  BrowseEnd end = Browse({}, 0, action);
  EXPECT_EQ(end.result, 7);
  EXPECT_EQ(end.command, 27);
  EXPECT_EQ(seen, (std::vector<std::string>{"K0020:18", "K0030:27"}));
  EXPECT_EQ(end.row, 3);

  // Without an action routine the commands are ignored.
  Push({key::kF3, key::kDown, key::kEsc});
  end = Browse({});
  EXPECT_EQ(end.command, kBrowseQuit);
  EXPECT_EQ(end.row, 2);

  // An action that leaves its own command waits for the next key.
  seen.clear();
  // This one leaves command 18 as it is, so it must run once and not be called again for the same
  // key.
  BrowseActionProc idle = [&](FileBlock*, std::span<uint8_t>, RecordRef, const KeyString& k1,
                              int16_t, uint8_t&, int&, uint16_t) { seen.push_back(k1.str()); };
  Push({key::kF3, key::kEsc});
  end = Browse({}, 0, idle);
  EXPECT_EQ(seen, std::vector<std::string>{"K0010"});
  EXPECT_EQ(end.command, kBrowseQuit);
}

// The command passed in runs as if a key had given it. With kBrowseQuit the browse ends although
// no key is queued.
TEST_F(BrowseScenario, FirstCommandRunsBeforeAnyKey) {
  MakeFile(50);
  Push({key::kEsc});
  Browse({}, kBrowseLast);
  EXPECT_EQ(Shown(), Window(31, 50));
  EXPECT_EQ(Browse({}, kBrowseQuit).result, kBrowseDone);
}

TEST_F(BrowseScenario, CtrlBreakQuitsOrEndsTheProgram) {
  MakeFile(5);
  Push({key::kCtrlBreak});
  const BrowseEnd end = Browse({});
  EXPECT_EQ(end.result, kBrowseDone);
  EXPECT_EQ(end.command, kBrowseQuit);
  // EXPECT_EXIT runs the block in a child process, so neither the break check set there nor the
  // exit reaches the other tests.
  EXPECT_EXIT(
      {
        pc::SetBreakCheck(true);
        Push({key::kDown, key::kCtrlBreak});
        Browse({});
      },
      ::testing::ExitedWithCode(255), "");
}

// The browse switches the key's reposition flag on and hides the cursor while it runs, and must
// put both back as they were. The help routine serves as a look inside the running browse.
TEST_F(BrowseScenario, RestoresRepositionFlagAndCursor) {
  MakeFile(5);
  const pc::CursorShape shape{6, 7};
  pc::TheScreen().SetShape(shape);
  for (bool flag : {false, true}) {
    if (flag)
      SetKeyReposition(fb, 1);
    else
      ClearKeyReposition(fb, 1);
    // `after` starts as the opposite of the expected value, so a read that stored nothing would
    // fail the test.
    bool during = false, after = !flag;
    bool hidden_during = false;
    BrowseHelp = [&](uint8_t, FileBlock*, uint16_t) {
      GetKeyReposition(fb, 1, during);
      hidden_during = pc::TheScreen().Shape().Hidden();
    };
    Push({key::kF1, key::kEsc});
    Browse({});
    GetKeyReposition(fb, 1, after);
    EXPECT_TRUE(during);
    EXPECT_EQ(after, flag);
    EXPECT_TRUE(hidden_during);
    EXPECT_EQ(pc::TheScreen().Shape(), shape);
  }
  // Also when there is nothing to show, and for a key number the block lacks.
  BrowseStart none;
  none.low = KeyString("Z");
  EXPECT_EQ(Browse(none).result, kBrowseEmpty);
  EXPECT_EQ(pc::TheScreen().Shape(), shape);
  uint16_t length = 0;
  int row = 0, offset = 0;
  RecordRef ref = 0;
  KeyString k;
  uint8_t command = 0;
  // Key number 3 fails before a view is loaded, and the cursor must be restored on that way out as
  // well.
  EXPECT_EQ(BrowseIndex(fb, false, 3, KeyString(), KeyString("\xFF"), 2, 20, row, offset, record,
                        length, ref, k, command, nullptr, line_proc, row_proc),
            kBrowseError);
  EXPECT_FALSE(IsamSuccess);
  EXPECT_EQ(pc::TheScreen().Shape(), shape);
}

// One byte too few makes the first record read fail, so the browse ends without needing a key.
TEST_F(BrowseScenario, RecordBufferShorterThanTheRecords) {
  MakeFile(5);
  record.resize(kBrowseRecordLength - 1);
  EXPECT_EQ(Browse({}).result, kBrowseError);
  EXPECT_EQ(IsamError, kErrShortRead);
  // Without reading the records the rows come from the keys alone.
  BrowseReadRecords = false;
  // The line has to come from row.key here, since no record is read.
  line_proc = [](BrowserRow& row, int16_t, std::span<uint8_t>, uint16_t) {
    row.line = row.key.str();
  };
  Push({key::kEsc});
  EXPECT_EQ(Browse({}).result, kBrowseDone);
  EXPECT_EQ(Shown(), Window(1, 5));
}

// Entry 3 is read as 26 bytes from its first section and 4 from the second, 30 in all. The line
// leaves out the first 4 bytes and so has 26 characters: the key, 17 dots and TAIL.
TEST_F(BrowseScenario, VariableRecordsAreReadWhole) {
  // Each record is one section of 9 bytes, but entry 3's goes on in a second
  // section holding "TAIL".
  MakeFile(3);
  // Writes one section: data in bytes 0 to 25, the count of bytes used in 26 and 27, and the next
  // section's ref in 28 to 31, low bytes first. A next ref of 0 ends the chain.
  auto section = [&](RecordRef ref, const std::string& data, uint16_t used, RecordRef next) {
    std::vector<uint8_t> bytes(kBrowseRecordLength, 0);
    std::copy(data.begin(), data.end(), bytes.begin());
    bytes[26] = static_cast<uint8_t>(used);
    bytes[27] = static_cast<uint8_t>(used >> 8);
    for (int i = 0; i < 4; ++i) bytes[28 + i] = static_cast<uint8_t>(next >> (8 * i));
    WriteRecord(fb, ref, bytes);
    ASSERT_TRUE(IsamSuccess) << IsamError;
  };
  RecordRef tail = 0;
  // The tail gets a record but no key, so it is never listed as a row. It is inserted first
  // because entry 3 must store its ref.
  InsertRecord(fb, tail, Record(kBrowseRecordLength, ""));
  for (int i = 1; i <= 3; ++i) {
    const std::string head = std::string(4, '\0') + EntryKey(i) + std::string(17, '.');
    // The head is 4 + 5 + 17 = 26 bytes long, but entries 1 and 2 count only 9 of them as used, so
    // their dots must not appear.
    section(entries.at(EntryKey(i)), head, i == 3 ? 26 : 9, i == 3 ? tail : 0);
  }
  // The x stands in the first byte of a following section, which is not part of the record's data;
  // the 4 bytes counted are those of TAIL.
  section(tail, "xTAIL", 4, 0);
  line_proc = [](BrowserRow& row, int16_t, std::span<uint8_t> rec, uint16_t length) {
    row.line = std::string(reinterpret_cast<const char*>(rec.data()) + 4, length - 4);
  };
  record.assign(64, 0);

  // Without a work buffer the reader fails, and so does the browse.
  EXPECT_EQ(Browse({}, 0, nullptr, true).result, kBrowseError);
  std::vector<uint8_t> work(kBrowseRecordLength);
  VariableRecordBuffer = work;
  Push({key::kDown, key::kDown, key::kEnter});
  const BrowseEnd end = Browse({}, 0, nullptr, true);
  // Cleared before `work` goes out of scope, so that later tests start without a buffer.
  VariableRecordBuffer = {};
  EXPECT_EQ(end.result, kBrowseDone);
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{"K0010", "K0020", "K0030" + std::string(17, '.') + "TAIL"}));
  EXPECT_EQ(std::string(record.begin() + 26, record.begin() + 30), "TAIL");
}

// A first run without faults counts the DOS calls the keys cause. The same keys are then replayed
// once for each of those calls and each kind of fault, with just that call failing. The browse
// must end in a real error or finish with at most one row marked unreadable.
TEST_F(BrowseScenario, FailingDosCallsEndInAnErrorOrAnUnreadableRow) {
  MakeFile(30);
  // Home and Down leave the highlight on row 2 of the first view. Enter normally ends the browse
  // there; Esc is for the runs in which the fault hits Enter's own read.
  const std::vector<pc::KeyWord> keys = {key::kPgDn, key::kHome, key::kDown, key::kEnter,
                                         key::kEsc};
  const std::string unreadable = "**   **   ";
  const std::vector<std::string> first_view = Window(1, 20);
  // The read-lock bracket of the single-user engine changes nothing.
  BrowseReadLocks = true;
  Push(keys);
  pc::ResetDosCallCount();
  ASSERT_EQ(Browse({}).result, kBrowseDone);
  const uint64_t calls = pc::DosCallCount();
  // Guards against a count so low that the loop below would test next to nothing.
  ASSERT_GT(calls, 20u);
  while (machine.PendingSteps() > 0) pc::FlushKeys();

  for (pc::DosFault fault : {pc::DosFault::kDriveNotReady, pc::DosFault::kIoError}) {
    for (uint64_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE("fault at call " + std::to_string(n));
      Push(keys);
      pc::ArmDosFault(n, fault);
      const BrowseEnd end = Browse({});
      // The replay does the same work as the counted run up to call n, so the fault has to be
      // reached.
      ASSERT_TRUE(pc::DosFaultFired());
      while (machine.PendingSteps() > 0) pc::FlushKeys();
      if (fault == pc::DosFault::kIoError && end.result == kBrowseError) {
        // Only an error more serious than a lock may end the browse.
        EXPECT_GT(ErrorClass(), IsamClassLock);
        continue;
      }
      // A drive that is not ready is a lock: a record read that meets it
      // shows its row as unreadable, and the browse goes on.
      ASSERT_EQ(end.result, kBrowseDone) << IsamError;
      int marked = 0;
      for (int r = 1; r <= 20; ++r) {
        if (drawn[r] == unreadable) {
          ++marked;
          continue;
        }
        EXPECT_EQ(drawn[r], first_view[r - 1]) << r;
      }
      // One fault can spoil one record read, so a second marked row would mean that the failure
      // had spread.
      EXPECT_LE(marked, 1);
      EXPECT_EQ(highlighted, 2);
    }
  }
  pc::ResetDosCallCount();
}

// The line routine returns 300 characters, and the row routine must get them already cut to
// kBrowseLineMax.
TEST_F(BrowseScenario, LongLinesAreCut) {
  MakeFile(3);
  size_t longest = 0;
  line_proc = [](BrowserRow& row, int16_t, std::span<uint8_t>, uint16_t) {
    row.line = std::string(300, 'x');
  };
  row_proc = [&](BrowserRow& row, int16_t, int, int, bool, int&) {
    longest = std::max(longest, row.line.size());
  };
  Push({key::kEsc});
  Browse({});
  EXPECT_EQ(longest, kBrowseLineMax);
}

// The wait must leave the input where it is: the Down that ended it is still there for ReadKey
// afterwards.
TEST_F(BrowseScenario, WaitForFileChangeEndsWhenInputWaits) {
  MakeFile(3);
  // The single-user engine never reports a change, so only input ends the wait.
  machine.PushWait(20000);
  machine.PushKey(key::kDown);
  EXPECT_FALSE(WaitForFileChange(fb, 1));
  EXPECT_EQ(pc::ReadKey(), key::kDown);

  machine.SetMousePresent(true);
  pc::MouseReset();
  // Set directly, as EnableBrowseMouse is not called here; the second wait then ends on a click.
  BrowseMouseOn = true;
  machine.PushWait(6000);
  machine.PushClick(5, 5);
  EXPECT_FALSE(WaitForFileChange(fb, 1));
}

}  // namespace
}  // namespace keyfile
