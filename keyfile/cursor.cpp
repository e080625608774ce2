// Key operations and the key cursor.
//
// Each key has one cursor: a path from the root to the current entry. At the
// last level the index names the entry; above it index j means the subtree
// of item j's child (0: the leftmost child). Depth 0 on a valid path is the
// place outside the entries, from which next gives the first entry and
// previous the last.
#include "keyfile/cache_internal.h"
#include "keyfile/engine_internal.h"
#include "keyfile/status.h"

namespace keyfile {

namespace {

bool CheckKey(const FileBlock* block, int16_t key, int16_t code) {
  if (key < 1 || key > block->key_count) return Fail(code);
  return true;
}

// The page of the cursor path's last level, found first where the cursor
// saw it last.
PagePin FetchLastLevel(FileBlock& b, int k) {
  KeyDescriptor& d = b.descriptors[k];
  return FetchPage(b, d.path[d.depth - 1].page, k, d.path_buffer);
}

// Returns the entry at the cursor path's last level.
bool TakeCurrent(FileBlock& b, int k, RecordRef& ref, KeyString& value) {
  KeyDescriptor& d = b.descriptors[k];
  const PathLevel& level = d.path[d.depth - 1];
  PagePin pin = FetchLastLevel(b, k);
  if (!pin) return false;
  if (level.index < 1 || level.index > PageLayout::Count(pin.image())) return FailDamaged(b);
  TakeItem(PageLayout(d.key_length).Item(pin.image(), level.index), ref, value);
  return true;
}

bool StepNext(FileBlock& b, int k, RecordRef& ref, KeyString& value) {
  KeyDescriptor& d = b.descriptors[k];
  const PageLayout layout(d.key_length);
  d.path_valid = false;
  int32_t page = d.root;
  if (d.depth > 0) {
    PathLevel& level = d.path[d.depth - 1];
    PagePin pin = FetchLastLevel(b, k);
    if (!pin) return false;
    const int n = PageLayout::Count(pin.image());
    if (level.index > n) return FailDamaged(b);
    page = layout.Child(pin.image(), level.index);
    if (page == 0 && level.index < n) {
      // The next entry is in the same leaf: most steps end here.
      ++level.index;
      TakeItem(layout.Item(pin.image(), level.index), ref, value);
      d.path_valid = true;
      return true;
    }
  }
  while (page != 0) {
    if (d.depth == kMaxDepth) return FailDamaged(b);
    PagePin pin = FetchPage(b, page, k);
    if (!pin) return false;
    d.path[d.depth++] = {page, 0};
    page = PageLayout::Leftmost(pin.image());
  }
  if (d.depth > 0) {
    PagePin pin = FetchLastLevel(b, k);
    if (!pin) return false;
    while (d.depth >= 2 && d.path[d.depth - 1].index >= PageLayout::Count(pin.image())) {
      --d.depth;
      pin = FetchLastLevel(b, k);
      if (!pin) return false;
    }
    PathLevel& level = d.path[d.depth - 1];
    if (level.index < PageLayout::Count(pin.image())) {
      ++level.index;
      TakeItem(layout.Item(pin.image(), level.index), ref, value);
    } else {
      d.depth = 0;  // past the last entry
    }
  }
  d.path_valid = true;
  if (d.depth == 0) return Fail(kErrNoNextKey);
  return true;
}

bool StepPrevious(FileBlock& b, int k, RecordRef& ref, KeyString& value) {
  KeyDescriptor& d = b.descriptors[k];
  const PageLayout layout(d.key_length);
  d.path_valid = false;
  int32_t page = d.root;
  if (d.depth > 0) {
    PathLevel& level = d.path[d.depth - 1];
    PagePin pin = FetchLastLevel(b, k);
    if (!pin) return false;
    if (level.index < 1 || level.index > PageLayout::Count(pin.image())) return FailDamaged(b);
    --level.index;
    page = layout.Child(pin.image(), level.index);
    if (page == 0 && level.index > 0) {
      // The previous entry is in the same leaf.
      TakeItem(layout.Item(pin.image(), level.index), ref, value);
      d.path_valid = true;
      return true;
    }
  }
  while (page != 0) {
    if (d.depth == kMaxDepth) return FailDamaged(b);
    PagePin pin = FetchPage(b, page, k);
    if (!pin) return false;
    const int n = PageLayout::Count(pin.image());
    d.path[d.depth++] = {page, static_cast<uint8_t>(n)};
    page = layout.Child(pin.image(), n);
  }
  if (d.depth > 0) {
    while (d.depth >= 2 && d.path[d.depth - 1].index == 0) --d.depth;
    if (d.path[d.depth - 1].index > 0) {
      if (!TakeCurrent(b, k, ref, value)) return false;
    } else {
      d.depth = 0;  // before the first entry
    }
  }
  d.path_valid = true;
  if (d.depth == 0) return Fail(kErrNoPreviousKey);
  return true;
}

bool Locate(FileBlock& b, int k, RecordRef& ref, KeyString& value, int16_t direction) {
  if (SearchKeyPath(b, k, ref, value)) return true;
  if (IsamError != 0) return false;
  IsamSuccess = true;
  if (direction > 0) return StepNext(b, k, ref, value);
  if (direction < 0) {
    if (b.descriptors[k].depth > 0) return TakeCurrent(b, k, ref, value);
    return Fail(kErrNoPreviousKey);
  }
  return Fail(kErrEntryAbsent);
}

bool IsNotFound(int16_t code) {
  return code == 0 || (code >= 10200 && code <= 10299);
}

// An insert or removal of an entry, framed in save mode by the journal.
void ChangeKey(FileBlock& b, int k, RecordRef ref, const KeyString& value, bool insert) {
  KeyDescriptor& d = b.descriptors[k];
  const KeyDescriptor before = d;
  b.op_changed = false;
  JournalOp& op = CurrentJournalOp;
  if (b.save_mode) {
    BeginJournalOp();
    BuildHeaderImage(b, k, op.header_image);
    if (!insert) JournalHeaderImage(b, k, op.header_image, kNoChainLink);
  }
  if (IsamSuccess) {
    if (insert) {
      InsertKeyTree(b, k, ref, value);
    } else {
      DeleteKeyTree(b, k, ref, value);
    }
  }
  const bool done = IsamSuccess;
  if (b.save_mode) {
    if (done) {
      // The header image precedes the commit, and every image is on disk
      // before the pages and the header are written (journal rules J4, J5).
      bool duplicated = true;
      if ((op.header_journaled || JournalHeaderImage(b, k, op.header_image, kNoChainLink)) &&
          CommitJournal(b)) {
        ClearJournaledFlags();
        if (FlushPages(b, false)) CommitDosFile(b.index_file, duplicated);
      }
    }
    EndSaveModeOp(b, k, before, insert ? kErrUndoneInsertKey : kErrUndoneRemoveKey);
  } else if (IsamError != 0) {
    NoteChangeFailure(b);
  }
  if (!IsamSuccess && IsamError == 0) Fail(insert ? kErrEntryPresent : kErrEntryNotFound);
}

}  // namespace

void InsertKey(FileBlock* block, int16_t key, RecordRef ref, const KeyString& value) {
  ResetIsamStatus();
  if (!CheckKey(block, key, kErrInsertKeyNumber)) return;
  if (value.length > block->descriptors[key].key_length) {
    Fail(kErrKeyTooLong);
    return;
  }
  ChangeKey(*block, key, ref, value, true);
}

void RemoveKey(FileBlock* block, int16_t key, RecordRef ref, const KeyString& value) {
  ResetIsamStatus();
  if (!CheckKey(block, key, kErrRemoveKeyNumber)) return;
  ChangeKey(*block, key, ref, value, false);
}

void ResetKeyCursor(FileBlock* block, int16_t key) {
  ResetIsamStatus();
  if (!CheckKey(block, key, kErrResetKeyNumber)) return;
  KeyDescriptor& d = block->descriptors[key];
  d.depth = 0;
  d.path_valid = true;
}

void StepToNextKey(FileBlock* block, int16_t key, RecordRef& ref, KeyString& value) {
  ResetIsamStatus();
  if (!CheckKey(block, key, kErrNextKeyNumber)) return;
  KeyDescriptor& d = block->descriptors[key];
  if (!d.path_valid) {
    if (!d.reposition) {
      Fail(kErrNoNextPosition);
      return;
    }
    // Re-find the place from the entry the caller last had.
    RecordRef at = ref;
    SearchKeyPath(*block, key, at, value);
    if (IsamError != 0) return;
    IsamSuccess = true;
  }
  StepNext(*block, key, ref, value);
}

void StepToPreviousKey(FileBlock* block, int16_t key, RecordRef& ref, KeyString& value) {
  ResetIsamStatus();
  if (!CheckKey(block, key, kErrPreviousKeyNumber)) return;
  KeyDescriptor& d = block->descriptors[key];
  if (!d.path_valid) {
    if (!d.reposition) {
      Fail(kErrNoPreviousPosition);
      return;
    }
    RecordRef at = ref;
    KeyString here = value;
    if (!Locate(*block, key, at, here, 0)) {
      if (IsamError != kErrEntryAbsent) return;
      // The entry is gone: the one before it is the result.
      ResetIsamStatus();
      Locate(*block, key, ref, value, -1);
      return;
    }
  }
  StepPrevious(*block, key, ref, value);
}

void FindExactKey(FileBlock* block, int16_t key, RecordRef& ref, const KeyString& value) {
  ResetIsamStatus();
  if (!CheckKey(block, key, kErrFindExactKeyNumber)) return;
  FileBlock& b = *block;
  RecordRef found = 0;
  if (SearchKeyPath(b, key, found, value)) {
    ref = found;
    return;
  }
  if (IsamError == 0 && b.descriptors[key].duplicates) {
    // Stored records are above 0, so the search stopped just before the
    // first entry of the key, if there is one.
    IsamSuccess = true;
    KeyString next;
    if (StepNext(b, key, found, next) && next == value) {
      ref = found;
      return;
    }
  }
  if (IsNotFound(IsamError)) Fail(kErrKeyNotFound);
}

void FindKeyAtLeast(FileBlock* block, int16_t key, RecordRef& ref, KeyString& value) {
  ResetIsamStatus();
  if (!CheckKey(block, key, kErrFindAtLeastKeyNumber)) return;
  FileBlock& b = *block;
  ref = 0;
  if (SearchKeyPath(b, key, ref, value)) return;
  if (IsamError == 0) {
    IsamSuccess = true;
    if (StepNext(b, key, ref, value)) return;
  }
  if (IsNotFound(IsamError)) Fail(kErrNoKeyAtLeast);
}

void LocateKeyAndRef(FileBlock* block, int16_t key, RecordRef& ref, KeyString& value,
                     int16_t direction) {
  ResetIsamStatus();
  if (!CheckKey(block, key, kErrLocateKeyNumber)) return;
  Locate(*block, key, ref, value, direction);
}

bool HasKeyAndRef(FileBlock* block, int16_t key, RecordRef ref, const KeyString& value) {
  ResetIsamStatus();
  if (!CheckKey(block, key, kErrHasKeyNumber)) return false;
  bool found = false;
  return HasEntry(*block, key, ref, value, found) && found;
}

void SetKeyReposition(FileBlock* block, int16_t key) {
  ResetIsamStatus();
  if (CheckKey(block, key, kErrSetRepositionKeyNumber)) block->descriptors[key].reposition = true;
}

void ClearKeyReposition(FileBlock* block, int16_t key) {
  ResetIsamStatus();
  if (CheckKey(block, key, kErrClearRepositionKeyNumber)) {
    block->descriptors[key].reposition = false;
  }
}

void GetKeyReposition(FileBlock* block, int16_t key, bool& flag) {
  ResetIsamStatus();
  if (CheckKey(block, key, kErrGetRepositionKeyNumber)) flag = block->descriptors[key].reposition;
}

}  // namespace keyfile
