// The engine's internal structures: file blocks, key descriptors, the open
// list, and the steps that the public operations are built from.
#pragma once

#include <cstdint>
#include <cstring>

#include "keyfile/dosfile_internal.h"
#include "keyfile/format_internal.h"
#include "keyfile/keyfile.h"

namespace keyfile {

struct PathLevel {
  int32_t page;
  uint8_t index;  // the current item at the last level; the subtree taken above it
};

// Descriptor 0 of a block describes the data file, descriptor k key k.
struct KeyDescriptor {
  int32_t entries;
  int32_t first_free;
  int32_t free_count;
  int32_t count;  // records or pages given out
  int32_t size;   // record length or page size
  int32_t root;
  uint8_t duplicates;  // non-zero: the key allows duplicates; the header keeps the value
  bool header_changed;
  bool taken_from_chain;  // the last number given out came from the free chain
  bool reposition;
  bool path_valid;
  uint8_t key_length;
  int32_t section_offset;
  PathLevel path[kMaxDepth];
  uint8_t depth;
  int path_buffer;  // the cache buffer where the path's last page was seen (a hint)
};

struct FileBlock {
  DosFileRef data_file;
  DosFileRef index_file;
  DosFileRef journal;
  uint8_t key_count;
  int32_t row_size;            // S
  int32_t rows;                // page rows of the index file beyond row 0
  KeyDescriptor* descriptors;  // [0..key_count]
  bool unclean_marked;
  bool save_mode;
  // The cache tells blocks apart by this number, never by address, so that a
  // closed block's pages cannot be served to a block that reuses its memory.
  uint32_t id;
  // A change failed half-way in normal mode (or could not be undone in save
  // mode): the close keeps the data file unclean and reports 10160.
  bool damaged;
  // The current operation has changed something in memory or on disk.
  bool op_changed;
  // Save mode: the journal's length, where its next entry goes. Entries are
  // written at it, so the journal's position never needs a seek, and the cut
  // back to byte 0 is a single call.
  int32_t journal_end;
};

// The record or page slot of number n for descriptor k.
inline int64_t SlotPosition(const FileBlock& b, int k, int32_t n) {
  if (k == 0) return static_cast<int64_t>(n) * b.descriptors[0].size;
  return static_cast<int64_t>(n) * b.row_size + b.descriptors[k].section_offset;
}

// A failure of a changing operation: marks the block damaged when the
// operation had already changed something.
void NoteChangeFailure(FileBlock& b);
// A page, link or path of the block that breaks the format: fails with 10190
// and marks the block damaged, whatever the operation, so that the close
// keeps the file unclean and its next open offers the rebuild.
bool FailDamaged(FileBlock& b);

// Records and free chains (records.cpp).
bool AllocateRecordOrPage(FileBlock& b, int32_t& n, int k);
bool FreeRecordOrPage(FileBlock& b, int32_t n, int k);
bool WriteChainLink(FileBlock& b, int32_t n, int k, int32_t link);
bool MarkFileBlockUnclean(FileBlock& b);

// Headers (fileblock.cpp).
bool ReadKeyedFileHeader(FileBlock& b, int k, uint8_t& unclean);
bool WriteKeyedFileHeader(FileBlock& b, int k, uint8_t unclean);
void BuildHeaderImage(const FileBlock& b, int k, uint8_t* image);
bool IsOpenBlock(const FileBlock* b);
void ForEachOpenBlock(void (*visit)(FileBlock&));
// Header fields read from disk or from the journal that keep the format.
bool ValidChain(int32_t first_free, int32_t free_count, int32_t count);
bool ValidKeyHeader(const KeyHeader& h, int32_t max_pages);

// B-tree (btree.cpp).
int CompareKeys(const uint8_t* a, int a_length, const uint8_t* b, int b_length, int32_t record_a,
                int32_t record_b, bool duplicates);
struct PageSearch {
  bool found;
  int mid;  // the matching item when found
  int hi;   // otherwise the entry lies between item hi and item hi + 1
};
// The binary search within one page.
PageSearch SearchPage(const uint8_t* page, const PageLayout& layout, const KeyString& key,
                      int32_t record, bool duplicates);
// An item's record and key into the caller's variables.
inline void TakeItem(const uint8_t* item, RecordRef& ref, KeyString& value) {
  ref = ItemRecord(item);
  value.length = static_cast<uint8_t>(ItemKeyLength(item));
  std::memcpy(value.chars.data(), ItemKey(item), value.length);
}
bool SearchKeyPath(FileBlock& b, int k, int32_t& record, const KeyString& key);
bool InsertKeyTree(FileBlock& b, int k, int32_t record, const KeyString& key);
bool DeleteKeyTree(FileBlock& b, int k, int32_t record, const KeyString& key);
// Whether the entry is stored, without touching the cursor.
bool HasEntry(FileBlock& b, int k, int32_t record, const KeyString& key, bool& found);

// Journal and save mode (journal.cpp).
bool JournalPageImage(FileBlock& b, int buffer);
bool JournalHeaderImage(FileBlock& b, int k, const uint8_t* image, int32_t link);
bool CommitJournal(FileBlock& b);
bool TruncateJournal(FileBlock& b);
bool CreateJournal(FileBlock& b);
bool ReplayJournal(FileBlock& b);
// Ends a save-mode operation on descriptor k: the journal is cut when no
// error is set; otherwise it is replayed, descriptor k is put back as it was
// `before`, and the operation reports `undone_code` (10180 when the replay
// fails, which also marks the block damaged).
void EndSaveModeOp(FileBlock& b, int k, const KeyDescriptor& before, int16_t undone_code);

// The per-operation record of what save mode has journaled.
struct JournalOp {
  int page_count = 0;
  int32_t pages[128];  // pages whose before-image is in the journal (or that are new)
  bool header_journaled = false;
  uint8_t header_image[kKeyHeaderBytes] = {};  // the key header before the operation
  bool took_from_chain = false;
};
extern JournalOp CurrentJournalOp;
void BeginJournalOp();
// Before the first change of an existing page in a save-mode operation.
bool BeforePageChange(FileBlock& b, int buffer);
// Records a page whose earlier content needs no image (new in this operation).
bool NoteNewPage(FileBlock& b, int32_t page);

}  // namespace keyfile
