#include "tools/prnpage/prn_page.h"

#include <gtest/gtest.h>

#include "tools/prnpage/prn_golden.h"

namespace prnpage {
namespace {

using Lines = std::vector<std::string>;

TEST(PrnPageTest, CarriageReturnsLineFeedsAndFormFeedsPlaceTheText) {
  // A field reached by CR and blanks lands on the same line; blanks struck
  // over text leave it; a bare LF keeps the column.
  const Printout out = Render("NAME\r     X\r\nab\ncd\r\n\r\n\fpage two\r\n\f");
  EXPECT_TRUE(out.problems.empty());
  ASSERT_EQ(out.pages.size(), 2u);  // nothing after the last form feed
  EXPECT_EQ(out.pages[0], (Lines{"NAME X", "ab", "  cd"}));
  EXPECT_EQ(out.pages[1], (Lines{"page two"}));
  EXPECT_EQ(Grid(out), "--- page 1 ---\nNAME X\nab\n  cd\n--- page 2 ---\npage two\n");

  // A line end after the form feed begins an empty page.
  EXPECT_EQ(Render("\f\r\n").pages.size(), 2u);
  EXPECT_EQ(Render("").pages.size(), 1u);
}

TEST(PrnPageTest, ReportsOverstrikePastColumn80AndControlBytes) {
  const std::string rule(80, '_');
  const Printout out = Render("AB\rAC\r\n\fx\x1a" + rule + "  \r\nBOLD\rBOLD");
  ASSERT_EQ(out.problems.size(), 5u);
  EXPECT_EQ(out.problems[0], (Problem{Problem::kOverstrike, 1, 1, 2, 'C', 'B'}));
  EXPECT_EQ(out.problems[1], (Problem{Problem::kControlByte, 2, 1, 2, '\x1a', 0}));
  EXPECT_EQ(out.problems[2], (Problem{Problem::kPastColumn80, 2, 1, 81, '_', 0}));
  EXPECT_EQ(out.problems[3].column, 82);
  EXPECT_EQ(out.problems[4].column, 83);
  EXPECT_EQ(Describe(out.problems[0]), "page 1 line 1 column 2: overstrike 'C' over 'B'");
  EXPECT_EQ(Describe(out.problems[1]), "page 2 line 1 column 2: control byte 0x1A");
  EXPECT_EQ(Describe(out.problems[2]), "page 2 line 1 column 81: past column 80 ('_')");
  // The text past the edge stays in the grid, where the report points.
  EXPECT_EQ(out.pages[1][0], "x" + rule);
  EXPECT_EQ(out.pages[1][1], "BOLD");  // the same character twice is no overstrike
}

TEST(PrnPageTest, TheGoldenTextShowsARunPastTheEdgeAsOneProblem) {
  const std::string line(80, '-');
  EXPECT_EQ(GridWithProblems(line + "abc\r\nAB\rAC"),
            "--- page 1 ---\n" + line + "abc\nAC\n--- problems ---\n"
            "page 1 line 1 columns 81-83: past column 80\n"
            "page 1 line 2 column 2: overstrike 'C' over 'B'\n");
}

}  // namespace
}  // namespace prnpage
