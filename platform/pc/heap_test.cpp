#include "platform/pc/heap.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc {
namespace {

TEST(Heap, FirstFitWithCoalescing) {
  Heap heap(1024);
  EXPECT_EQ(heap.MemAvail(), 1024u);
  EXPECT_EQ(heap.MaxAvail(), 1024u);
  auto* a = static_cast<std::byte*>(heap.GetMem(100));  // 104
  auto* b = static_cast<std::byte*>(heap.GetMem(200));  // 200
  auto* c = static_cast<std::byte*>(heap.GetMem(1));    // 8
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(b - a, 104);
  EXPECT_EQ(c - b, 200);
  EXPECT_EQ(heap.MemAvail(), 1024u - 312);
  EXPECT_EQ(heap.UsedBytes().size(), 312u);

  ASSERT_TRUE(heap.FreeMem(a, 100));
  EXPECT_EQ(heap.MemAvail(), 1024u - 208);
  EXPECT_EQ(heap.MaxAvail(), 1024u - 312);
  // First fit: the hole at the start takes a block that fits it.
  auto* d = static_cast<std::byte*>(heap.GetMem(96));
  EXPECT_EQ(d, a);
  EXPECT_EQ(heap.MemAvail(), 1024u - 304);  // 8 bytes of the hole stay free
  // Freeing b joins it with the 8 bytes before it and not yet with the top.
  ASSERT_TRUE(heap.FreeMem(b, 200));
  EXPECT_EQ(heap.MaxAvail(), 1024u - 312);
  auto* e = static_cast<std::byte*>(heap.GetMem(208));
  EXPECT_EQ(e, d + 96);
  ASSERT_TRUE(heap.FreeMem(e, 208));
  ASSERT_TRUE(heap.FreeMem(c, 1));
  EXPECT_EQ(heap.MaxAvail(), 1024u - 96);
  ASSERT_TRUE(heap.FreeMem(d, 96));
  EXPECT_EQ(heap.MaxAvail(), 1024u);
  EXPECT_EQ(heap.UsedBytes().size(), 0u);
}

TEST(Heap, RefusalsLeaveTheHeapAsItWas) {
  Heap heap(70000);
  EXPECT_EQ(heap.GetMem(0), nullptr);
  EXPECT_EQ(heap.GetMem(Heap::kMaxBlock + 1), nullptr);
  void* big = heap.GetMem(Heap::kMaxBlock);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(heap.MemAvail(), 70000u - 65528);
  EXPECT_EQ(heap.GetMem(70000 - 65528 + 1), nullptr);
  void* rest = heap.GetMem(70000 - 65528);
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(heap.MemAvail(), 0u);
  EXPECT_EQ(heap.GetMem(1), nullptr);

  int outside = 0;
  EXPECT_FALSE(heap.FreeMem(&outside, 8));
  EXPECT_FALSE(heap.FreeMem(static_cast<std::byte*>(big) + 4, 8));  // not on a granule
  ASSERT_TRUE(heap.FreeMem(rest, 70000 - 65528));
  EXPECT_FALSE(heap.FreeMem(rest, 8));                                // already free
  EXPECT_FALSE(heap.FreeMem(static_cast<std::byte*>(rest) - 8, 16));  // runs into a free block
  EXPECT_EQ(heap.MemAvail(), 70000u - 65528);
}

TEST(Heap, DefaultSize) {
  // ZEB_HEAP_KB is not set under ctest.
  EXPECT_EQ(DosHeap().Size(), 368u * 1024);
}

}  // namespace
}  // namespace pc
