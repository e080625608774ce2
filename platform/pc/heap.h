// The DOS heap: a fixed-size arena with first-fit allocation, so that the
// buffers whose sizes the programs compute from free memory (page cache, copy
// buffers, file blocks, the notes buffer) see the figures a real DOS heap
// would give. Ordinary C++ objects do not come from here.
//
// Blocks are multiples of 8 bytes (a request is rounded up) and 8-byte
// aligned. Invariants: the free list is sorted by address, its blocks never
// touch (a freed block merges with its free neighbours) and never overlap a
// used block; MemAvail is the sum of the free blocks, MaxAvail the largest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>

namespace pc {

class Heap {
 public:
  // The largest block one GetMem can give, as the DOS run time allowed.
  static constexpr uint32_t kMaxBlock = 65521;
  static constexpr uint32_t kGranule = 8;

  explicit Heap(uint32_t bytes);

  // A block of at least `size` bytes, or null when no free block is large
  // enough, `size` is 0 or above kMaxBlock. The contents are not cleared.
  void* GetMem(uint32_t size);

  // Gives back a block with the size it was asked with. Returns false, and
  // changes nothing, for a pointer or size that is not a used block.
  bool FreeMem(void* block, uint32_t size);

  uint32_t MemAvail() const;  // total free bytes
  uint32_t MaxAvail() const;  // the largest free block
  uint32_t Size() const { return size_; }

  // The arena's bytes from its start to the end of the highest used block
  // (what a swap-out must save).
  std::span<std::byte> UsedBytes();

  static uint32_t Rounded(uint32_t size) { return (size + kGranule - 1) / kGranule * kGranule; }

 private:
  uint32_t size_;
  std::unique_ptr<std::byte[]> bytes_;
  std::map<uint32_t, uint32_t> free_;  // offset -> length
};

// The program's heap, ZEB_HEAP_KB kilobytes (default 368), made at first use.
Heap& DosHeap();

}  // namespace pc
