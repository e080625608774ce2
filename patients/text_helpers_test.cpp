/*
 * Checks the text helpers and NormalizeDate, mostly with tables of input and expected output, so
 * that a new case is one more row.
 */
#include "patients/text_helpers.h"

#include <gtest/gtest.h>

#include <climits>

#include "patients/date_entry.h"

namespace patients {
namespace {

TEST(TextHelpersTest, UpCaseText) {
  const std::pair<const char*, const char*> cases[] = {
      {"smith", "SMITH"},
      {"Ab1-z{", "AB1-Z{"},
      {"\x84\x94\x81", "\x8E\x99\x9A"},          // the three umlauts
      {"\x82\x87\xA4\x8E", "\x82\x87\xA4\x8E"},  // other accented letters stay
      {"", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(UpCaseText(in), out) << in;
}

TEST(TextHelpersTest, TrimRightAndPadCut) {
  EXPECT_EQ(TrimRight("ab  "), "ab");
  EXPECT_EQ(TrimRight("   "), "");
  EXPECT_EQ(TrimRight(" a b "), " a b");
  const std::tuple<const char*, int, const char*> cases[] = {
      {"abc", 5, "abc  "}, {"abcdef", 3, "abc"}, {"", 2, "  "}, {"abc", 0, ""}, {"abc", 3, "abc"},
  };
  for (auto [in, length, out] : cases) EXPECT_EQ(PadCut(in, length), out) << in << " " << length;
}

TEST(TextHelpersTest, NumberText) {
  // The width is a minimum: 123456 in width 3 keeps its six digits, and INT32_MIN, 11 characters
  // with its sign, gets one blank in width 12.
  const std::tuple<int32_t, int, const char*> cases[] = {
      {42, 5, "   42"}, {-7, 3, " -7"}, {123456, 3, "123456"},
      {0, 0, "0"},      {1, 1, "1"},    {INT32_MIN, 12, " -2147483648"},
  };
  for (auto [n, width, out] : cases) EXPECT_EQ(NumberText(n, width), out) << n;
}

TEST(NormalizeDateTest, TypedDates) {
  // The rows fix the rules: one-digit parts get a leading zero and a four-digit year keeps its
  // last two digits; ranges are not checked, so 13/45 passes; digits without a separator give the
  // blank date; a second separator unlike the first is not accepted, so 12-31/91 keeps only the
  // 12.
  const std::pair<const char*, const char*> cases[] = {
      {"1/5/91", "01/05/91"},   {"12-31-1991", "12/31/91"}, {"3:4:92", "03/04/92"},
      {"1\\5\\91", "01/05/91"}, {" 1/ 5/91", "01/05/91"},   {"01/05/91", "01/05/91"},
      {"00/00/00", "00/00/00"}, {"123191", "  /  /  "},     {"", "  /  /  "},
      {"  /  /  ", "  /  /  "}, {"13/45/2024", "13/45/24"}, {"1/5", "01/00/05"},
      {"12-31/91", "12/00/00"}, {"1-5/91", "01/00/00"},     {"/5/91", "00/00/00"},
      {"123/4/91", "00/00/00"}, {"ab/cd/ef", "00/00/00"},   {"1/5/", "01/05/00"},
  };
  for (auto [typed, normal] : cases) {
    DateEntryText = "09/09/99";  // what an earlier date left must not show
    NormalizeDate();
    DateEntryText = typed;
    NormalizeDate();
    EXPECT_EQ(DateEntryText, normal) << typed;
  }
}

}  // namespace
}  // namespace patients
