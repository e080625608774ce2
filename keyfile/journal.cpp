// The before-image journal of save mode and its replay.
//
// In save mode every page and header that an operation changes has its old
// image appended to NAME.DIA before the change can reach the disk, each once
// per operation. A finished operation cuts the journal back to its single
// byte 0; a failed one, or a journal left by an interrupted program, is
// replayed: every image is written back, which undoes the operation. The
// entries' byte layout and the write-ahead rules J1..J7 are in format_internal.h.
#include <cstring>

#include "keyfile/cache_internal.h"
#include "keyfile/engine_internal.h"
#include "keyfile/status.h"

namespace keyfile {

JournalOp CurrentJournalOp;

namespace {

bool AppendJournalEntry(FileBlock& b, const uint8_t* entry, int32_t length) {
  if (!WriteFileAt(b.journal, b.journal_end, length, entry)) return false;
  b.journal_end += length;
  return true;
}

// Back to the single byte 0.
bool CutJournal(FileBlock& b) {
  if (!TruncateDosFileAt(b.journal, 1)) return false;
  b.journal_end = 1;
  return true;
}

}  // namespace

void BeginJournalOp() {
  CurrentJournalOp.page_count = 0;
  CurrentJournalOp.header_journaled = false;
  CurrentJournalOp.took_from_chain = false;
}

bool NoteNewPage(FileBlock& b, int32_t page) {
  if (!b.save_mode) return true;
  JournalOp& op = CurrentJournalOp;
  // Dropping a page from the set would journal it twice, and a replay would
  // then restore an intermediate state; refuse the operation instead.
  if (op.page_count == static_cast<int>(std::size(op.pages))) return FailDamaged(b);
  op.pages[op.page_count++] = page;
  return true;
}

// J1: each page's image once per operation.
bool BeforePageChange(FileBlock& b, int buffer) {
  if (!b.save_mode) return true;
  const int32_t page = BufferPage(buffer);
  const JournalOp& op = CurrentJournalOp;
  for (int i = 0; i < op.page_count; ++i) {
    if (op.pages[i] == page) return true;
  }
  return JournalPageImage(b, buffer) && NoteNewPage(b, page);
}

bool JournalPageImage(FileBlock& b, int buffer) {
  static uint8_t entry[kMaxPageSize + 8];
  const uint8_t* image = BufferImage(buffer);
  const int key = BufferKey(buffer);
  const int32_t length = PageBytes(PageLayout::Count(image), b.descriptors[key].key_length);
  // The page as it stands, so that the item count is the kind and bytes 4-5
  // keep the upper half of the leftmost child; the whole value follows.
  std::memcpy(entry, image, length);
  PutI16(entry + kJournalKeyOffset, static_cast<int16_t>(key));
  PutI32(entry + PageImagePageOffset(length), BufferPage(buffer));
  PutI32(entry + PageImageLeftmostOffset(length), PageLayout::Leftmost(image));
  if (!AppendJournalEntry(b, entry, length + kPageImageTrailerBytes)) return false;
  SetJournaled(buffer);
  return true;
}

bool JournalHeaderImage(FileBlock& b, int k, const uint8_t* image, int32_t link) {
  uint8_t entry[kHeaderImageBytes];
  PutI16(entry + kJournalKindOffset, kJournalHeaderImage);
  PutI16(entry + kJournalKeyOffset, static_cast<int16_t>(k));
  std::memcpy(entry + kHeaderImageHeaderOffset, image, kKeyHeaderBytes);
  PutI32(entry + kHeaderImageLinkOffset, link);
  if (!AppendJournalEntry(b, entry, kHeaderImageBytes)) return false;
  CurrentJournalOp.header_journaled = true;
  return true;
}

// Entries go to the journal's end at a position: a commit that had to
// reopen the journal leaves the file position at 0, which no write uses.
bool CommitJournal(FileBlock& b) {
  bool duplicated = true;
  return CommitDosFile(b.journal, duplicated);
}

bool TruncateJournal(FileBlock& b) {
  return CutJournal(b) && CommitJournal(b);
}

bool CreateJournal(FileBlock& b) {
  const uint8_t zero = 0;
  b.journal_end = 0;
  return CreateDosFile(b.journal) && AppendJournalEntry(b, &zero, 1) && CommitJournal(b);
}

namespace {

bool CommitDataAndIndex(FileBlock& b) {
  bool duplicated = true;
  if (!CommitDosFile(b.data_file, duplicated)) return false;
  return b.key_count == 0 || CommitDosFile(b.index_file, duplicated);
}

// A page image whose kind (its item count n) has been read: written back to
// its place through a buffer that then stays free, so that nothing of the
// replay is served from the cache.
bool ReplayPageImage(FileBlock& b, int n) {
  uint8_t key_bytes[2];
  if (!ReadDosFileExact(b.journal, key_bytes, 2)) return false;
  const int k = key_bytes[0];
  if (k < 1 || k > b.key_count) return Fail(kErrJournal);
  const KeyDescriptor& d = b.descriptors[k];
  const int32_t length = PageBytes(n, d.key_length);
  const int buffer = TakeScratchBuffer();
  if (buffer < 0) return false;
  // The rest of the entry goes to its own offsets in the buffer: the items
  // land where the page keeps them, the page number and leftmost child
  // behind them; then the page's first six bytes are made whole.
  uint8_t* image = BufferImage(buffer);
  if (!ReadDosFileExact(
          b.journal, image + kPageImageChildHighOffset,
          static_cast<uint16_t>(length + kPageImageTrailerBytes - kPageImageChildHighOffset))) {
    return false;
  }
  const int32_t page = GetI32(image + PageImagePageOffset(length));
  PageLayout::SetCount(image, n);
  PageLayout::SetLeftmost(image, GetI32(image + PageImageLeftmostOffset(length)));
  if (page < 1 || page > b.rows || !ValidPage(image, d.key_length, b.rows)) {
    return Fail(kErrJournal);
  }
  return WriteFileAt(b.index_file, SlotPosition(b, k, page), length, image);
}

// A data header image of a record removal names the removed record: its first
// four bytes become 0 (in use) again. They are put back only while they hold
// what the removal writes there, the image's first free (or a part of it, if
// the write was cut short), and only for a record that the image counts and
// that is not the head of its chain, so that bytes another writer left in
// the image with no meaning can never touch a record.
bool RestoreRemovedRecord(FileBlock& b, const uint8_t* image, const KeyHeader& h) {
  if (image[kRemovedTagOffset] != kRemovedTag) return true;
  const int32_t n = GetI32(image + kRemovedRecordOffset);
  if (n < 1 || n > h.page_count || n == h.first_free) return true;
  uint8_t now[4], link[4];
  if (!ReadFileAt(b.data_file, SlotPosition(b, 0, n), 4, now)) return false;
  PutI32(link, h.first_free);
  bool changed = false;
  for (int i = 0; i < 4; ++i) {
    if (now[i] != 0 && now[i] != link[i]) return true;
    changed = changed || now[i] != 0;
  }
  return !changed || WriteChainLink(b, n, 0, 0);
}

// A header image: the chain head it names gets its link back (for a record
// removal, the removed record its status), then the descriptor and the
// header on disk take the image.
bool ReplayHeaderImage(FileBlock& b) {
  uint8_t entry[kHeaderImageBytes];
  PutI16(entry + kJournalKindOffset, kJournalHeaderImage);
  if (!ReadDosFileExact(b.journal, entry + kJournalKeyOffset,
                        kHeaderImageBytes - kJournalKeyOffset)) {
    return false;
  }
  const int k = GetI16(entry + kJournalKeyOffset);
  if (k < 0 || k > b.key_count) return Fail(kErrJournal);
  KeyDescriptor& d = b.descriptors[k];
  const uint8_t* header = entry + kHeaderImageHeaderOffset;
  const KeyHeader h = DecodeKeyHeader(header);  // k = 0 shares the first 16 bytes
  const int32_t link = GetI32(entry + kHeaderImageLinkOffset);
  if (k == 0) {
    // first free, free count, record count, record length, key count
    if (h.page_size != d.size ||
        (GetI32(header + kDataImageKeyCountOffset) & 0xFF) != b.key_count ||
        !ValidChain(h.first_free, h.free_pages, h.page_count)) {
      return Fail(kErrJournal);
    }
  } else if (h.page_size != d.size || !ValidKeyHeader(h, b.rows)) {
    return Fail(kErrJournal);
  }
  if (link != kNoChainLink) {
    if (h.first_free < 1 || (link != kNoLink && (link < 1 || link > h.page_count))) {
      return Fail(kErrJournal);
    }
    if (!WriteChainLink(b, h.first_free, k, link)) return false;
  }
  if (k == 0 && !RestoreRemovedRecord(b, header, h)) return false;
  d.first_free = h.first_free;
  d.free_count = h.free_pages;
  d.count = h.page_count;
  if (k >= 1) {
    d.root = h.root;
    d.duplicates = h.duplicates;
    d.entries = h.entries;
  }
  if (!WriteKeyedFileHeader(b, k, 0)) return false;
  d.header_changed = false;
  return true;
}

}  // namespace

bool ReplayJournal(FileBlock& b) {
  DropCachedPages(b);
  if (!SeekDosFile(b.journal, 1)) {
    ResetIsamStatus();
    return Fail(kErrJournal);
  }
  bool end_mark = false;
  for (;;) {
    uint8_t kind_bytes[2];
    if (!ReadDosFileExact(b.journal, kind_bytes, 2)) break;
    const int16_t kind = GetI16(kind_bytes);
    if (kind >= 1 && kind <= kMaxItems) {
      if (!ReplayPageImage(b, kind)) break;
    } else if (kind == kJournalHeaderImage) {
      if (!ReplayHeaderImage(b)) break;
    } else if (kind == kJournalEndMark) {
      end_mark = true;
      break;
    } else {
      Fail(kErrJournal);
      break;
    }
  }
  if (end_mark) {
    if (b.descriptors[0].header_changed || !b.save_mode) {
      if (WriteKeyedFileHeader(b, 0, 0)) b.descriptors[0].header_changed = false;
    }
  } else if (IsamError == kErrShortRead) {
    // The journal ended, perhaps in the middle of an entry: every whole
    // entry before it has been applied.
    ResetIsamStatus();
  }
  // The restored images must be on disk before the journal that holds them
  // is cut (J7).
  if (IsamSuccess && CommitDataAndIndex(b) && TruncateJournal(b)) return true;
  ResetIsamStatus();
  return Fail(kErrJournal);
}

// J5 on success, J6 on failure.
void EndSaveModeOp(FileBlock& b, int k, const KeyDescriptor& before, int16_t undone_code) {
  ClearJournaledFlags();
  if (IsamError == 0) {
    if (CutJournal(b)) {
      // The operation stands whole and committed in the files, and its
      // images are cut off, so nothing is left to undo: a failed commit of
      // the cut journal is no failure of the operation. At worst a power loss
      // before the next commit of the journal brings the images back, and the
      // replay then removes this operation whole.
      if (!CommitJournal(b)) ResetIsamStatus();
      return;
    }
  }
  ResetIsamStatus();
  if (ReplayJournal(b)) {
    KeyDescriptor& d = b.descriptors[k];
    d.first_free = before.first_free;
    d.free_count = before.free_count;
    d.count = before.count;
    d.root = before.root;
    d.entries = before.entries;
    d.header_changed = false;
    Fail(undone_code);
  } else {
    b.damaged = true;
  }
}

}  // namespace keyfile
