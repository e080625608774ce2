// Records of the data file and the free chains of records and pages.
//
// The data file's descriptor 0 and each key's descriptor k keep a chain of
// freed numbers: the first four bytes of a freed record or page hold the next
// number, -1 at the end. Every link read from disk is checked before use.
#include <cstring>

#include "keyfile/engine_internal.h"
#include "keyfile/status.h"

namespace keyfile {

namespace {

const DosFileRef& FileOf(const FileBlock& b, int k) {
  return k == 0 ? b.data_file : b.index_file;
}

bool CheckBlockRecordBuffer(const FileBlock& b, size_t size, int16_t code) {
  if (size < static_cast<size_t>(b.descriptors[0].size)) return Fail(code);
  return true;
}

bool WriteDataHeaderIfChanged(FileBlock& b) {
  KeyDescriptor& d0 = b.descriptors[0];
  if (d0.header_changed) {
    if (!WriteKeyedFileHeader(b, 0, 0)) return false;
    d0.header_changed = false;
  }
  bool duplicated = true;
  return CommitDosFile(b.data_file, duplicated);
}

}  // namespace

void NoteChangeFailure(FileBlock& b) {
  if (!b.save_mode && b.op_changed) b.damaged = true;
}

bool FailDamaged(FileBlock& b) {
  b.damaged = true;
  return Fail(kErrDamaged);
}

bool WriteChainLink(FileBlock& b, int32_t n, int k, int32_t link) {
  uint8_t bytes[4];
  PutI32(bytes, link);
  b.op_changed = true;
  return WriteFileAt(FileOf(b, k), SlotPosition(b, k, n), 4, bytes);
}

bool AllocateRecordOrPage(FileBlock& b, int32_t& n, int k) {
  KeyDescriptor& d = b.descriptors[k];
  d.header_changed = true;
  // In save mode the key header image carries one chain link only, so only
  // the first page of an operation may come from the chain (journal rule J4).
  const bool chain_allowed = !(k >= 1 && b.save_mode && CurrentJournalOp.took_from_chain);
  if (d.first_free == kNoLink || !chain_allowed) {
    d.taken_from_chain = false;
    ++d.count;
    if (k >= 1 && d.count > b.rows) {
      const int64_t row = static_cast<int64_t>(b.rows) + 1;
      if (!ExtendDosFile(b.index_file, row * b.row_size, b.row_size)) {
        --d.count;
        return false;
      }
      ++b.rows;
    }
    n = d.count;
    b.op_changed = true;
    return true;
  }
  const int32_t head = d.first_free;
  if (head < 1 || head > d.count || d.free_count < 1) return FailDamaged(b);
  uint8_t bytes[4];
  if (!ReadFileAt(FileOf(b, k), SlotPosition(b, k, head), 4, bytes)) return false;
  const int32_t next = GetI32(bytes);
  // A link is -1 or a number in 1..count, and -1 exactly at the last member:
  // a cycle or a live record on the chain shows up here.
  if (next == 0 || next < kNoLink || next > d.count || (next == kNoLink) != (d.free_count == 1)) {
    return FailDamaged(b);
  }
  d.first_free = next;
  --d.free_count;
  d.taken_from_chain = true;
  if (k >= 1) CurrentJournalOp.took_from_chain = true;
  n = head;
  b.op_changed = true;
  return true;
}

bool FreeRecordOrPage(FileBlock& b, int32_t n, int k) {
  KeyDescriptor& d = b.descriptors[k];
  d.header_changed = true;
  if (!WriteChainLink(b, n, k, d.first_free)) return false;
  d.first_free = n;
  ++d.free_count;
  return true;
}

bool MarkFileBlockUnclean(FileBlock& b) {
  if (b.unclean_marked) return true;
  if (!b.save_mode) {
    // The mark must be on disk before any other write of this session, so
    // that an interrupted session is always found out at the next open.
    const uint8_t one = 1;
    if (!WriteFileAt(b.data_file, kUncleanOffset, 1, &one)) return false;
    bool duplicated = true;
    if (!CommitDosFile(b.data_file, duplicated)) return false;
  }
  b.unclean_marked = true;
  return true;
}

void ReadRecordDirect(FileBlock* block, RecordRef ref, std::span<uint8_t> buffer) {
  ResetIsamStatus();
  FileBlock& b = *block;
  if (!CheckBlockRecordBuffer(b, buffer.size(), kErrShortRead)) return;
  if (ref < 0) {
    Fail(kErrShortRead);
    return;
  }
  ReadFileAt(b.data_file, SlotPosition(b, 0, ref), b.descriptors[0].size, buffer.data());
}

void ReadRecord(FileBlock* block, RecordRef ref, std::span<uint8_t> buffer) {
  ReadRecordDirect(block, ref, buffer);
}

void WriteRecord(FileBlock* block, RecordRef ref, std::span<const uint8_t> buffer) {
  ResetIsamStatus();
  FileBlock& b = *block;
  KeyDescriptor& d0 = b.descriptors[0];
  if (ref < 1 || ref > d0.count) {
    Fail(kErrWriteRecordRef);
    return;
  }
  if (!CheckBlockRecordBuffer(b, buffer.size(), kErrShortWrite)) return;
  b.op_changed = false;
  if (!MarkFileBlockUnclean(b)) return;
  b.op_changed = true;
  if (WriteFileAt(b.data_file, SlotPosition(b, 0, ref), d0.size, buffer.data()) && b.save_mode) {
    WriteDataHeaderIfChanged(b);
  }
  if (!IsamSuccess) NoteChangeFailure(b);
}

void InsertRecord(FileBlock* block, RecordRef& ref, std::span<const uint8_t> buffer) {
  ResetIsamStatus();
  FileBlock& b = *block;
  KeyDescriptor& d0 = b.descriptors[0];
  if (!CheckBlockRecordBuffer(b, buffer.size(), kErrShortWrite)) return;
  b.op_changed = false;
  if (!MarkFileBlockUnclean(b)) return;
  const KeyDescriptor before = d0;
  uint8_t image[kKeyHeaderBytes];
  if (b.save_mode) {
    BeginJournalOp();
    BuildHeaderImage(b, 0, image);
  }
  int32_t n = 0;
  if (AllocateRecordOrPage(b, n, 0)) {
    const bool appended = !d0.taken_from_chain;
    bool journaled = true;
    if (b.save_mode) {
      const int32_t link = appended ? kNoChainLink : d0.first_free;
      journaled = JournalHeaderImage(b, 0, image, link) && CommitJournal(b);
    }
    bool ok = journaled && WriteFileAt(b.data_file, SlotPosition(b, 0, n), d0.size, buffer.data());
    if (!ok && appended) {
      // The number is given back, and with it the only change: bytes the
      // write left past the last record belong to no record.
      --d0.count;
      b.op_changed = false;
    } else if (!ok && journaled) {
      // A write cut short may have put the record's first bytes, a live
      // status among them, over the slot's chain link, and a rebuild would
      // take that half record for a live one: the link goes back, and with
      // it the slot to the head of the chain.
      const KeptIsamStatus kept;
      if (WriteChainLink(b, n, 0, d0.first_free)) {
        d0.first_free = n;
        ++d0.free_count;
        b.op_changed = false;
      }
    }
    if (ok && b.save_mode) ok = WriteDataHeaderIfChanged(b);
    if (ok) ref = n;
  }
  if (b.save_mode) {
    EndSaveModeOp(b, 0, before, kErrUndoneInsertRecord);
  } else if (!IsamSuccess) {
    NoteChangeFailure(b);
  }
}

void RemoveRecord(FileBlock* block, RecordRef ref) {
  ResetIsamStatus();
  FileBlock& b = *block;
  KeyDescriptor& d0 = b.descriptors[0];
  if (ref < 1 || ref > d0.count) {
    Fail(kErrRemoveRecordRef);
    return;
  }
  // A deleted record holds a chain link (never 0) in its first four bytes;
  // putting it on the chain twice would give its number out twice.
  uint8_t status[4];
  if (!ReadFileAt(b.data_file, SlotPosition(b, 0, ref), 4, status)) {
    // Nothing has changed; in save mode every failed removal reports that
    // the file is as it was.
    if (b.save_mode) {
      ResetIsamStatus();
      Fail(kErrUndoneRemoveRecord);
    }
    return;
  }
  if (GetI32(status) != 0) {
    Fail(kErrRemoveRecordRef);
    return;
  }
  b.op_changed = false;
  if (!MarkFileBlockUnclean(b)) return;
  const KeyDescriptor before = d0;
  bool ok = true;
  if (b.save_mode) {
    BeginJournalOp();
    uint8_t image[kKeyHeaderBytes];
    BuildHeaderImage(b, 0, image);
    image[kRemovedTagOffset] = kRemovedTag;
    PutI32(image + kRemovedRecordOffset, ref);
    ok = JournalHeaderImage(b, 0, image, kNoChainLink) && CommitJournal(b);
  }
  if (ok && !FreeRecordOrPage(b, ref, 0)) {
    // A link write cut short leaves a status that is neither the live
    // record's nor a link, and a rebuild would drop the record: the live
    // status goes back.
    ok = false;
    const KeptIsamStatus kept;
    if (WriteFileAt(b.data_file, SlotPosition(b, 0, ref), 4, status)) b.op_changed = false;
  }
  if (ok && b.save_mode) WriteDataHeaderIfChanged(b);
  if (b.save_mode) {
    EndSaveModeOp(b, 0, before, kErrUndoneRemoveRecord);
  } else if (!IsamSuccess) {
    NoteChangeFailure(b);
  }
}

int32_t LiveRecordCount(FileBlock* block) {
  ResetIsamStatus();
  const KeyDescriptor& d0 = block->descriptors[0];
  return d0.count - d0.free_count;
}

int32_t FreeRecordCount(FileBlock* block) {
  ResetIsamStatus();
  return block->descriptors[0].free_count;
}

}  // namespace keyfile
