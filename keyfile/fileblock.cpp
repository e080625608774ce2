// File blocks: create, open, close; the open list; the file headers; the
// engine's start and exit steps and its single-user operations.
#include <cstring>
#include <new>

#include "keyfile/arena_internal.h"
#include "keyfile/cache_internal.h"
#include "keyfile/engine_internal.h"
#include "keyfile/status.h"
#include "platform/pc/runtime.h"

namespace keyfile {

namespace {

// Heap the key descriptors are checked against before they are taken.
constexpr int32_t kDescriptorBytesCreate = 80;
constexpr int32_t kDescriptorBytesOpen = 76;

// The open list, in opening order. Nodes come from the heap arena.
struct OpenNode {
  OpenNode* next;
  FileBlock* block;
};
OpenNode* open_list = nullptr;
uint32_t last_block_id = 0;

uint32_t NextBlockId() {
  if (++last_block_id == 0) ++last_block_id;
  return last_block_id;
}

bool AppendToOpenList(FileBlock* b) {
  auto* node = static_cast<OpenNode*>(ArenaGet(sizeof(OpenNode)));
  if (node == nullptr) return false;
  node->next = nullptr;
  node->block = b;
  OpenNode** link = &open_list;
  while (*link != nullptr) link = &(*link)->next;
  *link = node;
  return true;
}

void RemoveFromOpenList(const FileBlock* b) {
  for (OpenNode** link = &open_list; *link != nullptr; link = &(*link)->next) {
    if ((*link)->block == b) {
      OpenNode* node = *link;
      *link = node->next;
      ArenaFree(node, sizeof(OpenNode));
      return;
    }
  }
}

FileBlock* NewBlock() {
  void* memory = ArenaGet(sizeof(FileBlock));
  if (memory == nullptr) return nullptr;
  std::memset(memory, 0, sizeof(FileBlock));
  auto* b = new (memory) FileBlock{};
  b->id = NextBlockId();
  return b;
}

bool NewDescriptors(FileBlock& b, int key_count) {
  const size_t bytes = sizeof(KeyDescriptor) * (key_count + 1);
  void* memory = ArenaGet(bytes);
  if (memory == nullptr) return false;
  std::memset(memory, 0, bytes);
  b.descriptors = new (memory) KeyDescriptor[key_count + 1]{};
  return true;
}

void FreeBlock(FileBlock* b, int descriptor_count) {
  if (b->descriptors != nullptr) {
    ArenaFree(b->descriptors, sizeof(KeyDescriptor) * descriptor_count);
  }
  ArenaFree(b, sizeof(FileBlock));
}

void CloseIfOpen(DosFileRef& ref) {
  if (ref.handle >= 0) CloseDosFile(ref);
}

// Undoes a create or open that failed: files closed, memory given back.
// Errors of these steps do not change the reported code.
void Discard(FileBlock*& b, int descriptor_count, int16_t code, bool delete_files) {
  CloseIfOpen(b->index_file);
  CloseIfOpen(b->data_file);
  CloseIfOpen(b->journal);
  if (delete_files) {
    DeleteDosFile(b->data_file);
    if (b->key_count >= 1) DeleteDosFile(b->index_file);
  }
  FreeBlock(b, descriptor_count);
  b = nullptr;
  ResetIsamStatus();
  Fail(code);
}

bool DeleteStaleJournal(FileBlock& b) {
  if (DeleteDosFile(b.journal)) return true;
  if (IsamError != kErrFileNotFound) return false;
  ResetIsamStatus();
  return true;
}

void SetUpNames(FileBlock& b, std::string_view name) {
  const SplitName split = SplitFileBlockName(name);
  MakeDosFileRef(b.data_file, ForceExtension(split.data, "DAT"));
  MakeDosFileRef(b.index_file, ForceExtension(split.index, "IX"));
  MakeDosFileRef(b.journal, ForceExtension(split.data, "DIA"));
}

// Steps 1 to 11 of an open: a block in the open list, or none and the error.
void OpenBlock(FileBlock*& block, std::string_view name) {
  if (block != nullptr && IsOpenBlock(block)) {
    Fail(kErrAlreadyOpen);
    return;
  }
  if (ArenaMaxAvail() < static_cast<int32_t>(sizeof(FileBlock))) {
    Fail(kErrNoHeapBlockOpen);
    return;
  }
  FileBlock* b = NewBlock();
  if (b == nullptr) {
    Fail(kErrNoHeapBlockOpen);
    return;
  }
  SetUpNames(*b, name);
  if (!OpenDosFile(b->data_file)) {
    FreeBlock(b, 0);
    return;
  }
  // One opener at a time: a second one, in this process or another, would
  // give out the same numbers and overwrite the first one's headers.
  // The data header is read into a descriptor on the stack until the key
  // count says how many descriptors to take from the heap.
  KeyDescriptor data{};
  b->descriptors = &data;
  uint8_t unclean = 0;
  const bool read = LockDosFile(b->data_file) && ReadKeyedFileHeader(*b, 0, unclean);
  b->descriptors = nullptr;
  if (!read) {
    Discard(b, 0, IsamError, false);
    return;
  }
  const int k_count = b->key_count;
  if (k_count > kMaxKeys) {
    Discard(b, 0, kErrKeyCountInFile, false);
    return;
  }
  if (ArenaMaxAvail() < (k_count + 1) * kDescriptorBytesOpen || !NewDescriptors(*b, k_count)) {
    Discard(b, 0, kErrNoHeapDescriptorsOpen, false);
    return;
  }
  b->descriptors[0] = data;
  if (k_count >= 1 && !OpenDosFile(b->index_file)) {
    Discard(b, k_count + 1, IsamError == kErrTooManyFiles ? kErrTooManyFiles : kErrUnclean, false);
    return;
  }
  b->row_size = 0;
  b->rows = 0;
  for (int k = 1; k <= k_count; ++k) {
    KeyDescriptor& d = b->descriptors[k];
    d.section_offset = b->row_size;
    if (!ReadKeyedFileHeader(*b, k, unclean)) {
      Discard(b, k_count + 1, IsamError, false);
      return;
    }
    b->row_size += d.size;
    if (d.count > b->rows) b->rows = d.count;
  }
  if (unclean != 0) {
    Discard(b, k_count + 1, kErrUnclean, false);
    return;
  }
  b->unclean_marked = false;
  if (!AppendToOpenList(b)) {
    Discard(b, k_count + 1, kErrNoHeapBlockOpen, false);
    return;
  }
  block = b;
}

// Ends an open whose step after the open list failed: the block is closed
// again and the step's error reported.
void CloseAfterFailure(FileBlock*& block) {
  const KeptIsamStatus kept;
  CloseKeyedFile(block);
}

}  // namespace

void ForEachOpenBlock(void (*visit)(FileBlock&)) {
  for (OpenNode* node = open_list; node != nullptr; node = node->next) visit(*node->block);
}

bool IsOpenBlock(const FileBlock* b) {
  for (const OpenNode* node = open_list; node != nullptr; node = node->next) {
    if (node->block == b) return true;
  }
  return false;
}

bool ValidChain(int32_t first_free, int32_t free_count, int32_t count) {
  if (count < 0 || free_count < 0 || free_count > count) return false;
  if (first_free == kNoLink) return free_count == 0;
  return free_count > 0 && first_free >= 1 && first_free <= count;
}

bool ValidKeyHeader(const KeyHeader& h, int32_t max_pages) {
  if (!ValidChain(h.first_free, h.free_pages, h.page_count) || h.page_count > max_pages) {
    return false;
  }
  return h.root >= 0 && h.root <= h.page_count && h.entries >= 0 &&
         (h.root == 0) == (h.entries == 0);
}

bool ReadKeyedFileHeader(FileBlock& b, int k, uint8_t& unclean) {
  KeyDescriptor& d = b.descriptors[k];
  if (k == 0) {
    uint8_t bytes[kDataHeaderBytes];
    if (!ReadFileAt(b.data_file, 0, kDataHeaderBytes, bytes)) return false;
    const DataHeader h = DecodeDataHeader(bytes);
    // A header that breaks the format is as good as an unclean one: the
    // program answers both with the rebuild.
    if (h.record_length < kMinRecordLength ||
        !ValidChain(h.first_free, h.free_count, h.record_count)) {
      return Fail(kErrUnclean);
    }
    d.first_free = h.first_free;
    d.free_count = h.free_count;
    d.count = h.record_count;
    d.size = h.record_length;
    b.key_count = static_cast<uint8_t>(h.key_count & 0xFF);
    unclean = h.unclean;
    return true;
  }
  uint8_t bytes[kKeyHeaderBytes];
  if (!ReadFileAt(b.index_file, d.section_offset, kKeyHeaderBytes, bytes)) return false;
  const KeyHeader h = DecodeKeyHeader(bytes);
  const int length = KeyLengthForPageSize(h.page_size);
  if (length == 0) return Fail(kErrPageSize);
  if (!ValidKeyHeader(h, INT32_MAX)) return Fail(kErrUnclean);
  d.first_free = h.first_free;
  d.free_count = h.free_pages;
  d.count = h.page_count;
  d.size = h.page_size;
  d.root = h.root;
  d.duplicates = h.duplicates;
  d.entries = h.entries;
  d.key_length = static_cast<uint8_t>(length);
  return true;
}

void BuildHeaderImage(const FileBlock& b, int k, uint8_t* image) {
  const KeyDescriptor& d = b.descriptors[k];
  if (k == 0) {
    std::memset(image, 0, kKeyHeaderBytes);
    EncodeDataHeader({d.first_free, d.free_count, d.count, d.size, b.key_count, 0}, image);
    return;
  }
  EncodeKeyHeader({d.first_free, d.free_count, d.count, d.size, d.root, d.duplicates, d.entries},
                  image);
}

bool WriteKeyedFileHeader(FileBlock& b, int k, uint8_t unclean) {
  uint8_t image[kKeyHeaderBytes];
  BuildHeaderImage(b, k, image);
  if (k == 0) {
    image[kUncleanOffset] = unclean;
    return WriteFileAt(b.data_file, 0, kDataHeaderBytes, image);
  }
  return WriteFileAt(b.index_file, b.descriptors[k].section_offset, kKeyHeaderBytes, image);
}

void CreateKeyedFile(FileBlock*& block, std::string_view name, int32_t record_length,
                     int16_t key_count, const KeyDefinitions& definitions) {
  ResetIsamStatus();
  block = nullptr;
  if (record_length < kMinRecordLength) {
    Fail(kErrRecordLength);
    return;
  }
  if (key_count < 0 || key_count > kMaxKeys) {
    Fail(kErrKeyCount);
    return;
  }
  if (ArenaMaxAvail() < static_cast<int32_t>(sizeof(FileBlock))) {
    Fail(kErrNoHeapBlockCreate);
    return;
  }
  FileBlock* b = NewBlock();
  if (b == nullptr) {
    Fail(kErrNoHeapBlockCreate);
    return;
  }
  SetUpNames(*b, name);
  if (ArenaMaxAvail() < (key_count + 1) * kDescriptorBytesCreate) {
    FreeBlock(b, 0);
    Fail(kErrNoHeapDescriptorsCreate);
    return;
  }
  b->save_mode = false;
  if (!CreateLockedDosFile(b->data_file)) {
    FreeBlock(b, 0);
    return;
  }
  b->key_count = static_cast<uint8_t>(key_count);
  // A journal left from an earlier file of this name would be replayed onto
  // the new one at its next open. It goes only once the lock is ours (another
  // opener's journal is never touched), and a create that cannot remove it
  // fails.
  if (!DeleteStaleJournal(*b)) {
    Discard(b, 0, IsamError, true);
    return;
  }
  if (key_count >= 1) {
    if (!CreateDosFile(b->index_file)) {
      Discard(b, 0, IsamError, true);
      return;
    }
  } else {
    DeleteDosFileQuietly(b->index_file.name);
  }
  const int descriptors = key_count + 1;
  if (!NewDescriptors(*b, key_count)) {
    Discard(b, 0, kErrNoHeapDescriptorsCreate, true);
    return;
  }
  KeyDescriptor& d0 = b->descriptors[0];
  d0.first_free = kNoLink;
  d0.size = record_length;
  d0.header_changed = true;
  b->unclean_marked = true;
  // Record 0 is zeros but for the unclean byte; the real header values
  // reach the disk at the first close.
  uint8_t header[kDataHeaderBytes] = {};
  header[kUncleanOffset] = 1;
  if (!ExtendDosFile(b->data_file, 0, record_length) ||
      !WriteFileAt(b->data_file, 0, kDataHeaderBytes, header)) {
    Discard(b, descriptors, IsamError, true);
    return;
  }
  for (int k = 1; k <= key_count; ++k) {
    KeyDescriptor& d = b->descriptors[k];
    const int length = definitions[k - 1].length;
    if (length < 1 || length > kMaxKeyLength) {
      Discard(b, descriptors, kErrKeyLength, true);
      return;
    }
    d.key_length = static_cast<uint8_t>(length);
    d.size = PageSizeFor(length);
    d.section_offset = b->row_size;
    b->row_size += d.size;
    d.first_free = kNoLink;
    d.duplicates = definitions[k - 1].duplicates;
    d.header_changed = true;
  }
  if (key_count >= 1 && !ExtendDosFile(b->index_file, 0, b->row_size)) {
    Discard(b, descriptors, IsamError, true);
    return;
  }
  if (!AppendToOpenList(b)) {
    Discard(b, descriptors, kErrNoHeapBlockCreate, true);
    return;
  }
  block = b;
}

void OpenKeyedFile(FileBlock*& block, std::string_view name) {
  ResetIsamStatus();
  OpenBlock(block, name);
  if (!IsamSuccess) return;
  FileBlock& b = *block;
  if (!OpenDosFile(b.journal)) {
    if (IsamError == kErrFileNotFound) {
      ResetIsamStatus();
    } else {
      CloseAfterFailure(block);
    }
    return;
  }
  // A journal left by an interrupted save-mode operation: undo that
  // operation, then the journal has done its work.
  if (!ReplayJournal(b) || !CloseDosFile(b.journal) || !DeleteDosFile(b.journal)) {
    CloseAfterFailure(block);
  }
}

void OpenKeyedFileJournaled(FileBlock*& block, std::string_view name) {
  ResetIsamStatus();
  OpenBlock(block, name);
  if (!IsamSuccess) return;
  FileBlock& b = *block;
  b.save_mode = true;
  bool ok = false;
  if (OpenDosFile(b.journal)) {
    ok = ReplayJournal(b);
  } else if (IsamError == kErrFileNotFound) {
    // Only a journal that does not exist is made anew: any other failure may
    // hide one that holds the undo images of an interrupted operation.
    ResetIsamStatus();
    ok = CreateJournal(b);
  }
  if (!ok) CloseAfterFailure(block);
}

void CloseKeyedFile(FileBlock*& block) {
  ResetIsamStatus();
  if (block == nullptr || !IsOpenBlock(block)) {
    Fail(kErrNotOpen);
    return;
  }
  FileBlock& b = *block;
  // A drive that is not ready leaves the block open for a retry.
  ProbeDosFile(b.data_file);
  if (IsamError != kErrDriveNotReady && b.key_count >= 1) ProbeDosFile(b.index_file);
  if (IsamError == kErrDriveNotReady) return;
  ResetIsamStatus();
  bool ok = true;
  bool duplicated = true;
  if (!b.save_mode) ok = FlushPages(b, true);
  // Whatever the flush did, no page of this block may outlive it in the cache.
  DropCachedPages(b);
  // The index reaches the disk before the header that calls it clean.
  if (ok && !b.save_mode && b.key_count >= 1 && b.unclean_marked) {
    ok = CommitDosFile(b.index_file, duplicated);
  }
  if (b.key_count >= 1 && b.index_file.handle >= 0) ok = CloseDosFile(b.index_file) && ok;
  if (b.damaged) ok = false;
  // In save mode every operation left the files whole and committed, so only
  // a block whose undo failed is marked unclean; a close step that fails
  // there loses nothing.
  if (!b.save_mode || b.damaged) {
    uint8_t unclean = 1;
    if (ok && !ReadFileAt(b.data_file, kUncleanOffset, 1, &unclean)) ok = false;
    if (unclean == 1 || !ok) {
      ok = WriteKeyedFileHeader(b, 0, ok ? 0 : 1) && ok;
      ok = CommitDosFile(b.data_file, duplicated) && ok;
    }
  }
  ok = CloseDosFile(b.data_file) && ok;
  if (b.save_mode && b.journal.handle >= 0) {
    // A journal is kept when anything failed: it may still hold the only
    // undo images of the block's last operation.
    if (CloseDosFile(b.journal) && ok) ok = DeleteDosFile(b.journal);
  }
  RemoveFromOpenList(block);
  FreeBlock(block, b.key_count + 1);
  block = nullptr;
  if (!ok) {
    ResetIsamStatus();
    Fail(kErrClose);
  }
}

void CloseAllKeyedFiles() {
  ResetIsamStatus();
  int16_t first_error = 0;
  OpenNode* node = open_list;
  while (node != nullptr) {
    OpenNode* next = node->next;
    FileBlock* block = node->block;
    CloseKeyedFile(block);
    if (!IsamSuccess && first_error == 0) first_error = IsamError;
    ResetIsamStatus();
    node = next;
  }
  if (first_error != 0) Fail(first_error);
}

void EraseKeyedFile(std::string_view name) {
  ResetIsamStatus();
  const SplitName split = SplitFileBlockName(name);
  DosFileRef data;
  MakeDosFileRef(data, ForceExtension(split.data, "DAT"));
  if (!DeleteDosFile(data)) return;
  DeleteDosFileQuietly(ForceExtension(split.index, "IX"));
  DeleteDosFileQuietly(ForceExtension(split.data, "DIA"));
}

void InitKeyedFiles(bool /*network*/) {
  // Blocks still open are closed and a cache still reserved is released, so
  // that nothing they hold is lost.
  if (open_list != nullptr) CloseAllKeyedFiles();
  if (CacheBufferCount() > 0) ReleaseCache();
  while (open_list != nullptr) RemoveFromOpenList(open_list->block);
  ResetIsamStatus();
}

void StartKeyedFileEngine() {
  open_list = nullptr;
  WorkstationNumber = 0;
  ResetIsamStatus();
  // Keyed files are closed cleanly however the program ends.
  pc::InstallExitProc([] {
    EndUpdateLock();
    CloseAllKeyedFiles();
  });
}

uint8_t GetNetworkType() {
  ResetIsamStatus();
  return 0;
}

void BeginReadLock(FileBlock*) {
  ResetIsamStatus();
}
void EndReadLock(FileBlock*) {
  ResetIsamStatus();
}
void BeginUpdateLock() {
  ResetIsamStatus();
}
void EndUpdateLock() {
  ResetIsamStatus();
}

bool FileBlockLocked(FileBlock*) {
  ResetIsamStatus();
  return false;
}

uint8_t PollFileChange(FileBlock*, int16_t) {
  ResetIsamStatus();
  return 3;
}

}  // namespace keyfile
