#include "platform/pc/heap.h"

#include <algorithm>
#include <iterator>

#include "platform/pc/settings.h"

namespace pc {

Heap::Heap(uint32_t bytes) : size_(bytes / kGranule * kGranule), bytes_(new std::byte[size_]) {
  if (size_ > 0) free_[0] = size_;
}

void* Heap::GetMem(uint32_t size) {
  if (size == 0 || size > kMaxBlock) return nullptr;
  const uint32_t need = Rounded(size);
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->second < need) continue;
    const uint32_t at = it->first, left = it->second - need;
    free_.erase(it);
    if (left > 0) free_[at + need] = left;
    return bytes_.get() + at;
  }
  return nullptr;
}

bool Heap::FreeMem(void* block, uint32_t size) {
  auto* p = static_cast<std::byte*>(block);
  if (p < bytes_.get() || p >= bytes_.get() + size_ || size == 0 || size > kMaxBlock) return false;
  const uint32_t at = static_cast<uint32_t>(p - bytes_.get());
  const uint32_t len = Rounded(size);
  if (at % kGranule != 0 || len > size_ - at) return false;
  // The block must not overlap a free one: the next free block starts at or
  // after its end, and the previous one ends at or before its start.
  auto next = free_.lower_bound(at);
  if (next != free_.end() && next->first < at + len) return false;
  auto prev = next == free_.begin() ? free_.end() : std::prev(next);
  if (prev != free_.end() && prev->first + prev->second > at) return false;

  uint32_t start = at, length = len;
  if (prev != free_.end() && prev->first + prev->second == at) {
    start = prev->first;
    length += prev->second;
    free_.erase(prev);
  }
  if (next != free_.end() && next->first == at + len) {
    length += next->second;
    free_.erase(next);
  }
  free_[start] = length;
  return true;
}

uint32_t Heap::MemAvail() const {
  uint32_t sum = 0;
  for (const auto& [at, len] : free_) sum += len;
  return sum;
}

uint32_t Heap::MaxAvail() const {
  uint32_t best = 0;
  for (const auto& [at, len] : free_) best = std::max(best, len);
  return best;
}

std::span<std::byte> Heap::UsedBytes() {
  uint32_t top = size_;
  if (!free_.empty()) {
    auto last = std::prev(free_.end());
    if (last->first + last->second == size_) top = last->first;
  }
  return {bytes_.get(), top};
}

Heap& DosHeap() {
  static Heap heap(HeapKbSetting() * 1024);
  return heap;
}

}  // namespace pc
