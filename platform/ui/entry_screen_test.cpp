#include "platform/ui/entry_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc/keyboard.h"
#include "platform/ui/commands.h"
#include "platform/ui/test_machine.h"

namespace ui {
namespace {

using pc::Cell;

TEST(PictureAccepts, LettersUpperCasedAndFourMarks) {
  struct Case {
    uint8_t typed;
    int stored;  // -1: refused
  };
  for (Case c :
       {Case{'a', 'A'},   Case{'z', 'Z'},   Case{'Q', 'Q'},   Case{' ', ' '},   Case{',', ','},
        Case{'-', '-'},   Case{'.', '.'},   Case{0x81, 0x9A}, Case{0x80, 0x80}, Case{0x9A, 0x9A},
        Case{0xA4, 0xA5}, Case{0xA7, 0xA7}, Case{'0', -1},    Case{'\\', -1},   Case{'/', -1},
        Case{'_', -1},    Case{0x9B, -1},   Case{0xA8, -1},   Case{0x7F, -1},   Case{0x00, -1}}) {
    std::optional<uint8_t> got = PictureAccepts('A', c.typed);
    EXPECT_EQ(got ? int{*got} : -1, c.stored) << int{c.typed};
  }
  EXPECT_FALSE(PictureAccepts('9', '1'));  // only 'A' is a picture character
}

class EntryScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PaintBackground();
    screen_.AddHeader(" Top ", EntryScreen::Edge::kTop, {0x4E, 0x70});
    screen_.AddHeader(" End ", EntryScreen::Edge::kBottom, {0x4E, 0x71});
    screen_.SetErrorHook([this] { ++bells_; });
    screen_.FieldOptionsOn(kFieldRequired | kFieldNumLock);
    EXPECT_EQ(screen_.AddStringField("One: ", 1, 2, "A", 1, 8, &one_), 0);
    screen_.FieldOptionsOn(kFieldClearFirst);
    EXPECT_EQ(screen_.AddStringField("Two: ", 3, 2, "AAAA", 3, 8, &two_), 0);
  }
  int Run() { return screen_.Process(); }
  static std::string Row(int row) { return pc::TheScreen().RowText(row); }

  TestMachine machine_;
  std::string one_ = "C", two_ = "ZEB";
  EntryScreen screen_{Area(21, 11, 40, 13), TestColours(), kWindowFramed | kWindowClear};
  int bells_ = 0;
};

TEST_F(EntryScreenTest, DrawsHeadersPromptsAndFieldsInTheirColours) {
  machine_.PushKey(pc::key::kEsc);
  EXPECT_EQ(Run(), kCmdQuit);
  pc::Screen& s = pc::TheScreen();
  // The frame spans columns 20..41: " Top " is centred on its 22 cells.
  EXPECT_EQ(Row(10).substr(27, 5), " Top ");
  EXPECT_EQ(s.Get(10, 29).attr, 0x4E);
  EXPECT_EQ(Row(14).substr(27, 5), " End ");
  EXPECT_EQ(Row(11).substr(21, 7), "One:  C");
  EXPECT_EQ(s.Get(11, 22).attr, 0x27);  // prompt slot 23
  EXPECT_EQ(s.Get(11, 28).attr, 0x23);  // field slot 19, after the edit ends
  EXPECT_EQ(Row(13).substr(21, 10), "Two:  ZEB ");
  EXPECT_EQ(s.Get(13, 31).attr, 0x23);  // the field is its whole width
  EXPECT_EQ(s.Get(13, 32).attr, 0x1B);  // the window text beyond it
  EXPECT_TRUE(screen_.IsDrawn());
  screen_.Erase();
  EXPECT_EQ(s.Get(10, 29), BackgroundCell(10, 29));
}

// Esc keeps what was typed into the fields already left and drops the edit
// of the field it was typed in.
TEST_F(EntryScreenTest, EscKeepsLeftFieldsAndDropsTheCurrentEdit) {
  machine_.PushKeys("d\rX");
  machine_.PushKey(pc::key::kEsc);
  EXPECT_EQ(Run(), kCmdQuit);
  EXPECT_EQ(one_, "D");
  EXPECT_EQ(two_, "ZEB");
  EXPECT_EQ(bells_, 0);
}

