// The engine's use of the heap arena: the page cache, file blocks, key
// descriptors, open-list nodes and the copy buffer come from it, so that its
// free-memory figures decide how much the engine can take.
#pragma once

#include <cstddef>
#include <cstdint>

namespace keyfile {

void* ArenaGet(size_t bytes);  // nullptr when the arena has no block that large
void ArenaFree(void* block, size_t bytes);
int32_t ArenaMemAvail();  // all free bytes
int32_t ArenaMaxAvail();  // the largest free block

}  // namespace keyfile
