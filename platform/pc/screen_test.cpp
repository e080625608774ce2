#include "platform/pc/screen.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(Screen, WritesAreClippedAndTheLastCellIsWritable) {
  Screen s;
  s.Write(25, 78, "ABCD", 0x1E);
  EXPECT_EQ(s.Get(25, 80), (Cell{'C', 0x1E}));
  EXPECT_EQ(s.RowText(25).substr(77), "ABC");
  s.Write(26, 1, "X", 0x07);  // off screen: nothing happens
  EXPECT_EQ(s.RowText(1), std::string(80, ' '));
  const Cell cells[] = {{'p', 0x17}, {'q', 0x17}, {'r', 0x17}};
  s.PutCells(3, 79, cells, 3);
  s.PutCells(4, -1, cells, 3);
  EXPECT_EQ(s.RowText(3).substr(78), "pq");
  EXPECT_EQ(s.RowText(4).substr(0, 2), "r ");
  EXPECT_EQ(s.Get(4, 1), (Cell{'r', 0x17}));
  s.Write(5, -1, "xyz", 0x1E);
  EXPECT_EQ(s.RowText(5).substr(0, 2), "z ");
  // Cells written in place, cut at the right edge; none off the screen.
  std::span<Cell> row = s.RowCells(6, 78, 10);
  ASSERT_EQ(row.size(), 3u);
  row[2] = Cell{'e', 0x70};
  EXPECT_EQ(s.Get(6, 80), (Cell{'e', 0x70}));
  EXPECT_TRUE(s.RowCells(26, 1, 3).empty());
  EXPECT_TRUE(s.RowCells(6, 0, 3).empty());
  EXPECT_TRUE(s.RowCells(6, 81, 3).empty());
}

TEST(Screen, SaveRestoreAndScroll) {
  Screen s;
  Rect r{2, 2, 4, 5};
  s.Write(2, 2, "abcd", 0x07);
  s.Write(3, 2, "efgh", 0x07);
  auto saved = s.Save(r);
  s.ScrollUp(r, 1, 0x70);
  EXPECT_EQ(s.RowText(2).substr(1, 4), "efgh");
  EXPECT_EQ(s.Get(4, 2), (Cell{' ', 0x70}));
  s.Restore(r, saved);
  EXPECT_EQ(s.RowText(2).substr(1, 4), "abcd");
  s.ScrollDown(r, 5, 0x07);
  EXPECT_EQ(s.RowText(3).substr(1, 4), "    ");
}

}  // namespace
}  // namespace pc
