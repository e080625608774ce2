#include "platform/pc/ems.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pc {
namespace {

TEST(Ems, AllocationLimits) {
  Ems ems(160);  // 10 pages
  ASSERT_TRUE(ems.Present());
  EXPECT_EQ(ems.PageFrameSegment(), 0xD000);
  uint16_t a = 0, b = 0, c = 0;
  struct Case {
    uint16_t pages;
    uint8_t status;
    uint16_t free_after;
  };
  const Case cases[] = {
      {0, kEmsZeroPages, 10}, {11, kEmsMoreThanTotal, 10}, {6, kEmsOk, 4}, {5, kEmsMoreThanFree, 4},
      {4, kEmsOk, 0},         {1, kEmsMoreThanFree, 0},
  };
  uint16_t handles[6];
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(ems.Allocate(cases[i].pages, handles[i]), cases[i].status) << i;
    EXPECT_EQ(ems.FreePages(), cases[i].free_after) << i;
  }
  a = handles[2];
  b = handles[4];
  EXPECT_NE(a, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(ems.Free(a), kEmsOk);
  EXPECT_EQ(ems.Free(a), kEmsInvalidHandle);
  EXPECT_EQ(ems.Free(0), kEmsInvalidHandle);
  EXPECT_EQ(ems.FreePages(), 6);
  ASSERT_EQ(ems.Allocate(6, c), kEmsOk);
  EXPECT_EQ(c, a);  // the lowest free handle is reused
}

TEST(Ems, HandlesRunOut) {
  Ems ems(32768);
  uint16_t h = 0;
  for (int i = 1; i < Ems::kMaxHandles; ++i) ASSERT_EQ(ems.Allocate(1, h), kEmsOk) << i;
  EXPECT_EQ(h, Ems::kMaxHandles - 1);
  EXPECT_EQ(ems.Allocate(1, h), kEmsNoHandles);
}

TEST(Ems, TheFrameShowsThePagesAndTheMapIsSavedPerHandle) {
  Ems ems(64);
  uint16_t h = 0;
  ASSERT_EQ(ems.Allocate(3, h), kEmsOk);
  EXPECT_TRUE(ems.Frame(0).empty());
  ASSERT_EQ(ems.Map(h, 2, 1), kEmsOk);
  ASSERT_EQ(ems.Frame(1).size(), Ems::kPageBytes);
  EXPECT_EQ(ems.Frame(1)[0], std::byte{0});  // new pages are zero
  std::memset(ems.Frame(1).data(), 0xA5, Ems::kPageBytes);

  ASSERT_EQ(ems.SavePageMap(h), kEmsOk);
  EXPECT_EQ(ems.SavePageMap(h), kEmsAlreadySaved);
  ASSERT_EQ(ems.Map(h, 0, 1), kEmsOk);
  EXPECT_EQ(ems.Frame(1)[0], std::byte{0});
  ASSERT_EQ(ems.Map(h, 2, 0), kEmsOk);
  EXPECT_EQ(ems.Frame(0)[Ems::kPageBytes - 1], std::byte{0xA5});  // the same page elsewhere
  ASSERT_EQ(ems.Map(h, Ems::kUnmap, 0), kEmsOk);
  EXPECT_TRUE(ems.Frame(0).empty());
  EXPECT_EQ(ems.Free(h), kEmsMapSaved);
  ASSERT_EQ(ems.RestorePageMap(h), kEmsOk);
  EXPECT_EQ(ems.RestorePageMap(h), kEmsNotSaved);
  EXPECT_TRUE(ems.Frame(0).empty());
  EXPECT_EQ(ems.Frame(1)[0], std::byte{0xA5});

  EXPECT_EQ(ems.Map(h, 3, 0), kEmsLogicalRange);
  EXPECT_EQ(ems.Map(h, 0, 4), kEmsPhysicalRange);
  EXPECT_EQ(ems.Map(h + 1, 0, 0), kEmsInvalidHandle);
  ASSERT_EQ(ems.Free(h), kEmsOk);
  EXPECT_TRUE(ems.Frame(1).empty());  // a freed handle's pages leave the frame
}

TEST(Ems, NoDriver) {
  Ems ems(0);
  EXPECT_FALSE(ems.Present());
  EXPECT_EQ(ems.PageFrameSegment(), 0);
  uint16_t h = 7;
  EXPECT_EQ(ems.Allocate(1, h), kEmsNoDriver);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(ems.Map(1, 0, 0), kEmsNoDriver);
  // ZEB_EMS_KB is not set under ctest: the default pool.
  EXPECT_EQ(EmsPool().TotalPages(), 64);
}

}  // namespace
}  // namespace pc
