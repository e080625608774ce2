// The page cache: one ring of page buffers shared by every open block.
//
// The ring is kept in least-recently-used order: the head is the least
// recently used buffer and the victim of the next miss; its previous buffer
// is the most recently used. A hash index over (block id, key, page) finds a
// cached page without searching the ring. Buffers hold pages in their disk
// form.
//
// Invariant: an operation uses at most three buffers at once (a page, its
// parent, a sibling), each just moved to the most-recently-used end; with at
// least 8 buffers the victim is never a buffer in use. Buffers in use are
// pinned; a victim that is pinned would break the invariant, so it is skipped
// and counted (PinnedVictimCount), which tests check stays 0.
#pragma once

#include <cstdint>

#include "keyfile/engine_internal.h"

namespace keyfile {

constexpr int32_t kPageBufferBytes = 2451;  // heap taken per buffer
constexpr int kMinBuffers = 8;

// A buffer in use by an operation. Move-only; unpins on destruction.
class PagePin {
 public:
  PagePin() = default;
  explicit PagePin(int buffer);
  PagePin(PagePin&& other) noexcept : buffer_(other.buffer_) { other.buffer_ = -1; }
  PagePin& operator=(PagePin&& other) noexcept;
  PagePin(const PagePin&) = delete;
  PagePin& operator=(const PagePin&) = delete;
  ~PagePin() { Release(); }

  explicit operator bool() const { return buffer_ >= 0; }
  int buffer() const { return buffer_; }
  uint8_t* image() const;
  int32_t page() const;
  void Release();

 private:
  int buffer_ = -1;
};

int CacheBufferCount();

// The page through the cache, pinned; an empty pin on failure (status set).
PagePin FetchPage(FileBlock& b, int32_t page, int k);
// The same, looking first in buffer `hint` (any value), where the caller saw
// the page last; `hint` is set to the page's buffer. A key cursor keeps its
// current page's buffer so, and finds it again without a search while the
// page stays cached.
PagePin FetchPage(FileBlock& b, int32_t page, int k, int& hint);
// A buffer for a new page of key k, its number in `page`; the image is left as
// it was for the caller to fill in.
PagePin AllocatePage(FileBlock& b, int32_t& page, int k);
// Returns the buffer's page to the key's free chain and forgets the buffer.
bool FreePage(FileBlock& b, PagePin& pin);
void MarkPageDirty(int buffer);
bool WriteIndexPage(int buffer);
bool FlushPages(FileBlock& b, bool drop);
void DropCachedPages(FileBlock& b);
void ClearJournaledFlags();
void SetJournaled(int buffer);
bool IsJournaled(int buffer);
void TouchPageBuffer(int buffer);
// The least recently used buffer, written first when dirty and taken from its
// owner: scratch room for a page that must not stay cached (journal replay).
int TakeScratchBuffer();
uint8_t* BufferImage(int buffer);
int32_t BufferPage(int buffer);
int BufferKey(int buffer);

// Flushes every open block's pages, then frees the buffers.
void ReleaseCache();

// Victims that were pinned (see above); 0 in a sound engine.
int64_t PinnedVictimCount();

// Checks a page image read from disk or from the journal: item count 1..62,
// key lengths within the key's length, children within 0..max_child and
// either all 0 (a leaf) or none 0.
bool ValidPage(const uint8_t* image, int key_length, int32_t max_child);

}  // namespace keyfile
