#include "keyfile/status.h"

#include <gtest/gtest.h>

namespace keyfile {
namespace {

struct ClassCase {
  int16_t code;
  int16_t expected;
};

// Every code the engine raises, and the edges of every range of the class
// table (which is tested in order: 10110 is a lock error although it lies in
// the fatal range).
const ClassCase kClasses[] = {
    {0, 0},      {9899, 99},  {9900, 1},   {9901, 4},   {9902, 4},   {9903, 1},   {9904, 4},
    {9908, 4},   {9910, 4},   {9911, 99},  {9999, 99},  {10000, 4},  {10001, 3},  {10002, 3},
    {10003, 3},  {10004, 3},  {10009, 3},  {10010, 4},  {10011, 4},  {10020, 4},  {10030, 4},
    {10040, 4},  {10050, 4},  {10055, 4},  {10060, 4},  {10070, 4},  {10075, 4},  {10080, 4},
    {10090, 4},  {10100, 4},  {10109, 4},  {10110, 2},  {10111, 4},  {10120, 4},  {10125, 4},
    {10130, 4},  {10135, 4},  {10140, 4},  {10160, 4},  {10165, 4},  {10166, 4},  {10170, 4},
    {10176, 4},  {10178, 4},  {10179, 4},  {10180, 4},  {10190, 4},  {10199, 4},  {10200, 1},
    {10210, 1},  {10220, 1},  {10230, 1},  {10250, 1},  {10255, 1},  {10260, 1},  {10265, 1},
    {10270, 1},  {10280, 1},  {10285, 1},  {10299, 1},  {10300, 4},  {10310, 4},  {10311, 99},
    {10315, 4},  {10320, 4},  {10322, 4},  {10323, 99}, {10330, 2},  {10331, 99}, {10332, 2},
    {10335, 2},  {10340, 4},  {10342, 4},  {10345, 4},  {10355, 2},  {10356, 4},  {10357, 4},
    {10358, 99}, {10359, 2},  {10374, 2},  {10375, 4},  {10379, 4},  {10380, 2},  {10389, 2},
    {10390, 4},  {10391, 99}, {10393, 4},  {10396, 4},  {10397, 2},  {10398, 4},  {10399, 99},
    {10410, 1},  {10411, 4},  {10412, 4},  {10413, 1},  {10414, 99}, {10420, 4},  {10425, 4},
    {10430, 4},  {10431, 99}, {12345, 99}, {-1, 99},
};

TEST(ErrorClassTest, EveryCodeAndRangeEdge) {
  for (const ClassCase& c : kClasses) {
    IsamError = c.code;
    EXPECT_EQ(ErrorClass(), c.expected) << "code " << c.code;
  }
  IsamError = 0;
}

TEST(ErrorClassTest, ResetKeepsTheDosDetails) {
  DosErrorCode = 31;
  DosFunctionNumber = 0x40;
  Fail(10140);
  CriticalErrorFlag = true;
  ResetIsamStatus();
  EXPECT_TRUE(IsamSuccess);
  EXPECT_EQ(IsamError, 0);
  EXPECT_FALSE(CriticalErrorFlag);
  EXPECT_EQ(DosErrorCode, 31);
  EXPECT_EQ(DosFunctionNumber, 0x40);
}

}  // namespace
}  // namespace keyfile