TEST_F(EntryScreenTest, TypingAndEditingKeys) {
  struct Case {
    const char* name;
    std::vector<pc::KeyWord> keys;  // in the second field
    std::string two;
    int bells;
  };
  using namespace pc::key;
  const auto k = [](char c) { return pc::KeyForChar(static_cast<uint8_t>(c)); };
  const Case cases[] = {
      {"a first character replaces the text", {k('d'), k('a')}, "DA", 0},
      {"after a cursor key it overtypes", {kEnd, kLeft, k('x')}, "ZEX", 0},
      {"insert mode inserts", {kRight, kIns, k('y')}, "ZYEB", 0},
      {"a full field refuses an insert", {kIns, kRight, k('a'), k('b')}, "ZAEB", 1},
      {"the picture refuses a digit and a backslash", {k('1'), k('\\'), k('q')}, "Q", 2},
      {"nothing past the width", {k('a'), k('b'), k('c'), k('d'), k('e')}, "ABCD", 1},
      {"backspace and del", {kEnd, kBackspace, kHome, kDel}, "E", 0},
      {"an emptied required field cannot be left", {kDel, kDel, kDel, kUp, k('n')}, "N", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    one_ = "C";
    two_ = "ZEB";
    bells_ = 0;
    machine_.PushKey(kTab);
    for (pc::KeyWord key : c.keys) machine_.PushKey(key);
    machine_.PushKey(kCtrlEnter);
    EXPECT_EQ(Run(), kCmdSelect);
    EXPECT_EQ(two_, c.two);
    EXPECT_EQ(one_, "C");
    EXPECT_EQ(bells_, c.bells);
  }
}

TEST_F(EntryScreenTest, MovingBetweenFieldsWithAndWithoutWrap) {
  using namespace pc::key;
  struct Case {
    bool wrap;
    pc::KeyWord move;
    const char* one;
    const char* two;
  };
  // A move lands on a field and the typed "q" shows which one.
  for (Case c : {Case{false, kTab, "C", "Q"}, Case{false, kUp, "Q", "ZEB"},
                 Case{true, kUp, "C", "Q"}, Case{true, kShiftTab, "C", "Q"},
                 Case{false, kCtrlPgDn, "C", "Q"}, Case{false, kDown, "C", "Q"}}) {
    one_ = "C";
    two_ = "ZEB";
    screen_.SetWrap(c.wrap);
    machine_.PushKey(c.move);
    machine_.PushKeys("q");
    machine_.PushKey(kCtrlEnter);
    EXPECT_EQ(Run(), kCmdSelect);
    EXPECT_EQ(one_, c.one) << c.wrap << " " << c.move;
    EXPECT_EQ(two_, c.two) << c.wrap << " " << c.move;
  }
}

TEST_F(EntryScreenTest, AcceptIsRefusedWhileARequiredFieldIsEmpty) {
  using namespace pc::key;
  int helps = 0;
  screen_.SetHelpHook([&] { ++helps; });
  machine_.PushKey(kTab);
  machine_.PushKey(kHome);
  for (int i = 0; i < 3; ++i) machine_.PushKey(kDel);
  machine_.PushKey(kCtrlEnter);  // refused: the field being edited is empty
  machine_.PushKey(kF1);
  machine_.PushKeys("x");
  machine_.PushKey(kCtrlK);
  machine_.PushKeys("d");  // Ctrl-K D is Ctrl-K Ctrl-D
  EXPECT_EQ(Run(), kCmdSelect);
  EXPECT_EQ(two_, "X");
  EXPECT_EQ(bells_, 1);
  EXPECT_EQ(helps, 1);
}

TEST_F(EntryScreenTest, NumLockIsOnWhileAFieldIsEditedThenAsBefore) {
  pc::SetShiftFlags(0);
  uint8_t while_editing = 0;
  screen_.SetPreEditHook([&] { while_editing = pc::ShiftFlags(); });
  machine_.PushKey(pc::key::kEsc);
  Run();
  EXPECT_EQ(while_editing & 0x20, 0x20);
  EXPECT_EQ(pc::ShiftFlags() & 0x20, 0);
}

TEST(EntryScreenErrors, AFieldOutsideTheWindowIsAnError) {
  TestMachine machine;
  std::string v;
  EntryScreen s(Area(21, 11, 40, 13), TestColours(), kWindowFramed);
  EXPECT_EQ(s.AddStringField("P: ", 1, 1, "AAAA", 1, 18, &v), kErrorBadField);
  EXPECT_EQ(s.AddStringField("P: ", 1, 1, "A", 1, 5, &v), kErrorBadField);  // errors stay
  EXPECT_EQ(s.Process(), kCmdError);
  EXPECT_FALSE(s.IsDrawn());
  EntryScreen off(Area(70, 11, 80, 13), TestColours(), kWindowFramed);
  EXPECT_EQ(off.Error(), kErrorBadCoordinates);
}

}  // namespace
}  // namespace ui
