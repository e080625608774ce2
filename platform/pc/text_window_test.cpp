#include "platform/pc/text_window.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

class TextWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheScreen().Fill(Rect{}, Cell{0, 0});
    SetTextAttr(0x1E);
    SetTextWindow(Rect{3, 5, 5, 8});  // rows 3..5, columns 5..8
    ClrScr();
  }
  void TearDown() override {
    SetTextWrap(true);
    SetTextWindow(Rect{});
    SetTextAttr(0x07);
  }
  static std::string Inside(int row) { return TheScreen().RowText(row).substr(4, 4); }
};

TEST_F(TextWindowTest, WrapsAtTheRightEdgeAndScrollsAtTheBottom) {
  EXPECT_EQ(TheScreen().RowText(3).substr(3, 6), std::string("\0    \0", 6));
  WriteText("abcdef");  // wraps after "abcd"
  WriteLine("g");
  WriteText("hi");
  EXPECT_EQ(Inside(3), "abcd");
  EXPECT_EQ(Inside(4), "efg ");
  EXPECT_EQ(Inside(5), "hi  ");
  WriteLine();  // below the bottom line: the window scrolls up
  EXPECT_EQ(Inside(3), "efg ");
  EXPECT_EQ(Inside(5), "    ");
  WriteText("jklm");  // so does the bottom line's last cell
  EXPECT_EQ(Inside(3), "hi  ");
  EXPECT_EQ(Inside(4), "jklm");
  EXPECT_EQ(Inside(5), "    ");
  EXPECT_EQ(TheScreen().CursorRow(), 5);
  EXPECT_EQ(TheScreen().CursorCol(), 5);
  EXPECT_EQ(TheScreen().Get(5, 5).attr, 0x1E);  // the new line is blank in the text attribute
  EXPECT_EQ(TheScreen().Get(2, 5).ch, 0);       // nothing outside the window moved
  EXPECT_EQ(TheScreen().Get(4, 9).ch, 0);
}

TEST_F(TextWindowTest, ReturnBackspaceAndGotoStayInsideTheWindow) {
  WriteText("ab\b\bx\ry");
  EXPECT_EQ(Inside(3), "yb  ");
  GotoXY(3, 2);
  WriteText("z");
  EXPECT_EQ(Inside(4), "  z ");
  GotoXY(5, 1);  // outside: ignored
  WriteText("w");
  EXPECT_EQ(Inside(4), "  zw");
  ClrScr();
  EXPECT_EQ(Inside(4), "    ");
  EXPECT_EQ(TheScreen().CursorRow(), 3);
}

// Without wrapping a line stays on its row: what follows the last column is
// dropped, a backspace comes back to that column, a CR starts the row again.
TEST_F(TextWindowTest, WithoutWrapTheLastColumnHoldsTheLine) {
  SetTextWrap(false);
  WriteText("abcdef");
  EXPECT_EQ(Inside(3), "abcd");
  EXPECT_EQ(Inside(4), "    ");
  EXPECT_EQ(TheScreen().CursorCol(), 8);
  WriteText("\bx");
  EXPECT_EQ(Inside(3), "abcx");
  WriteText("\b\b y");
  EXPECT_EQ(Inside(3), "ab y");
  WriteText("\rz");
  EXPECT_EQ(Inside(3), "zb y");
}

}  // namespace
}  // namespace pc
