#include <cstring>
#include <unordered_map>
#include <vector>

#include "keyfile/arena_internal.h"
#include "keyfile/cache_internal.h"
#include "keyfile/status.h"

namespace keyfile {

namespace {

struct Buffer {
  uint8_t* image;    // kPageBufferBytes from the arena
  FileBlock* block;  // valid while owner != 0
  uint32_t owner;    // block id, 0 when the buffer is free
  int32_t page;
  uint8_t key;
  bool dirty;
  uint32_t journaled;  // equal to the cache's epoch when journaled
  int prev, next;      // ring neighbours
  int hash_next;       // next buffer in the same hash bucket, -1 at the end
  int pins;
};

struct Cache {
  std::vector<Buffer> buffers;
  std::vector<int> buckets;
  uint32_t mask = 0;
  int head = -1;
  // ClearJournaledFlags moves the epoch on instead of visiting every buffer.
  uint32_t epoch = 1;
  int64_t pinned_victims = 0;
  std::vector<int> order;  // scratch for reordering the ring
  // The pages of each open block and key that were read and found sound
  // (ValidPage): a block holds its data file's exclusive lock, so nothing
  // but the engine changes them on disk, and a page read again need not be
  // checked again. A page the engine writes whole keeps its mark, as its
  // changes keep a page sound; a failed write, a chain link over a freed
  // page and an image without items take the mark away. The marks go with
  // the block's cached pages.
  std::unordered_map<uint64_t, std::vector<bool>> checked;
};

Cache cache;

uint32_t Hash(uint32_t owner, int k, int32_t page) {
  uint32_t h = owner * 0x9E3779B1u;
  h ^= static_cast<uint32_t>(page) * 0x85EBCA77u;
  h ^= static_cast<uint32_t>(k) * 0xC2B2AE3Du;
  return (h ^ (h >> 15)) & cache.mask;
}

int Lookup(uint32_t owner, int k, int32_t page) {
  for (int i = cache.buckets[Hash(owner, k, page)]; i >= 0; i = cache.buffers[i].hash_next) {
    const Buffer& x = cache.buffers[i];
    if (x.owner == owner && x.page == page && x.key == k) return i;
  }
  return -1;
}

void Disown(int i) {
  Buffer& x = cache.buffers[i];
  if (x.owner == 0) return;
  int* link = &cache.buckets[Hash(x.owner, x.key, x.page)];
  while (*link != i) link = &cache.buffers[*link].hash_next;
  *link = x.hash_next;
  x.hash_next = -1;
  x.owner = 0;
  x.block = nullptr;
}

void Own(int i, FileBlock& b, int k, int32_t page) {
  Buffer& x = cache.buffers[i];
  x.owner = b.id;
  x.block = &b;
  x.key = static_cast<uint8_t>(k);
  x.page = page;
  x.dirty = false;
  int& bucket = cache.buckets[Hash(x.owner, k, page)];
  x.hash_next = bucket;
  bucket = i;
}

uint64_t CheckedKey(uint32_t owner, int k) {
  return uint64_t{owner} << 8 | static_cast<uint8_t>(k);
}

bool IsChecked(uint32_t owner, int k, int32_t page) {
  const auto it = cache.checked.find(CheckedKey(owner, k));
  return it != cache.checked.end() && static_cast<size_t>(page) < it->second.size() &&
         it->second[page];
}

void SetChecked(uint32_t owner, int k, int32_t page, bool checked) {
  std::vector<bool>& pages = cache.checked[CheckedKey(owner, k)];
  if (pages.size() <= static_cast<size_t>(page)) {
    if (!checked) return;
    pages.resize(static_cast<size_t>(page) + 1);
  }
  pages[page] = checked;
}

// The least recently used buffer that is not in use (the head, while the
// invariant holds).
int Victim() {
  int v = cache.head;
  for (size_t step = 1; step < cache.buffers.size() && cache.buffers[v].pins > 0; ++step) {
    ++cache.pinned_victims;
    v = cache.buffers[v].next;
  }
  return v;
}

// Relinks the ring in the order of cache.order; the first becomes the head.
void Relink() {
  const int n = static_cast<int>(cache.order.size());
  for (int i = 0; i < n; ++i) {
    Buffer& x = cache.buffers[cache.order[i]];
    x.next = cache.order[(i + 1) % n];
    x.prev = cache.order[(i + n - 1) % n];
  }
  cache.head = cache.order[0];
}

// Moves every owned buffer, in ring order from the head, to the
// most-recently-used end, so that free buffers gather at the head and are
// reused first.
void GatherFreeBuffers() {
  cache.order.clear();
  int i = cache.head;
  for (size_t step = 0; step < cache.buffers.size(); ++step, i = cache.buffers[i].next) {
    if (cache.buffers[i].owner == 0) cache.order.push_back(i);
  }
  for (size_t step = 0; step < cache.buffers.size(); ++step, i = cache.buffers[i].next) {
    if (cache.buffers[i].owner != 0) cache.order.push_back(i);
  }
  Relink();
}

void FreeBuffers() {
  for (Buffer& x : cache.buffers) ArenaFree(x.image, kPageBufferBytes);
  cache.buffers.clear();
  cache.buckets.clear();
  cache.order.clear();
  cache.checked.clear();
  cache.head = -1;
}

}  // namespace

PagePin::PagePin(int buffer) : buffer_(buffer) {
  ++cache.buffers[buffer].pins;
}

PagePin& PagePin::operator=(PagePin&& other) noexcept {
  if (this != &other) {
    Release();
    buffer_ = other.buffer_;
    other.buffer_ = -1;
  }
  return *this;
}

void PagePin::Release() {
  if (buffer_ >= 0) --cache.buffers[buffer_].pins;
  buffer_ = -1;
}

uint8_t* PagePin::image() const {
  return cache.buffers[buffer_].image;
}
int32_t PagePin::page() const {
  return cache.buffers[buffer_].page;
}

int CacheBufferCount() {
  return static_cast<int>(cache.buffers.size());
}
int64_t PinnedVictimCount() {
  return cache.pinned_victims;
}
uint8_t* BufferImage(int buffer) {
  return cache.buffers[buffer].image;
}
int32_t BufferPage(int buffer) {
  return cache.buffers[buffer].page;
}
int BufferKey(int buffer) {
  return cache.buffers[buffer].key;
}

bool ValidPage(const uint8_t* image, int key_length, int32_t max_child) {
  const PageLayout layout(key_length);
  const int n = PageLayout::Count(image);
  if (n < 1 || n > kMaxItems) return false;
  const int32_t leftmost = PageLayout::Leftmost(image);
  if (leftmost < 0 || leftmost > max_child) return false;
  for (int i = 1; i <= n; ++i) {
    const uint8_t* item = layout.Item(image, i);
    if (ItemKeyLength(item) > key_length) return false;
    const int32_t child = ItemChild(item);
    if (child < 0 || child > max_child || (child == 0) != (leftmost == 0)) return false;
  }
  return true;
}

int16_t ReserveBufferPages(int32_t reserve) {
  ResetIsamStatus();
  if (!cache.buffers.empty()) ReleaseCache();
  std::vector<Buffer> taken;
  while (taken.size() < 32767 && ArenaMemAvail() >= int64_t{reserve} + kPageBufferBytes &&
         ArenaMaxAvail() >= kPageBufferBytes) {
    auto* image = static_cast<uint8_t*>(ArenaGet(kPageBufferBytes));
    if (image == nullptr) break;
    std::memset(image, 0, kPageBufferBytes);
    taken.push_back(Buffer{image, nullptr, 0, 0, 0, false, 0, -1, -1, -1, 0});
  }
  const auto count = static_cast<int16_t>(taken.size());
  if (count < kMinBuffers) {
    for (Buffer& x : taken) ArenaFree(x.image, kPageBufferBytes);
    Fail(kErrNoBuffers);
    return count;
  }
  cache.buffers = std::move(taken);
  uint32_t buckets = 1;
  while (buckets < cache.buffers.size() * 2) buckets <<= 1;
  cache.buckets.assign(buckets, -1);
  cache.mask = buckets - 1;
  cache.order.reserve(cache.buffers.size());
  cache.order.clear();
  for (int i = 0; i < count; ++i) cache.order.push_back(i);
  Relink();
  return count;
}

void ReleaseCache() {
  // A block left open keeps its changes: its pages are written before the
  // buffers go. A page that cannot be written makes the block damaged.
  ForEachOpenBlock([](FileBlock& b) {
    if (!FlushPages(b, true)) b.damaged = true;
  });
  FreeBuffers();
}

void ReleaseBufferPages() {
  ResetIsamStatus();
  ReleaseCache();
}

void TouchPageBuffer(int i) {
  const int head = cache.head;
  Buffer& h = cache.buffers[head];
  if (h.prev == i) return;  // already the most recently used
  if (i == head) {
    cache.head = h.next;  // the old head becomes the most recently used
    return;
  }
  Buffer& x = cache.buffers[i];
  cache.buffers[x.prev].next = x.next;
  cache.buffers[x.next].prev = x.prev;
  const int mru = h.prev;
  cache.buffers[mru].next = i;
  x.prev = mru;
  x.next = head;
  h.prev = i;
}

void MarkPageDirty(int buffer) {
  Buffer& x = cache.buffers[buffer];
  x.dirty = true;
  x.block->op_changed = true;
}

void ClearJournaledFlags() {
  ++cache.epoch;
}
void SetJournaled(int buffer) {
  cache.buffers[buffer].journaled = cache.epoch;
}
bool IsJournaled(int buffer) {
  return cache.buffers[buffer].journaled == cache.epoch;
}

bool WriteIndexPage(int buffer) {
  Buffer& x = cache.buffers[buffer];
  FileBlock& b = *x.block;
  // Write-ahead (journal rule J3): a page whose before-image is in the
  // journal reaches the index file only after the journal is on disk.
  if (b.save_mode && IsJournaled(buffer)) {
    if (!CommitJournal(b)) return false;
    ClearJournaledFlags();
  }
  const KeyDescriptor& d = b.descriptors[x.key];
  const int n = PageLayout::Count(x.image);
  x.dirty = false;
  if (!WriteFileAt(b.index_file, SlotPosition(b, x.key, x.page), PageBytes(n, d.key_length),
                   x.image)) {
    x.dirty = true;  // the change is still only here
    SetChecked(x.owner, x.key, x.page, false);
    return false;
  }
  // Only a root emptied by a failed removal has no items.
  if (n < 1) SetChecked(x.owner, x.key, x.page, false);
  return true;
}

int TakeScratchBuffer() {
  if (cache.buffers.empty()) {
    Fail(kErrNoBuffers);
    return -1;
  }
  const int v = Victim();
  // A dirty victim whose write fails stays owned and dirty: its change must
  // not be lost.
  if (cache.buffers[v].dirty && !WriteIndexPage(v)) return -1;
  Disown(v);
  return v;
}

PagePin FetchPage(FileBlock& b, int32_t page, int k, int& hint) {
  if (hint >= 0 && static_cast<size_t>(hint) < cache.buffers.size()) {
    const Buffer& x = cache.buffers[hint];
    // A buffer owned by the block (ids are never 0) holds its page's
    // current image.
    if (x.owner == b.id && x.key == k && x.page == page) {
      TouchPageBuffer(hint);
      return PagePin(hint);
    }
  }
  PagePin pin = FetchPage(b, page, k);
  if (pin) hint = pin.buffer();
  return pin;
}

PagePin FetchPage(FileBlock& b, int32_t page, int k) {
  if (cache.buffers.empty()) {
    Fail(kErrNoBuffers);
    return {};
  }
  const KeyDescriptor& d = b.descriptors[k];
  if (page < 1 || page > d.count) {
    FailDamaged(b);
    return {};
  }
  int i = Lookup(b.id, k, page);
  if (i < 0) {
    i = TakeScratchBuffer();
    if (i < 0) return {};
    uint8_t* image = cache.buffers[i].image;
    if (!ReadFileAt(b.index_file, SlotPosition(b, k, page), d.size, image)) {
      // A page the header counts lies beyond the end of the index file.
      if (IsamError == kErrShortRead) b.damaged = true;
      return {};
    }
    if (!IsChecked(b.id, k, page)) {
      if (!ValidPage(image, d.key_length, d.count)) {
        FailDamaged(b);
        return {};
      }
      SetChecked(b.id, k, page, true);
    }
    Own(i, b, k, page);
  }
  TouchPageBuffer(i);
  return PagePin(i);
}

PagePin AllocatePage(FileBlock& b, int32_t& page, int k) {
  if (cache.buffers.empty()) {
    Fail(kErrNoBuffers);
    return {};
  }
  const int i = TakeScratchBuffer();
  if (i < 0) return {};
  int32_t n = 0;
  if (!AllocateRecordOrPage(b, n, k)) return {};
  Own(i, b, k, n);
  cache.buffers[i].journaled = 0;
  // A page taken from the free chain is protected like a journaled one: it
  // reaches the disk only after the header image with its chain link (J2).
  if (b.save_mode && b.descriptors[k].taken_from_chain) SetJournaled(i);
  b.op_changed = true;
  TouchPageBuffer(i);
  page = n;
  return PagePin(i);
}

bool FreePage(FileBlock& b, PagePin& pin) {
  const int i = pin.buffer();
  Buffer& x = cache.buffers[i];
  // The chain link overwrites the page on disk; its before-image must be
  // there first (J3).
  if (b.save_mode) {
    if (!CommitJournal(b)) return false;
    ClearJournaledFlags();
  }
  // The chain link overwrites the page's first bytes.
  SetChecked(b.id, x.key, x.page, false);
  if (!FreeRecordOrPage(b, x.page, x.key)) return false;
  pin.Release();
  Disown(i);
  x.dirty = false;
  GatherFreeBuffers();
  return true;
}

bool FlushPages(FileBlock& b, bool drop) {
  int i = cache.head;
  bool ok = true;
  for (size_t step = 0; step < cache.buffers.size(); ++step, i = cache.buffers[i].next) {
    Buffer& x = cache.buffers[i];
    if (x.owner != b.id) continue;
    if (x.dirty && ok && !WriteIndexPage(i)) ok = false;
    if (ok && drop) Disown(i);
  }
  if (!ok) return false;
  if (drop && !cache.buffers.empty()) GatherFreeBuffers();
  for (int k = 1; k <= b.key_count; ++k) {
    KeyDescriptor& d = b.descriptors[k];
    if (!d.header_changed) continue;
    d.header_changed = false;
    if (!WriteKeyedFileHeader(b, k, 0)) {
      d.header_changed = true;
      return false;
    }
  }
  return true;
}

void DropCachedPages(FileBlock& b) {
  for (int k = 1; k <= b.key_count; ++k) cache.checked.erase(CheckedKey(b.id, k));
  for (size_t i = 0; i < cache.buffers.size(); ++i) {
    Buffer& x = cache.buffers[i];
    if (x.owner != b.id) continue;
    Disown(static_cast<int>(i));
    x.dirty = false;
    x.journaled = 0;
  }
}

}  // namespace keyfile
