/*
 * Runs the engine's operations on a practice data file with two keys, and keeps record and keys in
 * step when one of several operations fails. Single operations go through Retry, which repeats
 * them on a lock for as long as the user wants and can report other errors. The compound ones,
 * StoreNew, StoreChange, ReplaceKey and RemoveWhole, take back their finished steps through Undo.
 * The free functions at the end start the engine, open, rebuild and close, in that order of use,
 * and end the program where it cannot go on without the file.
 */
#include "patients/practice_file.h"

#include <string>

#include "keyfile/status.h"
#include "patients/practice_input.h"
#include "patients/text_helpers.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/runtime.h"

namespace patients {

using keyfile::FileBlock;
using keyfile::IsamError;
using keyfile::IsamSuccess;
using keyfile::KeyString;
using keyfile::RecordRef;

// The 4 is a width, not a limit: a five-digit code such as 10230 is shown in full.
void ShowIsamError(int16_t code, const PracticeColours& colours) {
  ShowMessageWait("IsamError : " + NumberText(code, 4), true, colours);
}

// Called back by the engine during a rebuild. It reads only when a key or click is waiting, so the
// rebuild never stops for input. Esc and Ctrl-C set the engine's abort flag; other keys are
// swallowed.
void ShowRebuildProgress(int16_t key, int32_t read, int32_t written,
                         const PracticeColours& colours) {
  if (KeyOrMouseWaiting()) {
    const pc::KeyWord k = ReadKeyOrMouse();
    if (k == pc::key::kEsc || k == pc::key::kCtrlC) keyfile::RebuildAbort = true;
  }
  const std::string line = "Working on key --> " + std::to_string(key) +
                           "   records read --> " + NumberText(read, 6) + "   written --> " +
                           NumberText(written, 6);
  ShowBottomLine(line, colours);
}

bool QuitOnKeyPress() {
  if (!pc::KeyPressed()) return false;
  // Drops the key that interrupted, so that it is not taken as the answer to the question.
  pc::FlushKeys();
  return AskYesNoLine("Do you really wish to quit?");
}

void EndOnFileFailure() {
  pc::Halt(kFileFailureExit);
}

// Returns true when the user gives up, not when he wants another try: a yes to the lock question
// ends the attempts. lock_retry stays true after a no and keeps the loop in Retry going.
bool PracticeFile::LockRetryPrompt() {
  lock_retry = keyfile::ErrorClass() == keyfile::IsamClassLock;
  if (!lock_retry) return false;
  return AskYesNoLine(spec_.lock_question, *spec_.colours);
}

// The operation may run several times, so it must bear repeating. A lock answered with no runs it
// again; answered with yes it returns false with gave_up set and no error message, as the user has
// already decided. Callers read gave_up to tell this from a real error.
bool PracticeFile::Retry(const std::function<void()>& operation, bool report) {
  gave_up = false;
  do {
    operation();
    if (LockRetryPrompt()) {
      gave_up = true;
      lock_retry = false;
      return false;
    }
  } while (lock_retry);
  if (IsamSuccess) return true;
  if (report) ShowIsamError(IsamError, *spec_.colours);
  return false;
}

void PracticeFile::Undo(std::initializer_list<std::function<void()>> steps) {
  // Holds the status of the failure that led here, so the engine calls below do not replace it for
  // the caller.
  const keyfile::KeptIsamStatus kept;
  // The steps call the engine directly, without lock questions or messages. A failed step is noted
  // in undo_failed and the remaining ones still run.
  for (const std::function<void()>& step : steps) {
    step();
    if (!IsamSuccess) undo_failed = true;
  }
}

bool PracticeFile::Create() {
  keyfile::CreateKeyedFile(block_, spec_.name, spec_.record_length, 2, spec_.keys);
  return IsamSuccess;
}

bool PracticeFile::Rebuild() {
  const PracticeColours* colours = spec_.colours;
  // The callback stays installed after this function returns, so it captures a copy of the pointer
  // and not a reference to a local.
  keyfile::RebuildProgressProc = [colours](int16_t key, int32_t read, int32_t written,
                                           std::span<const uint8_t>) {
    ShowRebuildProgress(key, read, written, *colours);
  };
  keyfile::RebuildKeyedFile(spec_.name, spec_.record_length, 2, spec_.keys, spec_.key_builder);
  return IsamSuccess;
}

// Repeats until the file opens or the user declines. After a rebuild or a creation the next pass
// tries the open again, and that result decides; a failed rebuild thus leads to a new question.
bool PracticeFile::Open() {
  const PracticeColours& colours = *spec_.colours;
  for (;;) {
    // Another program holding the file is a lock like any other: the user
    // may wait for it, and a file in use is never offered for a rebuild.
    const bool opened = Retry(
        [this] {
          if (save_mode) {
            keyfile::OpenKeyedFileJournaled(block_, spec_.name);
          } else {
            keyfile::OpenKeyedFile(block_, spec_.name);
          }
        },
        false);
    if (opened) return true;
    if (gave_up) return false;
    // Taken before the questions and the file check, so the branches and the message use the code
    // of the failed open.
    const int16_t error = IsamError;
    if (error == keyfile::kErrUnclean) {
      if (!AskYesNoLine("Index file defective. Rebuild it?", colours)) return false;
      Rebuild();
    } else if (error == keyfile::kErrFileNotFound) {
      if (keyfile::PathExists(keyfile::ForceExtension(spec_.name, "SAV"))) {
        if (!AskYesNoLine("Only data save file found. Rebuild fileblock?", colours)) return false;
        Rebuild();
      } else {
        if (!AskYesNoLine(spec_.create_question, colours)) return false;
        if (!Create()) return false;
        // Closed again so that the next pass opens the new file the regular way, journaled or not
        // as save_mode says.
        keyfile::CloseKeyedFile(block_);
      }
    } else {
      if (!AskYesNoLine("Data error " + std::to_string(error) + ". Attempt rebuild?", colours)) {
        return false;
      }
      Rebuild();
    }
  }
}

bool PracticeFile::Close() {
  return Retry([this] { keyfile::CloseKeyedFile(block_); }, false);
}

bool PracticeFile::InsertRecord(std::span<const uint8_t> record, RecordRef& ref) {
  return Retry([&] { keyfile::InsertRecord(block_, ref, record); });
}

bool PracticeFile::WriteRecord(std::span<const uint8_t> record, RecordRef ref) {
  return Retry([&] { keyfile::WriteRecord(block_, ref, record); });
}

bool PracticeFile::RemoveRecord(RecordRef ref) {
  return Retry([&] { keyfile::RemoveRecord(block_, ref); });
}

bool PracticeFile::InsertKey(const KeyString& value, RecordRef ref, int16_t key) {
  return Retry([&] { keyfile::InsertKey(block_, key, ref, value); });
}

bool PracticeFile::RemoveKey(const KeyString& value, RecordRef ref, int16_t key) {
  return Retry([&] { keyfile::RemoveKey(block_, key, ref, value); });
}

// The old key goes first, so a refused new one has to be answered by putting the old one back.
// undo_failed is cleared at the start, before a caller such as StoreChange adds undo steps of its
// own.
bool PracticeFile::ReplaceKey(const KeyString& old_value, const KeyString& new_value,
                              RecordRef ref, int16_t key) {
  undo_failed = false;
  if (!RemoveKey(old_value, ref, key)) return false;
  if (InsertKey(new_value, ref, key)) return true;
  Undo({[&] { keyfile::InsertKey(block_, key, ref, old_value); }});
  return false;
}

bool PracticeFile::FindKey(const KeyString& value) {
  RecordRef found = 0;
  return Retry([&] { keyfile::FindExactKey(block_, 1, found, value); }, false);
}

bool PracticeFile::HasKey(int16_t key, RecordRef ref, const KeyString& value) {
  bool present = false;
  Retry([&] { present = keyfile::HasKeyAndRef(block_, key, ref, value); }, false);
  // An error also yields false, so false does not prove that the key is absent.
  return present && IsamSuccess;
}

// The record comes first because the keys need its ref. If key 2 is refused, key 1 and then the
// record are removed, the reverse of the order in which they were stored.
bool PracticeFile::StoreNew(std::span<const uint8_t> record, const RecordKeys& keys,
                            RecordRef& ref) {
  undo_failed = false;
  if (!InsertRecord(record, ref)) return false;
  const auto remove_record = [&] { keyfile::RemoveRecord(block_, ref); };
  if (!InsertKey(keys[0], ref, 1)) {
    Undo({remove_record});
    return false;
  }
  if (!InsertKey(keys[1], ref, 2)) {
    Undo({[&] { keyfile::RemoveKey(block_, 1, ref, keys[0]); }, remove_record});
    return false;
  }
  return true;
}

bool PracticeFile::StoreChange(std::span<const uint8_t> old_record,
                               std::span<const uint8_t> new_record, const RecordKeys& old_keys,
                               const RecordKeys& new_keys, RecordRef ref) {
  undo_failed = false;
  const auto write_back = [&] { keyfile::WriteRecord(block_, ref, old_record); };
  if (!WriteRecord(new_record, ref)) {
    // The old contents are written back even when the write itself was the step that failed.
    Undo({write_back});
    return false;
  }
  const bool name_changed = !(old_keys[0] == new_keys[0]);
  if (name_changed) {
    if (!ReplaceKey(old_keys[0], new_keys[0], ref, 1)) {
      Undo({write_back});
      return false;
    }
    // The result is not tested: a failed search does not undo a name change already made.
    FindKey(new_keys[0]);
  }
  if (!(old_keys[1] == new_keys[1]) && !ReplaceKey(old_keys[1], new_keys[1], ref, 2)) {
    if (name_changed) {
      // ReplaceKey has already restored key 2 here, so what is left is the name key and then the
      // record. undo_failed collects failures from all of these steps.
      Undo({[&] { keyfile::RemoveKey(block_, 1, ref, new_keys[0]); },
            [&] { keyfile::InsertKey(block_, 1, ref, old_keys[0]); }});
    }
    Undo({write_back});
    return false;
  }
  return true;
}

// The record goes last, so until then an undo only has to insert keys again under the same ref.
bool PracticeFile::RemoveWhole(const RecordKeys& keys, RecordRef ref) {
  undo_failed = false;
  if (!RemoveKey(keys[0], ref, 1)) return false;
  const auto insert_name = [&] { keyfile::InsertKey(block_, 1, ref, keys[0]); };
  if (!RemoveKey(keys[1], ref, 2)) {
    Undo({insert_name});
    return false;
  }
  if (!RemoveRecord(ref)) {
    Undo({insert_name, [&] { keyfile::InsertKey(block_, 2, ref, keys[1]); }});
    return false;
  }
  return true;
}

void StartPracticeEngine(int32_t reserve, const PracticeColours& colours) {
  keyfile::InitKeyedFiles(false);
  // Skipped when the start failed, so the message below shows the error of the step that really
  // failed.
  if (IsamSuccess) keyfile::ReserveBufferPages(reserve);
  if (IsamSuccess) return;
  ShowIsamError(IsamError, colours);
  EndOnFileFailure();
}

void OpenOrEnd(PracticeFile& file) {
  file.save_mode = false;
  if (file.Open()) return;
  ShowMessageFor("Files could not be opened. Program aborting. ", 2000, *file.Spec().colours);
  EndOnFileFailure();
}

void RebuildOrEnd(PracticeFile& file) {
  const PracticeColours& colours = *file.Spec().colours;
  ShowBottomLine("Please wait... ", colours);
  if (!file.Close()) {
    ShowIsamError(IsamError, colours);
    EndOnFileFailure();
  }
  if (!file.Rebuild()) {
    ShowMessageWait("Unable to rebuild data files", true, colours);
    EndOnFileFailure();
  }
  if (!file.Open()) {
    ShowIsamError(IsamError, colours);
    EndOnFileFailure();
  }
  // Set once the file is open again after the rebuild, for each of the two keys.
  keyfile::SetKeyReposition(file.Block(), 1);
  keyfile::SetKeyReposition(file.Block(), 2);
}

void CloseAndRelease(PracticeFile& file) {
  // A failed close only warns, and the buffer pages are released either way.
  if (!file.Close()) ShowMessageFor("Data may be corrupt. ", 2000, *file.Spec().colours);
  keyfile::ReleaseBufferPages();
}

}  // namespace patients
