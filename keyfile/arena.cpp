/*
 * Passes the engine's memory requests on to the DOS heap; whoever frees a block must give its size
 * again, and freeing nullptr does nothing.
 */
#include "keyfile/arena_internal.h"
#include "platform/pc/heap.h"

namespace keyfile {

void* ArenaGet(size_t bytes) {
  // Tested before the cast, which could cut a huge size down to a small one.
  if (bytes > pc::Heap::kMaxBlock) return nullptr;
  return pc::DosHeap().GetMem(static_cast<uint32_t>(bytes));
}

void ArenaFree(void* block, size_t bytes) {
  if (block != nullptr) pc::DosHeap().FreeMem(block, static_cast<uint32_t>(bytes));
}

int32_t ArenaMemAvail() {
  return static_cast<int32_t>(pc::DosHeap().MemAvail());
}
int32_t ArenaMaxAvail() {
  return static_cast<int32_t>(pc::DosHeap().MaxAvail());
}

}  // namespace keyfile
