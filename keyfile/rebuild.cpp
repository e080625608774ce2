#include "keyfile/rebuild.h"

#include <algorithm>
#include <cstring>

#include "keyfile/arena_internal.h"
#include "keyfile/engine_internal.h"
#include "keyfile/status.h"
#include "platform/pc/runtime.h"

namespace keyfile {

RebuildProgressRoutine RebuildProgressProc;
bool RebuildAbort = false;
uint16_t RebuildSkipKey = 0;
bool RebuildAddEmptyKeys = true;

namespace {

constexpr int32_t kMaxRebuildRecordLength = 65535;

// One run of the rebuild: its names, files and buffers.
struct Run {
  std::string data_name;   // DATA.DAT, old and new
  std::string index_name;  // INDEX.IX
  std::string journal_name;
  std::string save_name;   // SAVE.SAV
  std::string log_name;    // DATA.MSG
  std::string block_name;  // "DATA;INDEX" for the engine
  bool separate_save = false;

  int32_t old_length = 0;
  int32_t new_length = 0;
  uint8_t* old_record = nullptr;
  uint8_t* new_record = nullptr;

  DosFileRef save;
  FileBlock* block = nullptr;
  // DATA.DAT no longer holds data that exists nowhere else: it was moved to
  // the save copy, or the new file has replaced it.
  bool data_replaced = false;
  bool save_deleted = false;

