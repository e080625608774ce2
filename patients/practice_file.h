// A keyed file of the practice modules (PATIENTS, PROVIDER): its opening
// with the rebuild and creation dialogue, its rebuild, and the engine's
// record and key operations wrapped in the retry-on-lock loop.
//
// The retry-on-lock loop: when an operation fails with an error of the lock
// class (another program holds the file, a drive is not ready) the user is
// asked the file's lock question; Y gives up silently, N runs the operation
// again. Any other failure shows "IsamError : " and the code and waits for a
// key.
//
// Whole stores: a record is stored with its two keys or not at all, and a
// change or a removal that fails half-way undoes the steps it finished, so
// that no record is ever left in the data file without its keys (a rebuild
// would otherwise meet it twice and take one copy out as a duplicate). A
// record write that fails puts the old record back, since a write cut short
// (a full disk) may have put part of the new one on the disk. Only when an
// undo fails too does a record stay half-stored (undo_failed); the next
// rebuild then indexes it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "keyfile/keyfile.h"
#include "keyfile/rebuild.h"
#include "patients/practice_screen.h"

namespace patients {

// Both practice files have two keys: the name (1) and the provider number (2).
using RecordKeys = std::array<keyfile::KeyString, 2>;

struct PracticeFileSpec {
  std::string_view name;  // base name: NAME.DAT and NAME.IX
  int32_t record_length;
  keyfile::KeyDefinitions keys;  // two keys
  keyfile::KeyBuilderProc key_builder;
  std::string_view lock_question;
  std::string_view create_question;  // asked when neither NAME.DAT nor NAME.SAV exists
  const PracticeColours* colours;
};

// "IsamError : " and the code right-aligned in 4, with the key wait.
void ShowIsamError(int16_t code, const PracticeColours& colours = PatientColours);

// The rebuild's progress on the message line; a waiting Esc or Ctrl-C
// aborts the rebuild.
void ShowRebuildProgress(int16_t key, int32_t read, int32_t written,
                         const PracticeColours& colours = PatientColours);

// When a key is waiting: drops the waiting keys and asks "Do you really wish
// to quit?"; false at once when none is waiting.
bool QuitOnKeyPress();

// The end of the program after a fatal file or disk failure. Nothing reads
// ZEB4's exit code, but a failure never ends with the code of success.
[[noreturn]] void EndOnFileFailure();
inline constexpr int kFileFailureExit = 2;

class PracticeFile {
 public:
  explicit PracticeFile(PracticeFileSpec spec) : spec_(std::move(spec)) {}

  keyfile::FileBlock*& Block() { return block_; }
  const PracticeFileSpec& Spec() const { return spec_; }
  bool IsOpen() const { return block_ != nullptr; }

  // When true the file is opened in the engine's journaled save mode; the
  // modules set it false before each open.
  bool save_mode = false;
  // True while the last operation met a lock and the user asked to try again.
  bool lock_retry = false;
  // True when the last wrapped operation ended because the user gave up at
  // the lock question (so its failure was not reported).
  bool gave_up = false;
  // True when a step of the undo of the last failed whole store (or key
  // replacement) failed too, so that the file may not stand as before it.
  bool undo_failed = false;

  // Runs `operation` in the retry-on-lock loop; true when it succeeded.
  // With `report`, a failure other than a lock shows ShowIsamError.
  bool Retry(const std::function<void()>& operation, bool report = true);
  // Sets lock_retry from the last engine call and asks the lock question when
  // it met a lock; true when the user gives up.
  bool LockRetryPrompt();

  // The file created empty (and left open).
  bool Create();
  // Opens the file, offering a rebuild of a damaged or unclean file, or the
  // creation of a missing one. False when a question was answered N (or the
  // lock question Y).
  bool Open();
  // Rebuilds the (closed) file from its data file; it stays closed.
  bool Rebuild();
  // Closes the file in the retry-on-lock loop, so that a refused close does
  // not leave the block open while the page cache goes. False after a
  // failure, with the status of the engine.
  bool Close();

  bool InsertRecord(std::span<const uint8_t> record, keyfile::RecordRef& ref);
  bool WriteRecord(std::span<const uint8_t> record, keyfile::RecordRef ref);
  bool RemoveRecord(keyfile::RecordRef ref);
  bool InsertKey(const keyfile::KeyString& value, keyfile::RecordRef ref, int16_t key);
  bool RemoveKey(const keyfile::KeyString& value, keyfile::RecordRef ref, int16_t key);
  // Removes the old value and inserts the new one; when the insert fails the
  // old value is put back.
  bool ReplaceKey(const keyfile::KeyString& old_value, const keyfile::KeyString& new_value,
                  keyfile::RecordRef ref, int16_t key);
  // Places key 1's cursor on `value`; silent.
  bool FindKey(const keyfile::KeyString& value);
  // Whether key k holds the entry (value, ref), in the retry-on-lock loop;
  // an engine failure other than a lock counts as not present.
  bool HasKey(int16_t key, keyfile::RecordRef ref, const keyfile::KeyString& value);

  // The record with both keys; on a failure the steps done are undone.
  bool StoreNew(std::span<const uint8_t> record, const RecordKeys& keys, keyfile::RecordRef& ref);
  // The record `ref` rewritten from `old_record` to `new_record`, each key
  // whose value changed replaced; on a failure the steps done are undone and
  // `old_record` is written back.
  bool StoreChange(std::span<const uint8_t> old_record, std::span<const uint8_t> new_record,
                   const RecordKeys& old_keys, const RecordKeys& new_keys,
                   keyfile::RecordRef ref);
  // Both keys, then the record; on a failure the keys removed are put back.
  bool RemoveWhole(const RecordKeys& keys, keyfile::RecordRef ref);

 private:
  // Undo steps run quietly, each whatever the one before did: their own
  // outcome must not replace the status of the failure being reported. A
  // step that fails sets undo_failed.
  void Undo(std::initializer_list<std::function<void()>> steps);

  PracticeFileSpec spec_;
  keyfile::FileBlock* block_ = nullptr;
};

// InitKeyedFiles and ReserveBufferPages(reserve); a failure shows the error
// and ends the program.
void StartPracticeEngine(int32_t reserve, const PracticeColours& colours);
// PracticeFile::Open, and on failure "Files could not be opened. Program
// aborting. " and the end of the program.
void OpenOrEnd(PracticeFile& file);
// The rebuild mode of a module's list: the file closed, rebuilt and opened
// again, each failure ending the program after its message, and the
// reposition of both keys on.
void RebuildOrEnd(PracticeFile& file);
// Closes the file ("Data may be corrupt. " when that fails) and releases the
// page cache.
void CloseAndRelease(PracticeFile& file);

}  // namespace patients
