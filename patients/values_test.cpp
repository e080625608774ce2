// The shared value types against figures no code here made: the 6-byte real
// vectors worked out by hand from the format, an exact check of the nearest
// significand for random amounts, and day numbers of a calendar library.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "patients/amount.h"
#include "patients/day_number.h"
#include "patients/six_byte_real.h"
#include "platform/pc/headless.h"

namespace patients {
namespace {

std::string Hex(const SixByteReal& r) {
  std::string out;
  char buf[4];
  for (uint8_t b : r.bytes) {
    std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", b);
    out += buf;
  }
  return out;
}

TEST(SixByteRealTest, VectorsEncodeAndDecodeExactly) {
  struct Case {
    Cents cents;
    const char* bytes;
    double value;  // exact where the amount is, else the decoded binary value
  };
  const Case cases[] = {
      {0, "00 00 00 00 00 00", 0.0},
      {100, "81 00 00 00 00 00", 1.0},
      {50, "80 00 00 00 00 00", 0.5},
      {-100, "81 00 00 00 00 80", -1.0},
      {1250, "84 00 00 00 00 48", 12.5},
      {4500, "86 00 00 00 00 34", 45.0},
      {6500, "87 00 00 00 00 02", 65.0},
      {10000, "87 00 00 00 00 48", 100.0},
      {-325, "82 00 00 00 00 D0", -3.25},
      // Not exact in binary: the nearest 40-bit significand.
      {1, "7A 71 3D 0A D7 23", 0x1.47ae147ae2p-7},
      {-1, "7A 71 3D 0A D7 A3", -0x1.47ae147ae2p-7},
      {9999999, "91 52 B8 FE 4F 43", 0x1.869ffd70a4p+16},
      {12345, "87 66 66 66 E6 76", 0x1.edccccccccp+6},
      // The largest amounts of the practice, both signs.
      {9999999999, "9B AE FF 1F BC 3E", 0x1.7d783fff5cp+26},
      {-9999999999, "9B AE FF 1F BC BE", -0x1.7d783fff5cp+26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cents);
    const SixByteReal r = SixByteReal::FromCents(c.cents);
    EXPECT_EQ(Hex(r), c.bytes);
    EXPECT_EQ(r.ToDouble(), c.value);
    EXPECT_EQ(r.ToCents(), c.cents);
  }
}

TEST(SixByteRealTest, ZeroIsTheExponentAloneAndComparesAsNumber) {
  SixByteReal junk_zero;
  junk_zero.bytes = {0x00, 0x12, 0x34, 0x56, 0x78, 0x9A};  // sign bit set too
  EXPECT_TRUE(junk_zero.IsZero());
  EXPECT_FALSE(junk_zero.IsNegative());
  EXPECT_EQ(junk_zero.ToDouble(), 0.0);
  EXPECT_EQ(junk_zero.ToCents(), 0);
  EXPECT_TRUE(SameNumber(junk_zero, SixByteReal{}));
  EXPECT_FALSE(SameNumber(SixByteReal::FromCents(1), SixByteReal::FromCents(-1)));
}

TEST(SixByteRealTest, ExtremesOfTheFormatSaturateOrVanish) {
  SixByteReal huge;  // 2^126
  huge.bytes = {0xFF, 0, 0, 0, 0, 0};
  EXPECT_EQ(huge.ToCents(), INT64_MAX);
  huge.bytes[5] = 0x80;
  EXPECT_EQ(huge.ToCents(), -INT64_MAX);
  EXPECT_EQ(huge.ToDouble(), -0x1p126);
  SixByteReal tiny;  // 2^-128
  tiny.bytes = {0x01, 0, 0, 0, 0, 0};
  EXPECT_EQ(tiny.ToCents(), 0);
  EXPECT_EQ(tiny.ToDouble(), 0x1p-128);
  const SixByteReal most_negative = SixByteReal::FromCents(INT64_MIN);
  EXPECT_EQ(Hex(most_negative), "B9 71 3D 0A D7 A3");  // -2^63 / 100, nearest
  EXPECT_EQ(most_negative.ToCents(), -INT64_MAX);
}

// The exact distance of the encoded value from cents / 100 must be at most
// half a unit of the significand's last place (and the encoding canonical).
TEST(SixByteRealTest, RandomCentsAreNearestAndRoundTrip) {
  std::mt19937_64 random(20260101);
  std::uniform_int_distribution<Cents> amount(-9'999'999'999, 9'999'999'999);
  for (int i = 0; i < 200000; ++i) {
    const Cents cents = i < 2 ? (i == 0 ? 9'999'999'999 : -9'999'999'999) : amount(random);
    const SixByteReal r = SixByteReal::FromCents(cents);
    ASSERT_EQ(r.ToCents(), cents) << Hex(r);
    if (cents == 0) continue;
    // Decoded independently: significand m with hidden bit, lowest bit 2^p.
    uint64_t m = 0;
    for (int b = 5; b >= 1; --b) m = (m << 8) | r.bytes[b];
    m = (m & ((uint64_t{1} << 39) - 1)) | (uint64_t{1} << 39);
    const int p = r.bytes[0] - 129 - 39;
    ASSERT_LT(p, 0);
    // |m x 2^p - c/100| <= 2^(p-1)  <=>  |100 m - c 2^-p| <= 50 (in units of 2^p).
    const __int128 scaled = static_cast<__int128>(cents < 0 ? -cents : cents) << -p;
    const __int128 diff = static_cast<__int128>(m) * 100 - scaled;
    ASSERT_LE(diff < 0 ? -diff : diff, 50) << cents;
    ASSERT_EQ(r.IsNegative(), cents < 0);
  }
}

TEST(AmountTest, TypedTexts) {
  struct Case {
    const char* text;
    std::optional<Cents> cents;
  };
  const Case cases[] = {
      {"12.5", 1250},
      {"12.50", 1250},
      {"  45", 4500},
      {"0", 0},
      {" 0.00", 0},
      {"-3.25", -325},
      {"+7", 700},
      {"12.345", 1235},
      {"12.344", 1234},
      {"-0.005", -1},
      {"0.999", 100},
      {"12.3456789", 1235},
      {"999999999.99", kMaxAmountCents},
      {"1000000000", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"abc", std::nullopt},
      {"12abc", std::nullopt},
      {"12 ", std::nullopt},
      {"1 2", std::nullopt},
      {"1e3", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"0x10", std::nullopt},
      {".5", std::nullopt},
      {"5.", std::nullopt},
      {"--5", std::nullopt},
      {"-", std::nullopt},
      {"1.2.3", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseAmount(c.text), c.cents);
    EXPECT_EQ(ChargeFromText(c.text), c.cents.value_or(0));
  }
}

TEST(AmountTest, TextsWithTwoDecimals) {
  EXPECT_EQ(AmountText(0, 5), " 0.00");
  EXPECT_EQ(AmountText(4500, 5), "45.00");
  EXPECT_EQ(AmountText(1250, 5), "12.50");
  EXPECT_EQ(AmountText(-4500, 5), "-45.00");
  EXPECT_EQ(AmountText(-5, 5), "-0.05");
  EXPECT_EQ(AmountText(12345678, 5), "123456.78");
  EXPECT_EQ(AmountText(INT64_MIN, 0), "-92233720368547758.08");
}

TEST(DayNumberTest, CalendarDays) {
  // Figures from a calendar library's date difference to 1600-01-01.
  EXPECT_EQ(DayNumberOf(1600, 1, 1), 0);
  EXPECT_EQ(DayNumberOf(1600, 3, 1), 60);  // 1600 is a leap year
  EXPECT_EQ(DayNumberOf(1900, 3, 1), 109632);
  EXPECT_EQ(DayNumberOf(1991, 1, 5), 142814);
  EXPECT_EQ(DayNumberOf(1991, 12, 31), 143174);
  EXPECT_EQ(DayNumberOf(1996, 1, 2), 144637);
  EXPECT_EQ(DayNumberOf(2000, 2, 29), 146156);
  EXPECT_EQ(DayNumberOf(2025, 1, 5), 155233);
  for (auto [y, m, d] : {std::tuple{1900, 2, 29},
                         {1991, 2, 29},
                         {1991, 4, 31},
                         {1991, 13, 1},
                         {1991, 0, 1},
                         {1991, 1, 0},
                         {1599, 12, 31},
                         {10000, 1, 1}})
    EXPECT_EQ(DayNumberOf(y, m, d), kNoDay) << y << "-" << m << "-" << d;
}

TEST(DayNumberTest, DayNumbersBackToDates) {
  // Every day from 1600 to 9999 comes back as the date it was made from.
  int year = 1600, month = 1, day = 1;
  for (DayNumber n = 0; n <= DayNumberOf(9999, 12, 31); ++n) {
    int y = 0, m = 0, d = 0;
    ASSERT_TRUE(DateOfDayNumber(n, y, m, d)) << n;
    ASSERT_EQ(DayNumberOf(y, m, d), n);
    ASSERT_TRUE(y > year || (y == year && (m > month || (m == month && d >= day)))) << n;
    year = y, month = m, day = d;
  }
  int y = 0, m = 0, d = 0;
  EXPECT_FALSE(DateOfDayNumber(kNoDay, y, m, d));
  EXPECT_FALSE(DateOfDayNumber(DayNumberOf(9999, 12, 31) + 1, y, m, d));
  EXPECT_EQ(DayNumberText(DayNumberOf(1991, 1, 5)), "01/05/91");
  EXPECT_EQ(DayNumberText(DayNumberOf(2026, 12, 26)), "12/26/26");
  EXPECT_EQ(DayNumberText(kNoDay), "  /  /  ");
}

TEST(DayNumberTest, TwoDigitYearWindowBothSidesOfEachBoundary) {
  struct Case {
    int yy, current, year;
  };
  const Case cases[] = {
      // Current year 2026: the window is 1947..2046.
      {46, 2026, 2046},
      {47, 2026, 1947},
      {26, 2026, 2026},
      {0, 2026, 2000},
      {99, 2026, 1999},
      // Current year 1996 (the test machine's clock): 1917..2016.
      {16, 1996, 2016},
      {17, 1996, 1917},
      {91, 1996, 1991},
      {0, 1996, 2000},
      // A window that starts on a century: current year 2079 gives 2000..2099.
      {0, 2079, 2000},
      {99, 2079, 2099},
      {0, 2080, 2100},
      {99, 2078, 1999},
      {98, 2078, 2098},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FullYear(c.yy, c.current), c.year) << c.yy << " in " << c.current;
}

TEST(DayNumberTest, DatesFromThePicture) {
  pc::Headless machine;  // its clock stands in 1996: the window is 1917..2016
  struct Case {
    const char* text;
    DayNumber day;
  };
  const Case cases[] = {
      {"01/05/91", 142814},
      {"12/31/91", 143174},
      {" 1/ 5/91", 142814},
      {"01-05-91", 142814},
      {"01/02/96", 144637},
      {"02/29/00", 146156},
      {"01/01/17", DayNumberOf(1917, 1, 1)},
      {"12/31/16", DayNumberOf(2016, 12, 31)},
      {"00/00/00", kNoDay},
      {"  /  /  ", kNoDay},
      {"02/30/91", kNoDay},
      {"13/01/91", kNoDay},
      {"1a/05/91", kNoDay},
      {"01/05/9 ", kNoDay},
      {"01/05/9", kNoDay},
      {"", kNoDay},
  };
  for (const Case& c : cases) EXPECT_EQ(DateFromPicture(kDatePicture, c.text), c.day) << c.text;
  EXPECT_EQ(DateFromPicture("dd.mm.yyyy", "05.01.1991"), 142814);
}

TEST(DayNumberTest, FilledPictures) {
  EXPECT_EQ(FillDatePicture(kDatePicture, 1, 5, 91), "01/05/91");
  EXPECT_EQ(FillDatePicture(kDatePicture, 12, 31, 1991), "12/31/91");
  EXPECT_EQ(FillDatePicture(kDatePicture, 0, 0, 0), "00/00/00");
  EXPECT_EQ(FillDatePicture(kDatePicture, 99, 123, 5), "99/23/05");
}

}  // namespace
}  // namespace patients