  std::span<uint8_t> OldRecord() const { return {old_record, static_cast<size_t>(old_length)}; }
  std::span<uint8_t> NewRecord() const { return {new_record, static_cast<size_t>(new_length)}; }
};

// The run in progress, for the exit step.
Run* active_run = nullptr;
bool exit_step_installed = false;

void SetUpNames(Run& run, std::string_view name) {
  const SplitName split = SplitFileBlockName(name);
  // The save part is the third of up to three ";"-separated parts, taken as
  // SplitFileBlockName takes the others: blanks removed, cut to 128.
  std::string text;
  for (char c : name.substr(0, kMaxFileBlockName)) {
    if (c != ' ') text += c;
  }
  std::string save_base = split.data;
  const size_t first = text.find(';');
  const size_t second = first == std::string::npos ? first : text.find(';', first + 1);
  if (second != std::string::npos) {
    std::string third = text.substr(second + 1);
    third.resize(std::min(third.size(), third.find(';')));
    if (!third.empty()) {
      save_base = third;
      run.separate_save = true;
    }
  }
  run.data_name = ForceExtension(split.data, "DAT");
  run.index_name = ForceExtension(split.index, "IX");
  run.journal_name = ForceExtension(split.data, "DIA");
  run.log_name = ForceExtension(split.data, "MSG");
  run.save_name = ForceExtension(save_base, "SAV");
  run.block_name = split.data + ";" + split.index;
}

// Copies DATA.DAT to a save copy named apart (which may be on another drive)
// and deletes DATA.DAT; the index goes first, as it is of no use without its
// data file. A copy that fails leaves DATA.DAT and no part of a save copy.
bool CopyDataToSave(const Run& run) {
  ResetIsamStatus();
  DeleteDosFileQuietly(run.index_name);
  if (CopyDosFile(run.data_name, run.save_name, true)) return true;
  DeleteDosFileQuietly(run.save_name);
  return false;
}

bool RenameDataToSave(const Run& run) {
  DosFileRef data;
  MakeDosFileRef(data, run.data_name);
  return RenameDosFile(data, run.save_name);
}

// The create's own checks, made before anything on disk is moved.
bool CheckArguments(int32_t new_length, int32_t old_length, int16_t key_count,
                    const KeyDefinitions& keys) {
  if (new_length > kMaxRebuildRecordLength || old_length > kMaxRebuildRecordLength) {
    return Fail(IsamRecordTooLong);
  }
  if (new_length < kMinRecordLength || old_length < kMinRecordLength) {
    return Fail(kErrRecordLength);
  }
  if (key_count < 0 || key_count > kMaxKeys) return Fail(kErrKeyCount);
  for (int k = 0; k < key_count; ++k) {
    if (keys[k].length < 1 || keys[k].length > kMaxKeyLength) return Fail(kErrKeyLength);
  }
  return true;
}

void FreeBuffers(Run& run) {
  ArenaFree(run.old_record, static_cast<size_t>(run.old_length));
  ArenaFree(run.new_record, static_cast<size_t>(run.new_length));
  run.old_record = nullptr;
  run.new_record = nullptr;
}

// Closes the new block so that it stays marked unclean on disk.
void CloseBlockUnclean(Run& run) {
  for (int attempt = 0; attempt < 2 && run.block != nullptr; ++attempt) {
    if (!IsOpenBlock(run.block)) {
      run.block = nullptr;  // closed by the engine's own exit step
      break;
    }
    run.block->damaged = true;
    CloseKeyedFile(run.block);  // a drive that is not ready keeps it open: once more
  }
}

// Ends a failed run so that only the save copy holds the data; the result is
// `code`, or the error of moving the new data file aside.
void AbandonRebuild(Run& run, int16_t code) {
  if (run.save.handle >= 0) CloseDosFile(run.save);
  FreeBuffers(run);
  CloseBlockUnclean(run);
  ResetIsamStatus();
  int16_t result = code;
  if (!run.save_deleted) {
    if (run.data_replaced) {
      DeleteDosFileQuietly(run.data_name);
      DeleteDosFileQuietly(run.index_name);
      DeleteDosFileQuietly(run.journal_name);
    }
  } else {
    DeleteDosFileQuietly(run.index_name);
    // The new data file, which holds every record, becomes the save copy.
    if (!RenameDataToSave(run) && !(run.separate_save && CopyDataToSave(run))) result = IsamError;
  }
  active_run = nullptr;
  ResetIsamStatus();
  Fail(result);
}

// A program that ends while a rebuild runs (Ctrl-Break, a signal) ends the
// run as an abort would. The step runs before the engine's, which closes
// every block still open.
void InstallExitStep() {
  if (exit_step_installed) return;
  exit_step_installed = true;
  pc::InstallExitProc([] {
    exit_step_installed = false;
    if (active_run != nullptr) AbandonRebuild(*active_run, IsamRebuildAborted);
  });
}

// Step 4: the save copy exists and is the source, or the run must not start.
bool MoveDataAside(Run& run) {
  if (RenameDataToSave(run)) {
    run.data_replaced = true;
    return true;
  }
  ResetIsamStatus();
  // The rename never replaces a file: an existing save copy is the source,
  // and DATA.DAT, where there is one, is replaced by the new file.
  const bool save_exists = PathExists(run.save_name);
  ResetIsamStatus();
  if (save_exists) return true;
  if (!run.separate_save) return Fail(IsamNoSaveCopy);
  if (!CopyDataToSave(run)) return false;
  run.data_replaced = true;
  return true;
}

// An opener that holds DATA.DAT (another process) would go on writing into
// the moved file and, through its index, into the new one. The move aside
// holds DATA.DAT's lock, so that such an opener refuses the run (10330) before
// anything moves; a data file that cannot be opened is left to the move.
bool HoldDataFile(const Run& run, DosFileRef& held) {
  MakeDosFileRef(held, run.data_name);
  if (!OpenDosFile(held)) {
    ResetIsamStatus();
    return true;
  }
  if (LockDosFile(held)) return true;
  const KeptIsamStatus kept;
  CloseDosFile(held);
  return false;
}

// Step 4 under DATA.DAT's lock; the lock goes before the create takes its own.
bool TakeSaveCopy(Run& run) {
  DosFileRef held;
  if (!HoldDataFile(run, held)) return false;
  const bool taken = MoveDataAside(run);
  if (held.handle >= 0) {
    const KeptIsamStatus kept;
    CloseDosFile(held);
  }
  return taken;
}

bool WriteLogText(const DosFileRef& log, const uint8_t* bytes, size_t count) {
  return WriteDosFile(log, bytes, static_cast<uint16_t>(count));
}

bool WriteLogText(const DosFileRef& log, const std::string& text) {
  return WriteLogText(log, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Appends one entry for a refused duplicate to DATA.MSG and puts it on the
// disk: the entry may be the only copy of the record once it is removed.
bool LogDuplicate(const Run& run, const KeyString& key, int16_t k) {
  DosFileRef log;
  MakeDosFileRef(log, run.log_name);
  if (OpenDosFile(log)) {
    if (!SeekDosFileEnd(log)) {
      const KeptIsamStatus kept;
      CloseDosFile(log);
      return false;
    }
  } else {
    if (IsamError != kErrFileNotFound) return false;
    ResetIsamStatus();
    if (!CreateDosFile(log)) return false;
  }
  const std::string head = "Key " + key.str() + "\r\nwith the number " + std::to_string(k) +
                           " duplicate!\r\nData record - Dump follows\r\n\r\n";
  bool duplicated = true;
  const bool ok = WriteLogText(log, head) &&
                  WriteLogText(log, run.new_record, static_cast<size_t>(run.new_length)) &&
                  WriteLogText(log, "\r\n") && CommitDosFile(log, duplicated);
  if (!ok) {
    const KeptIsamStatus kept;
    CloseDosFile(log);
    return false;
  }
  return CloseDosFile(log);
}

// Key number k's key of the record in the new-record buffer, or false when
// the run does not insert it.
bool BuiltKey(const Run& run, const KeyBuilderProc& builder, int16_t k, KeyString& key) {
  key = KeyString(builder(run.NewRecord(), k));
  return key.length > 0 || RebuildAddEmptyKeys;
}

// Takes record r out of the file with the keys 1..k-1 the run gave it.
bool RemoveDuplicate(Run& run, const KeyBuilderProc& builder, RecordRef r, int16_t k,
                     uint16_t skip) {
  for (int16_t j = 1; j < k; ++j) {
    KeyString key;
    if (j == skip || !BuiltKey(run, builder, j, key)) continue;
    RemoveKey(run.block, j, r, key);
    if (!IsamSuccess) return false;
  }
  RemoveRecord(run.block, r);
  return IsamSuccess;
}

void Progress(int16_t key, int32_t count, int32_t written, const Run& run) {
  if (RebuildProgressProc) RebuildProgressProc(key, count, written, run.NewRecord());
}

// Steps 7 and 8: every accepted record of the save copy into the new file.
bool CopyPhase(Run& run, const RecordConvertProc& convert) {
  MakeDosFileRef(run.save, run.save_name);
  if (!OpenDosFile(run.save)) return false;
  const auto length = static_cast<uint16_t>(run.old_length);
  uint16_t got = 0;
  if (!ReadDosFile(run.save, run.old_record, length, got)) return false;  // record 0, the header
  int32_t read = 0;
  int32_t written = 0;
  for (;;) {
    if (!ReadDosFile(run.save, run.old_record, length, got)) return false;
    if (got < length) break;  // the end; a trailing partial record is dropped
    ++read;
    if (convert(run.OldRecord(), run.NewRecord()) && !RebuildAbort) {
      RecordRef ref = 0;
      InsertRecord(run.block, ref, run.NewRecord());
      if (!IsamSuccess) return false;
      ++written;
    }
    if (!RebuildAbort) Progress(0, read, written, run);
    if (RebuildAbort) return Fail(IsamRebuildAborted);
  }
  return true;
}

// Step 9: the new data file, still marked unclean, reaches the disk before
// the save copy, its only other copy, is deleted.
bool ReleaseSaveCopy(Run& run) {
  FileBlock& b = *run.block;
  bool duplicated = true;
  if (!WriteKeyedFileHeader(b, 0, 1) || !CommitDosFile(b.data_file, duplicated)) return false;
  if (!CloseDosFile(run.save)) return false;
  DosFileRef save;
  MakeDosFileRef(save, run.save_name);
  if (!DeleteDosFile(save)) return false;
  run.save_deleted = true;
  return true;
}

// Step 11: every key but the skipped one, built from the records.
bool KeyPhase(Run& run, int16_t key_count, const KeyBuilderProc& builder, uint16_t skip) {
  const int32_t n = LiveRecordCount(run.block);
  for (int16_t k = 1; k <= key_count; ++k) {
    if (k == skip) continue;
    int32_t written = 0;
    for (RecordRef r = 1; r <= n; ++r) {
      ReadRecord(run.block, r, run.NewRecord());
      if (!IsamSuccess) return false;
      if (GetI32(run.new_record) != 0) continue;  // a duplicate taken out by an earlier key
      KeyString key;
      const bool insert = BuiltKey(run, builder, k, key);
      if (RebuildAbort) return Fail(IsamRebuildAborted);
      if (insert) {
        InsertKey(run.block, k, r, key);
        if (IsamSuccess) {
          ++written;
        } else if (IsamError == kErrEntryPresent) {
          if (!LogDuplicate(run, key, k) || !RemoveDuplicate(run, builder, r, k, skip)) {
            return false;
          }
        } else {
          return false;
        }
      }
      Progress(k, r, written, run);
      if (RebuildAbort) return Fail(IsamRebuildAborted);
    }
  }
  return true;
}

}  // namespace

bool CopyLiveRecord(std::span<const uint8_t> old_record, std::span<uint8_t> new_record) {
  if (old_record.size() < 4 || GetI32(old_record.data()) != 0) return false;
  std::memcpy(new_record.data(), old_record.data(), std::min(old_record.size(), new_record.size()));
  return true;
}

void RebuildKeyedFile(std::string_view name, int32_t record_length, int16_t key_count,
                      const KeyDefinitions& keys, const KeyBuilderProc& builder) {
  RebuildKeyedFileWorker(name, record_length, key_count, keys, record_length, builder,
                         CopyLiveRecord);
}

void RebuildKeyedFileWorker(std::string_view name, int32_t new_record_length, int16_t key_count,
                            const KeyDefinitions& keys, int32_t old_record_length,
                            const KeyBuilderProc& builder, const RecordConvertProc& convert) {
  ResetIsamStatus();
  RebuildAbort = false;
  const uint16_t skip = RebuildSkipKey;
  RebuildSkipKey = 0;
  Run run;
  SetUpNames(run, name);
  if (!CheckArguments(new_record_length, old_record_length, key_count, keys)) return;
  if (!TakeSaveCopy(run)) return;
  InstallExitStep();
  active_run = &run;

  CreateKeyedFile(run.block, run.block_name, new_record_length, key_count, keys);
  // A failed create may have made a data file that replaces the old one,
  // unless another opener holds the file.
  if (IsamSuccess || IsamError != kErrLocked) run.data_replaced = true;
  if (!IsamSuccess) return AbandonRebuild(run, IsamError);
  // Every close of this block but the run's last leaves it marked unclean.
  run.block->damaged = true;

  run.old_length = old_record_length;
  run.new_length = new_record_length;
  run.old_record = static_cast<uint8_t*>(ArenaGet(static_cast<size_t>(old_record_length)));
  run.new_record = static_cast<uint8_t*>(ArenaGet(static_cast<size_t>(new_record_length)));
  if (run.old_record == nullptr || run.new_record == nullptr) {
    return AbandonRebuild(run, IsamRebuildNoMemory);
  }

  if (!CopyPhase(run, convert) || !ReleaseSaveCopy(run) ||
      !KeyPhase(run, key_count, builder, skip)) {
    return AbandonRebuild(run, IsamError);
  }

  FreeBuffers(run);
  run.block->damaged = false;
  CloseKeyedFile(run.block);
  if (!IsamSuccess) return AbandonRebuild(run, IsamError);
  active_run = nullptr;
}

}  // namespace keyfile
