/*
 * Runs whole browses against a simulated PC and checks what mouse clicks do to the command
 * returned, the rows shown, the highlight and the scroll-bar column. A test makes a file, queues
 * clicks and keys on `machine`, then calls Browse, which works through that queue until a command
 * ends it. Input must therefore be queued before the call, usually with Esc last, and input left
 * over must be flushed before the next browse. The fixture turns the mouse on and pins the bar's
 * place; a second, plain fixture covers a machine without a mouse.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "keyfile/browser/browse.h"
#include "keyfile/browser/browse_test_support.h"

namespace keyfile {
namespace {

namespace key = pc::key;

// The patient list's layout: list rows 4..23, the bar in column 80 with its
// up arrow on row 4, cells on rows 5..22 and the down arrow on row 23.
class BrowseMouseTest : public BrowseTest {
 public:
  void SetUp() override {
    BrowseTest::SetUp();
    // This has to come before EnableBrowseMouse, which leaves BrowseMouseOn false when there is no
    // mouse.
    machine.SetMousePresent(true);
    pc::MouseReset();
    pc::ShowMouse();
    EnableBrowseMouse();
    // With the automatic placing on, SetScrollBarGeometry would overwrite the next two values: a
    // list of 20 rows starting on screen row 4 would get its up arrow on row 3 and 20 cells.
    BrowseBarAuto = false;
    BrowseBarTop = 4;
    BrowseBarCells = 18;
    BrowseKnownBounds = true;
  }

  // With first_row 4, list row r stands on screen row r + 3. Start(41, 5) puts entry 41 on screen
  // row 8 and so shows entries 37 to 56.
  BrowseStart Start(int entry, int row) {
    BrowseStart s;
    s.key = KeyString(EntryKey(entry));
    s.row = row;
    s.first_row = 4;
    return s;
  }

  // Column 80 from row 4 to row 23.
  std::string BarColumn() const {
    std::string column;
    for (int row = 4; row <= 23; ++row) column.push_back(pc::TheScreen().Get(row, 80).ch);
    return column;
  }
};

// The string starts at screen row 4, so a thumb on row 22 replaces character 18, the last cell. A
// thumb_row of 0 gives a bar without a thumb.
std::string Bar(int thumb_row) {
  std::string bar = "\x18" + std::string(18, '\xB0') + "\x19";
  if (thumb_row) bar[thumb_row - 4] = '\xB2';
  return bar;
}

struct Click {
  const char* what;
  int row, col, button;
  bool arrow_pages;
  bool bar_shown;
  bool hook;
  int result;
  // Command 3 is what Esc returns, 2 is the select command and 29 is the value the test's own hook
  // sets.
  uint8_t command;
  int first, last, highlighted;  // entries shown, highlighted row
};

// Cases start from entries 37 to 56 with row 5 highlighted. A click on screen row 13 is list row
// 13 - 4 + 1 = 10. With the bar hidden, column 80 is neither on the bar nor within the list's
// columns 1 to 79, so the click goes to the hook.
TEST_F(BrowseMouseTest, ClicksMapToCommands) {
  MakeFile(200);
  const Click cases[] = {
      {"the up arrow", 4, 80, pc::kLeftButton, false, true, false, 0, 3, 37, 56, 4},
      {"the up arrow, pages", 4, 80, pc::kLeftButton, true, true, false, 0, 3, 17, 36, 5},
      {"the down arrow", 23, 80, pc::kLeftButton, false, true, false, 0, 3, 37, 56, 6},
      {"the down arrow, pages", 23, 80, pc::kLeftButton, true, true, false, 0, 3, 57, 76, 5},
      {"the first cell", 5, 80, pc::kLeftButton, false, true, false, 0, 3, 1, 20, 1},
      {"the last cell", 22, 80, pc::kLeftButton, false, true, false, 0, 3, 181, 200, 20},
      {"another row of the list", 13, 10, pc::kLeftButton, false, true, false, 0, 3, 37, 56, 10},
      {"a row in the list's last column", 13, 79, pc::kLeftButton, false, true, false, 0, 3, 37, 56,
       10},
      {"the highlighted row", 8, 1, pc::kLeftButton, false, true, false, 0, 2, 37, 56, 5},
      {"the right button", 13, 40, pc::kRightButton, false, true, false, 0, 3, 37, 56, 5},
      {"row 25 with the hook", 25, 10, pc::kLeftButton, false, true, true, 0, 29, 37, 56, 5},
      {"row 25 without a hook", 25, 10, pc::kLeftButton, false, true, false, 0, 3, 37, 56, 5},
      {"the bar column below the bar", 24, 80, pc::kLeftButton, false, true, true, 0, 29, 37, 56,
       5},
      {"a cell of a hidden bar", 5, 80, pc::kLeftButton, false, false, true, 0, 29, 37, 56, 5},
      {"the list with the bar hidden", 13, 10, pc::kLeftButton, false, false, false, 0, 3, 37, 56,
       10},
  };
  for (const Click& c : cases) {
    SCOPED_TRACE(c.what);
    BrowseArrowPages = c.arrow_pages ? 1 : 0;
    BrowseBarShown = c.bar_shown;
    std::optional<std::pair<int, int>> hooked;
    // The hook refers to the `hooked` of its own round, so one left set would write to a variable
    // that no longer exists.
    BrowseClickHook = nullptr;
    if (c.hook)
      BrowseClickHook = [&](uint8_t col, uint8_t row, uint8_t& command) {
        hooked = {col, row};
        // A hook that leaves this value unchanged has its click ignored, since BrowseMouseCommand
        // turns it into kBrowseNone.
        EXPECT_EQ(command, kBrowseClick);
        command = 29;
      };
    machine.PushClick(c.row, c.col, c.button);
    // Esc ends the browse where the click did not. After a select or the hook's 29 it stays
    // queued, and the loop's end flushes it so that the next case does not read it.
    machine.PushKey(key::kEsc);
    const BrowseEnd end = Browse(Start(41, 5));
    EXPECT_EQ(end.result, c.result);
    EXPECT_EQ(end.command, c.command);
    EXPECT_EQ(Shown(), Window(c.first, c.last));
    EXPECT_EQ(highlighted, c.highlighted);
    if (c.hook) {
      ASSERT_TRUE(hooked.has_value());
      EXPECT_EQ(*hooked, std::make_pair(c.col, c.row));
    }
    while (machine.PendingSteps() > 0) pc::FlushKeys();
  }
}

TEST_F(BrowseMouseTest, ACellJumpsToItsPlaceInTheKey) {
  MakeFile(200);
  // Row 13 is the ninth of 18 cells: 10000 x 8 div 18.
  KeyString want;
  RecordRef want_ref = 0;
  // JumpTo makes this same call, so the expected entry comes from the key's own estimate and need
  // not be the one that plain counting would give.
  KeyAtPosition(fb, 1, 4444, 10000, want, want_ref);
  ASSERT_TRUE(IsamSuccess);
  machine.PushClick(13, 80);
  machine.PushKey(key::kEsc);
  const BrowseEnd end = Browse(Start(41, 5));
  EXPECT_EQ(end.key, want);
  EXPECT_EQ(end.ref, want_ref);
  // The entry found stands on the highlighted row's screen row.
  EXPECT_EQ(end.row, 5);
  EXPECT_EQ(drawn[5], want.str().substr(0, 5));
}

// Row 6 is cell 1, position 10000 x 1 div 18 = 555, and row 21 is cell 16, position 8888; both
// fall outside the range. Entry 50 has nothing above it in the range, so it lands on row 1 and not
// on row 5.
TEST_F(BrowseMouseTest, ACellOutsideTheRangeJumpsToItsNearestEnd) {
  // The bar spans the whole key; the range holds entries 50..100 of 200.
  MakeFile(200);
  // A relative bar would spread its cells over the range alone, and these clicks would then land
  // inside it.
  BrowseBarRelative = false;
  struct Case {
    const char* what;
    int row;
    int first, last, highlighted;
  } cases[] = {
      {"a cell before the range", 6, 50, 69, 1},
      {"a cell after the range", 21, 81, 100, 20},
  };
  for (bool bounds : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + std::string(bounds ? ", known bounds" : ""));
      BrowseKnownBounds = bounds;
      BrowseStart s = Start(60, 5);
      s.low = KeyString(EntryKey(50));
      s.high = KeyString(EntryKey(100));
      machine.PushClick(c.row, 80);
      machine.PushKey(key::kEsc);
      const BrowseEnd end = Browse(s);
      EXPECT_EQ(end.result, kBrowseDone);
      EXPECT_EQ(Shown(), Window(c.first, c.last));
      EXPECT_EQ(highlighted, c.highlighted);
      while (machine.PendingSteps() > 0) pc::FlushKeys();
    }
  }
}

TEST_F(BrowseMouseTest, ThumbFollowsTheHighlight) {
  MakeFile(200);
  machine.PushKey(key::kEsc);
  Browse(Start(1, 1));
  EXPECT_EQ(BarColumn(), Bar(5));
  for (int row = 4; row <= 23; ++row) EXPECT_EQ(pc::TheScreen().Get(row, 80).attr, 0x07);

  machine.PushKey(key::kEnd);
  machine.PushKey(key::kEsc);
  Browse(Start(1, 1));
  // A position of 10000 works out at cell 5 + 18 = 23, which is the down arrow's row; UpdateThumb
  // clamps it to 22.
  EXPECT_EQ(BarColumn(), Bar(22));

  // A thumb drawn once is moved, its old cell filled again.
  machine.PushKey(key::kEnd);
  machine.PushKey(key::kHome);
  machine.PushKey(key::kEsc);
  Browse(Start(1, 1));
  EXPECT_EQ(BarColumn(), Bar(5));
}

TEST_F(BrowseMouseTest, PointerHiddenWhileRowsAreDrawnAndRestored) {
  MakeFile(30);
  bool shown_while_drawing = false;
  // This must be a copy, because row_proc is replaced next and the new routine calls the old one.
  const BrowseRowProc inner = row_proc;
  row_proc = [&](BrowserRow& row, int16_t k, int n, int first, bool hl, int& offset) {
    // One row drawn with the pointer visible is enough to keep this true to the end.
    shown_while_drawing = shown_while_drawing || pc::MouseVisible();
    inner(row, k, n, first, hl, offset);
  };
  machine.PushKey(key::kDown);
  machine.PushKey(key::kPgDn);
  machine.PushClick(10, 10);
  machine.PushKey(key::kEsc);
  ASSERT_TRUE(pc::MouseVisible());
  Browse(Start(1, 1));
  EXPECT_FALSE(shown_while_drawing);
  EXPECT_TRUE(pc::MouseVisible());
  // A pointer hidden at the start stays hidden.
  pc::HideMouse();
  machine.PushKey(key::kEsc);
  Browse(Start(1, 1));
  EXPECT_FALSE(pc::MouseVisible());
}

TEST_F(BrowseMouseTest, HiddenPointerIsGivenBackAsItWasOnEveryPath) {
  MakeFile(10);
  // Browses that end before their first view: nothing in the range (found
  // by the bounds or by the first load), and a key the block lacks.
  struct Case {
    const char* what;
    bool bounds;
    int16_t k;
    int result;
  } cases[] = {
      {"an empty range, known bounds", true, 1, kBrowseEmpty},
      {"an empty range", false, 1, kBrowseEmpty},
      {"a key the block lacks", false, 3, kBrowseError},
      {"a view shown", false, 1, kBrowseDone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrowseKnownBounds = c.bounds;
    pc::MouseReset();  // the pointer hidden, once
    machine.PushKey(key::kEsc);
    uint16_t length = 0;
    int row = 0, offset = 0;
    RecordRef ref = 0;
    KeyString k;
    uint8_t command = 0;
    // "X" sorts after all the file's keys, which begin with K, so the range holds nothing.
    const KeyString low(c.result == kBrowseEmpty ? "X" : "");
    // Called directly, not through Browse, so that a case can choose the key number.
    EXPECT_EQ(BrowseIndex(fb, false, c.k, low, KeyString("\xFF"), 4, 20, row, offset, record,
                          length, ref, k, command, nullptr, line_proc, row_proc),
              c.result);
    while (machine.PendingSteps() > 0) pc::FlushKeys();
    // One show too many inside the browse would fail here; one hide too many would fail after the
    // ShowMouse below.
    EXPECT_FALSE(pc::MouseVisible());
    // The caller's one show matches its one hide.
    pc::ShowMouse();
    EXPECT_TRUE(pc::MouseVisible());
  }
}

// Screen row 15 is list row 12, beyond the 5 entries. Its ref is 0, so the click becomes
// kBrowseNone and the highlight stays.
TEST_F(BrowseMouseTest, ClickOnAnEmptyRowDoesNothing) {
  MakeFile(5);
  machine.PushClick(15, 10);
  machine.PushKey(key::kEsc);
  const BrowseEnd end = Browse(Start(2, 2));
  EXPECT_EQ(end.command, kBrowseQuit);
  EXPECT_EQ(highlighted, 2);
}

// A list from row 6 with 10 rows gets its up arrow on row 5, cells on rows 6 to 15 and the down
// arrow on row 16.
TEST_F(BrowseMouseTest, BarAutoPlacesItBesideTheList) {
  MakeFile(50);
  BrowseBarAuto = true;
  BrowseStart s = Start(1, 1);
  s.first_row = 6;
  s.rows = 10;
  machine.PushKey(key::kEsc);
  Browse(s);
  std::string column;
  for (int row = 5; row <= 16; ++row) column.push_back(pc::TheScreen().Get(row, 80).ch);
  EXPECT_EQ(column, "\x18\xB2" + std::string(9, '\xB0') + "\x19");
  EXPECT_EQ(pc::TheScreen().Get(4, 80).ch, ' ');
  EXPECT_EQ(pc::TheScreen().Get(17, 80).ch, ' ');
}

class BrowseNoMouseFile : public BrowseTest {};

// The bar depends on BrowseMouseOn as well as on BrowseBarShown, and the keyboard goes on working
// without it.
TEST_F(BrowseNoMouseFile, NoBarIsDrawn) {
  MakeFile(30);
  EnableBrowseMouse();
  ASSERT_FALSE(BrowseMouseOn);
  machine.PushKey(key::kEnd);
  machine.PushKey(key::kEsc);
  BrowseStart s;
  s.first_row = 4;
  Browse(s);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(pc::TheScreen().Get(row, 80).ch, ' ') << row;
  EXPECT_EQ(Shown(), Window(11, 30));
}

}  // namespace
}  // namespace keyfile
