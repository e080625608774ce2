/*
 * Checks the screen functions against a headless machine: keys are queued first, the function
 * under test consumes them, and the cells, attributes, cursor, beeps and virtual clock are then
 * compared. Some checks need the screen as it was in the middle of a dialogue; for these a dump is
 * queued among the keys. The colour roles and the window stack are static and outlast a test, so
 * the fixture sets up the first and empties the second around each one.
 */
#include "terminal/screen.h"

#include <gtest/gtest.h>

#include "platform/pc/headless.h"
#include "platform/pc/keys.h"

namespace terminal {
namespace {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetColourScheme();
    FullScreenWindow();
    SetTextAttr(0x07);
  }
  // Runs before h_ is destroyed, so windows left open by a failed assertion are closed while the
  // headless machine still exists.
  void TearDown() override {
    while (PopupWindow* top = TopPopup()) ClosePopup(top);
  }
  pc::Headless h_;
};

TEST_F(ScreenTest, ColourRolesFollowTheVideoMode) {
  EXPECT_EQ(RoleAttr(kRoleBackground), 0x1F);
  EXPECT_EQ(RoleAttr(kRoleStatus), 0x2F);
  EXPECT_EQ(RoleAttr(kRoleTransferFrame), 0x3F);
  EXPECT_EQ(RoleAttr(kRoleOptions), 0x1F);
  setenv("ZEB_VIDEO", "7", 1);
  // The mode is read once per process: the monochrome column is seen by a
  // fresh one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style starts the test program again and runs this test from its top, with
  // ZEB_VIDEO already set. The colour checks above therefore do not hold in the child, but they
  // are EXPECTs and do not stop it; the exit code of this block decides the result.
  EXPECT_EXIT(
      {
        SetColourScheme();
        std::exit(RoleAttr(kRoleLabel) == 0x17 && RoleAttr(kRoleTransfer) == 0x07 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  unsetenv("ZEB_VIDEO");
  GTEST_FLAG_SET(death_test_style, "fast");
}

TEST_F(ScreenTest, FiveWindowsOpenTheSixthIsRefusedAndClosingRestoresEverything) {
  // Character and attribute both change from each cell to the next along a row or column, so cells
  // restored one place off would show up in the comparison.
  for (int row = 1; row <= pc::kScreenRows; ++row)
    for (int col = 1; col <= pc::kScreenCols; ++col)
      pc::TheScreen().Put(row, col, pc::Cell{static_cast<uint8_t>('a' + (row + col) % 26),
                                             static_cast<uint8_t>(row + col)});
  pc::TheScreen().SetCursor(7, 9);
  std::string before = h_.DumpText() + h_.DumpAttrs();
  std::vector<PopupWindow*> open;
  for (int i = 0; i < kMaxPopups; ++i) {
    // Each window lies one row and column further on and overlaps the one before, so a window's
    // saved cells include parts of older windows. Framed and unframed ones alternate, starting
    // with a framed one.
    open.push_back(OpenPopup(2 + i, 2 + i, 30 + i, 12 + i, 0x1E, 0x1C, i % 2 == 0, "T"));
    ASSERT_NE(open.back(), nullptr);
    Write("text that wraps inside the window and scrolls it up more than once, line after line");
  }
  EXPECT_EQ(OpenPopup(1, 1, 10, 10, 0x1E, 0x1E, true, ""), nullptr);
  EXPECT_EQ(PopupCount(), kMaxPopups);
  // Newest first, as ClosePopup ignores a window that is not on top. The cursor at (7, 9) was
  // saved by the first window and so comes back with the last close.
  for (auto it = open.rbegin(); it != open.rend(); ++it) ClosePopup(*it);
  EXPECT_EQ(h_.DumpText() + h_.DumpAttrs(), before);
  EXPECT_EQ(pc::TheScreen().CursorRow(), 7);
  EXPECT_EQ(pc::TheScreen().CursorCol(), 9);
  EXPECT_EQ(TextWindow(), pc::Rect{});
}

// Screen columns count from 1 and string positions from 0, hence col - 1.
std::string Cells(int row, int col, int n) {
  return pc::TheScreen().RowText(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(n));
}

TEST_F(ScreenTest, FrameAndTitle) {
  PopupWindow* w = OpenPopup(10, 5, 20, 8, 0x1E, 0x3F, true, "A title too long");
  ASSERT_NE(w, nullptr);
  // Between columns 10 and 20 there are 9 cells, so the 16-character title is cut to "A title t"
  // and no part of the line is left.
  EXPECT_EQ(Cells(5, 10, 11), "\xD5" "A title t" "\xB8");
  EXPECT_EQ(Cells(6, 10, 11), "\xB3         \xB3");
  EXPECT_EQ(Cells(8, 10, 11), "\xD4\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBE");
  EXPECT_EQ(pc::TheScreen().Get(5, 10).attr, 0x3F);
  EXPECT_EQ(pc::TheScreen().Get(6, 11).attr, 0x1E);
  // The rectangle reads top, left, bottom, right: the outer 5, 10, 8, 20 moved in by one on each
  // side.
  EXPECT_EQ(TextWindow(), (pc::Rect{6, 11, 7, 19}));
  ClosePopup(w);
  w = OpenPopup(10, 5, 20, 8, 0x1E, 0x3F, true, "ab");
  EXPECT_EQ(Cells(5, 10, 11), "\xD5\xCD\xCD\xCD" "ab" "\xCD\xCD\xCD\xCD\xB8");  // 11 + (9 - 2) / 2
  ClosePopup(w);
  w = OpenPopup(10, 5, 20, 8, 0x1E, 0x3F, true, "");
  EXPECT_EQ(Cells(5, 10, 11), "\xD5\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB8");
  // The last window closed gives back the whole screen, not an attribute.
  SetTextAttr(0x4F);
  ClosePopup(w);
  EXPECT_EQ(TextAttr(), 0x4F);
}

TEST_F(ScreenTest, LineEditorTable) {
  struct Case {
    const char* what;
    std::string start;
    std::vector<pc::KeyWord> keys;
    size_t max;
    bool accepted;
    // The expected string holds for abandoned input too, since the editor changes it in place.
    std::string text;
  };
  using namespace pc::key;
  const pc::KeyWord X = pc::KeyForChar('X'), Y = pc::KeyForChar('Y');
  const Case cases[] = {
      {"a printable first key replaces the default", "COMMFIG.DAT", {X, kEnter}, 45, true, "X"},
      {"Backspace first edits the default", "COMMFIG.DAT", {kBackspace, kEnter}, 45, true,
       "COMMFIG.DA"},
      {"Delete erases too", "AB", {pc::KeyForChar(0x7F), Y, kEnter}, 45, true, "AY"},
      {"at the maximum printable keys are ignored", "", {X, Y, X, kBackspace, Y, kEnter}, 2, true,
       "XY"},
      {"Esc abandons, keeping the edit so far", "AB", {kBackspace, kEsc}, 45, false, "A"},
      {"Ctrl-C abandons", "AB", {kCtrlC}, 45, false, "AB"},
      {"Ctrl-Break abandons", "AB", {kCtrlBreak}, 45, false, "AB"},
      {"other extended and control keys are ignored", "AB", {kF1, kLeft, kCtrlA, kEnter}, 45,
       true, "AB"},
  };
  for (const Case& c : cases) {
    // All keys are queued before the call, so each row must end with a key that leaves the editor.
    for (pc::KeyWord k : c.keys) h_.PushKey(k);
    std::string text = c.start;
    // The editor ends with a new line, so the cursor is put back to keep the cases from moving
    // down the screen.
    GotoXY(1, 10);
    EXPECT_EQ(ReadLineInput(text, c.max), c.accepted) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
  }
}

TEST_F(ScreenTest, PromptStringAcceptsOnlyAnAnswer) {
  std::string text = "OLD";
  h_.PushKeys("NEW\r");
  EXPECT_TRUE(PromptString("Label: ", 10, text));
  EXPECT_EQ(text, "NEW");
  // The default is now "NEW" from the first answer. A first Backspace edits it rather than
  // replacing it, so three of them leave an empty line, which Enter cannot turn into an answer.
  h_.PushKey(pc::key::kBackspace);
  h_.PushKey(pc::key::kBackspace);
  h_.PushKey(pc::key::kBackspace);
  h_.PushKey(pc::key::kEnter);
  EXPECT_FALSE(PromptString("Label: ", 10, text));
  EXPECT_EQ(h_.Row(PromptRow()), std::string(80, ' '));
}

// A 35-character label and 45 characters fill the prompt row to column 80:
// the last character stays on the row and the status row below is left
// alone, also by a backspace.
TEST_F(ScreenTest, PromptInputNeverWrapsOntoTheStatusRow) {
  PutText(StatusRow(), 1, "STATUS", RoleAttr(kRoleStatus));
  std::string text;
  h_.PushKeys(std::string(45, 'a'));
  // Queued between the keys, the first dump shows the row with all 45 characters and the second
  // shows it after the Backspace.
  h_.PushDump();
  h_.PushKey(pc::key::kBackspace);
  h_.PushDump();
  h_.PushKey(pc::key::kEnter);
  std::string label = "Enter name of file to save config: ";
  ASSERT_EQ(label.size(), 35u);
  EXPECT_TRUE(PromptString(label, 45, text));
  ASSERT_EQ(h_.Dumps().size(), 2u);
  auto row = [&](int dump, int r) {
    std::string d = h_.Dumps()[dump];
    size_t at = 0;
    // Rows in a dump end with a newline, so row r starts after r - 1 of them; row 1 skips the loop
    // and starts at 0.
    for (int i = 1; i < r; ++i) at = d.find('\n', at) + 1;
    return d.substr(at, d.find('\n', at) - at);
  };
  EXPECT_EQ(row(0, PromptRow()), label + std::string(45, 'a'));
  EXPECT_EQ(row(0, StatusRow()).substr(0, 6), "STATUS");
  // The blank is in column 80: with wrapping off the cursor never left the row, so the Backspace
  // erased the last character there.
  EXPECT_EQ(row(1, PromptRow()), label + std::string(44, 'a') + " ");
  EXPECT_EQ(row(1, StatusRow()).substr(0, 6), "STATUS");
  EXPECT_EQ(text, std::string(44, 'a'));
}

TEST_F(ScreenTest, YesNoQuestionTable) {
  struct Case {
    pc::KeyWord key;
    char def;
    bool yes;
  };
  using namespace pc::key;
  // The rows separate the default from the answer: Enter takes the default in either case of
  // letter, while Esc, x and F1 mean No although Y is the default.
  const Case cases[] = {{kEnter, 'Y', true},  {kEsc, 'Y', false},
                        {pc::KeyForChar('y'), 'N', true}, {pc::KeyForChar('x'), 'Y', false},
                        {kEnter, 'n', false}, {kF1, 'Y', false}};
  for (const Case& c : cases) {
    h_.PushKey(c.key);
    EXPECT_EQ(AskYesNoDefault("Sure? ", c.def), c.yes) << pc::KeyName(c.key) << " " << c.def;
  }
  // The question has to be caught while it waits for its key, because the prompt row is cleared
  // before the function returns.
  h_.PushDump();
  h_.PushKey(kEnter);
  AskYesNoDefault("Hangup Modem? ", 'y');
  std::string d = h_.Dumps()[0];
  EXPECT_NE(d.find("Hangup Modem? [Y]"), std::string::npos);
}

TEST_F(ScreenTest, MessagesBeepAndWaitAsAsked) {
  h_.PushKey(pc::KeyForChar('k'));
  EXPECT_EQ(PromptMessage("Hello", true, true), pc::KeyForChar('k'));
  // 80 - 5 leaves 75 blanks, and the odd one goes to the left. The text is still there after the
  // key, as PromptMessage does not clear the row.
  EXPECT_EQ(h_.Row(PromptRow()), std::string(38, ' ') + "Hello" + std::string(37, ' '));
  ASSERT_EQ(h_.Beeps().size(), 1u);
  EXPECT_EQ(h_.Beeps()[0].hz, 220);
  EXPECT_EQ(h_.Beeps()[0].ms, 500u);
  uint64_t t0 = h_.VirtualMs();
  FlashMessage("Gone", 1500);
  // Measured on the virtual clock, which the delay alone moves here.
  EXPECT_EQ(h_.VirtualMs() - t0, 1500u);
  EXPECT_EQ(h_.Row(PromptRow()), std::string(80, ' '));
  AlarmBeep();
  EXPECT_EQ(h_.Beeps().back().hz, 440);
  EXPECT_EQ(h_.Beeps().back().ms, 800u);
}

}  // namespace
}  // namespace terminal
