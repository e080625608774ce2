/*
 * Pins the exact output of the text routines where a slip would shift a screen column: odd
 * lengths, texts wider than their field, empty input and zero.
 */
#include "terminal/text.h"

#include <gtest/gtest.h>

namespace terminal {
namespace {

TEST(Text, CentrePadAndCut) {
  EXPECT_EQ(CentreText("0123456789", 80), std::string(35, ' ') + "0123456789" + std::string(35, ' '));
  EXPECT_EQ(CentreText("abc", 2), "ab");
  EXPECT_EQ(CentreText("abc", 6), "  abc ");  // 6/2 - 3/2 = 2 in front
  EXPECT_EQ(PadOrCut("abc", 5), "abc  ");
  EXPECT_EQ(PadOrCut("abcdef", 3), "abc");
  EXPECT_EQ(PadLeft("12", 4), "  12");
  EXPECT_EQ(PadLeft("12345", 4), "12345");
}

TEST(Text, NumberFieldsNeverRunOverTheirWidth) {
  EXPECT_EQ(NumberField("16777216", 8), "16777216");
  EXPECT_EQ(NumberField("123456789", 8), "********");
  EXPECT_EQ(NumberField("", 8), "        ");
}

TEST(Text, MinutesAndSeconds) {
  EXPECT_EQ(SecondsToMinSec(0), "0:00");
  EXPECT_EQ(SecondsToMinSec(65), "1:05");
  EXPECT_EQ(SecondsToMinSec(599), "9:59");
  // Minutes grow to two digits without padding, so the text gets one character longer here.
  EXPECT_EQ(SecondsToMinSec(600), "10:00");
}

TEST(Text, NumbersCaseAndWildcards) {
  EXPECT_EQ(NumberOrBlank(0), "");
  EXPECT_EQ(NumberOrBlank(-12), "-12");
  // 81h is a lower-case letter in CP437 too, but only a to z may change. The z after it also ends
  // the hex escape.
  EXPECT_EQ(ToUpperText("ab\x81z9"), "AB\x81Z9");
  EXPECT_TRUE(HasWildcards("*.TXT"));
  EXPECT_TRUE(HasWildcards("A?.TXT"));
  EXPECT_FALSE(HasWildcards("A.TXT"));
}

}  // namespace
}  // namespace terminal
