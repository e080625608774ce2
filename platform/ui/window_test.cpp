#include "platform/ui/window.h"

#include <gtest/gtest.h>

#include "platform/ui/test_machine.h"

namespace ui {
namespace {

using pc::Cell;
using pc::Rect;

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { PaintBackground(); }
  pc::Screen& screen = pc::TheScreen();
  TestMachine machine;
};

TEST_F(WindowTest, FrameCharactersAtCornersAndEdges) {
  struct Case {
    FrameChars chars;
    uint8_t tl, tr, bl, br, h, v;
  };
  for (Case c : {Case{kDefaultFrame, 0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
                 Case{kDoubleFrame, 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA}}) {
    PaintBackground();
    Window w(Area(30, 10, 55, 12), TestColours(), kWindowFramed);
    w.SetFrameChars(c.chars);
    w.Draw();
    const uint8_t frame = 0x1C;  // slot 3 of the test colours
    EXPECT_EQ(screen.Get(9, 29), (Cell{c.tl, frame}));
    EXPECT_EQ(screen.Get(9, 56), (Cell{c.tr, frame}));
    EXPECT_EQ(screen.Get(13, 29), (Cell{c.bl, frame}));
    EXPECT_EQ(screen.Get(13, 56), (Cell{c.br, frame}));
    for (int col : {30, 42, 55}) {
      EXPECT_EQ(screen.Get(9, col), (Cell{c.h, frame}));
      EXPECT_EQ(screen.Get(13, col), (Cell{c.h, frame}));
    }
    for (int row : {10, 11, 12}) {
      EXPECT_EQ(screen.Get(row, 29), (Cell{c.v, frame}));
      EXPECT_EQ(screen.Get(row, 56), (Cell{c.v, frame}));
    }
    // Outside the frame nothing changed.
    EXPECT_EQ(screen.Get(8, 29), BackgroundCell(8, 29));
    EXPECT_EQ(screen.Get(14, 57), BackgroundCell(14, 57));
  }
}

TEST_F(WindowTest, ShadowDarkensTwoColumnsRightAndOneRowBelowKeepingCharacters) {
  // Frame (10,5)-(20,8): the shadow is columns 21-22 of rows 6-9 and row 9
  // from column 12.
  Window w(Area(11, 6, 19, 7), TestColours(), kWindowFramed | kWindowShadow);
  w.Draw();
  struct Case {
    int row, col;
    bool shadowed;
  };
  for (Case c : {Case{5, 21, false}, Case{6, 21, true}, Case{6, 22, true}, Case{8, 22, true},
                 Case{9, 22, true}, Case{9, 12, true}, Case{9, 20, true}, Case{9, 10, false},
                 Case{9, 11, false}, Case{6, 23, false}, Case{10, 12, false}}) {
    Cell expected = BackgroundCell(c.row, c.col);
    if (c.shadowed) expected.attr = 0x08;  // slot 5 of the test colours
    EXPECT_EQ(screen.Get(c.row, c.col), expected) << c.row << "," << c.col;
  }
}

TEST_F(WindowTest, EraseInReverseOrderRestoresEveryCellAndTheCursor) {
  screen.SetCursor(7, 33);
  const auto before = screen.Save(Rect{});
  // Overlapping windows, one at the bottom right so that its shadow falls off the screen.
  Window a(Area(5, 4, 40, 15), TestColours(), kWindowFramed | kWindowShadow | kWindowClear);
  Window b(Area(30, 10, 79, 24), TestColours(), kWindowFramed | kWindowShadow);
  Window c(Area(1, 25, 80, 25), TestColours(), kWindowClear);
  a.Draw();
  a.WriteAt(1, 1, "inside a");
  b.Draw();
  b.Clear();
  c.Draw();
  c.Erase();
  b.Erase();
  a.Erase();
  EXPECT_EQ(screen.Save(Rect{}), before);
  EXPECT_EQ(screen.CursorRow(), 7);
  EXPECT_EQ(screen.CursorCol(), 33);
}

TEST_F(WindowTest, RedrawingADrawnWindowKeepsWhatItSaved) {
  const auto before = screen.Save(Rect{});
  Window w(Area(10, 10, 20, 12), TestColours(), kWindowFramed | kWindowShadow);
  w.Draw();
  w.Draw();
  w.Erase();
  w.Erase();  // a second erase does nothing
  EXPECT_EQ(screen.Save(Rect{}), before);
}

TEST_F(WindowTest, ClearOptionBlanksTheAreaOtherwiseItShowsWhatLiesBeneath) {
  Window plain(Area(10, 10, 20, 12), TestColours(), kWindowFramed);
  plain.Draw();
  EXPECT_EQ(screen.Get(11, 15), BackgroundCell(11, 15));
  plain.Erase();
  Window cleared(Area(10, 10, 20, 12), TestColours(), kWindowFramed | kWindowClear);
  cleared.SetTextColours({0x04, 0x07});
  cleared.Draw();
  EXPECT_EQ(screen.Get(11, 15), (Cell{' ', 0x04}));
  EXPECT_EQ(screen.Get(9, 9).attr, 0x1C);  // the frame keeps its own colour
}

// Records the screen each time a delay shows it, and the length of each delay.
class StageRecorder : public pc::Headless {
 public:
  void Present() override { shown.push_back(pc::TheScreen().Save(pc::Rect{})); }
  void Sleep(int ms) override {
    sleeps.push_back(ms);
    Headless::Sleep(ms);
  }
  std::vector<std::vector<Cell>> shown;
  std::vector<int> sleeps;
};

// Cells of `screen` that differ from the background.
int Changed(const std::vector<Cell>& screen) {
  int n = 0;
  for (int i = 0; i < pc::kScreenRows * pc::kScreenCols; ++i)
    n += screen[i] != BackgroundCell(i / pc::kScreenCols + 1, i % pc::kScreenCols + 1);
  return n;
}

TEST(ExplodingWindow, GrowsInStagesTenMillisecondsApartAndShrinksBack) {
  StageRecorder machine;
  PaintBackground();
  pc::Screen& screen = pc::TheScreen();
  const auto before = screen.Save(Rect{});
  const uint32_t options = kWindowFramed | kWindowShadow | kWindowClear;
  Window plain(Area(20, 5, 60, 15), TestColours(), options);
  plain.Draw();
  const auto drawn = screen.Save(Rect{});
  plain.Erase();
  ASSERT_TRUE(machine.sleeps.empty());

  Window exploding(Area(20, 5, 60, 15), TestColours(), options);
  exploding.SetExplode(true, kDefaultStageMs);
  exploding.Draw();
  EXPECT_EQ(screen.Save(Rect{}), drawn);
  // The frame is 43 columns wide: 21 stages before the window itself.
  ASSERT_EQ(machine.sleeps, std::vector<int>(21, 10));
  for (size_t i = 1; i < machine.shown.size(); ++i)
    EXPECT_LT(Changed(machine.shown[i - 1]), Changed(machine.shown[i])) << "stage " << i;
  EXPECT_LT(Changed(machine.shown.back()), Changed(drawn));

  machine.shown.clear();
  machine.sleeps.clear();
  exploding.Erase();
  EXPECT_EQ(screen.Save(Rect{}), before);
  ASSERT_EQ(machine.sleeps, std::vector<int>(21, 10));
  for (size_t i = 1; i < machine.shown.size(); ++i)
    EXPECT_GT(Changed(machine.shown[i - 1]), Changed(machine.shown[i])) << "stage " << i;
}

TEST_F(WindowTest, WritesAreCutAtTheAreaEdge) {
  Window w(Area(10, 10, 14, 11), TestColours(), kWindowClear);
  w.Draw();
  w.WriteAt(1, 3, "abcdef");
  w.WriteAt(3, 1, "below the area");
  EXPECT_EQ(screen.RowText(10).substr(9, 6),
            std::string("  abc") + static_cast<char>(BackgroundCell(10, 15).ch));
  EXPECT_EQ(screen.Get(12, 10), BackgroundCell(12, 10));
}

TEST_F(WindowTest, WindowsThatDoNotFitTheScreenAreRefused) {
  struct Case {
    Rect area;
    uint32_t options;
    int status;
  };
  for (Case c : {Case{Area(2, 2, 79, 24), kWindowFramed, 0}, Case{Area(1, 25, 80, 25), 0, 0},
                 Case{Area(1, 25, 80, 25), kWindowFramed, kErrorBadCoordinates},
                 Case{Area(1, 1, 81, 1), 0, kErrorBadCoordinates},
                 Case{Area(10, 5, 9, 5), 0, kErrorBadCoordinates}}) {
    Window w(c.area, TestColours(), c.options);
    EXPECT_EQ(w.Status(), c.status) << c.area.left << "," << c.area.top;
  }
  const auto before = screen.Save(Rect{});
  Window bad(Area(0, 0, 5, 5), TestColours(), 0);
  bad.Draw();
  EXPECT_EQ(screen.Save(Rect{}), before);
}

}  // namespace
}  // namespace ui
