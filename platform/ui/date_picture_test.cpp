#include "platform/ui/date_picture.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

TEST(DatePicture, Pictures) {
  const pc::DateTime t = pc::MakeDateTime(1992, 12, 21, 15, 45, 12);
  EXPECT_EQ(TodayString("NNN dd, yyyy", t), "DEC 21, 1992");
  EXPECT_EQ(TodayString("WWW", t), "MON");
  EXPECT_EQ(TodayString("nnnnnnnnn", t), "December ");
  EXPECT_EQ(TodayString("Mm/dd/yy", pc::MakeDateTime(1996, 1, 2)), " 1/02/96");
  EXPECT_EQ(NowString("hh:mm:ss te", t), "03:45:12 pm");
  struct Case {
    int hour, minute;
    const char* text;
  } cases[] = {{0, 0, "12:00:00 am"},
               {11, 59, "11:59:00 am"},
               {12, 0, "12:00:00 pm"},
               {12, 30, "12:30:00 pm"},
               {23, 59, "11:59:00 pm"}};
  for (const Case& c : cases)
    EXPECT_EQ(NowString("hh:mm:ss te", pc::MakeDateTime(1996, 1, 2, c.hour, c.minute)), c.text);
  EXPECT_EQ(NowString("Hh:mmt", pc::MakeDateTime(1996, 1, 2, 9, 5)), " 9:05a");
}

}  // namespace
}  // namespace ui
