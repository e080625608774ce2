/*
 * Defines the PATIENTS file with its two keys and holds the add, change, delete and rebuild
 * operations on it. Adding and changing go the same way: edit PatientEditCopy, ask, take the
 * update lock, check for a duplicate name, write, release the lock. CurrentPatient keeps the
 * record as it was read, so a change can be compared with it and with a fresh read from disk.
 * After a successful add or change PatientListKey is set to the stored name or provider, so the
 * list can return to that patient.
 */
#include "patients/patient_file.h"

#include <limits>
#include <string>

#include "keyfile/status.h"
#include "patients/entry_pages.h"
#include "patients/patient_list_position.h"
#include "patients/practice_input.h"
#include "patients/practice_state.h"
#include "patients/text_helpers.h"
#include "platform/pc/dos_error.h"
#include "platform/pc/dos_file.h"
#include "platform/pc/dos_save.h"

namespace patients {
namespace {

using keyfile::KeyString;

// The lengths must agree with MakePatientKey: 30 is 20 for the last name plus 10 for the first,
// and 2 is the provider number. Calls count keys from 1, so keys[0] is key 1.
keyfile::KeyDefinitions PatientKeyDefinitions() {
  keyfile::KeyDefinitions keys{};
  keys[0] = {30, 0};
  keys[1] = {2, 1};
  return keys;
}

// Goes through MakePatientKey, so a key built from stored bytes equals the one PatientKeys gives
// for the same record.
std::string BuildPatientKey(std::span<const uint8_t> bytes, int16_t key) {
  PatientRecord record;
  ReadPatientRecord(bytes.first<kPatientRecordSize>(), record);
  return MakePatientKey(record, key).str();
}

constexpr std::string_view kNumberFile = "PTRECNO";
constexpr std::string_view kNumberFileNew = "PTRECNO.NEW";
constexpr int32_t kFirstPatientNumber = 3000;

// The whole of a small file; false when it cannot be read.
bool ReadSmallFile(std::string_view name, std::string& text) {
  int handle = -1;
  if (pc::DosOpen(name, pc::kOpenRead, handle) != 0) return false;
  // At most 64 bytes are taken, ample for one number and its line end.
  char buffer[64];
  uint32_t got = 0;
  const bool read = pc::DosRead(handle, buffer, sizeof buffer, got) == 0;
  pc::DosClose(handle);
  text.assign(buffer, got);
  return read;
}

// `text` as the whole of a new file `name`, on the disk before it returns.
bool WriteSmallFile(std::string_view name, std::string_view text) {
  int handle = -1;
  if (pc::DosCreate(name, 0, handle) != 0) return false;
  uint32_t put = 0;
  // A short write counts as a failure too, as on a full disk. The commit and the close below stand
  // before `written` in their conditions, so both run even when the write failed and the handle is
  // not left open.
  bool written = pc::DosWrite(handle, text.data(), text.size(), put) == 0 && put == text.size();
  written = pc::DosCommit(handle) == 0 && written;
  return pc::DosClose(handle) == 0 && written;
}

// The number at the start of the text (blanks and line ends before it are
// passed over, the rest of the line is not looked at); nullopt for none, or
// for one outside 1 .. 2^31 - 2, which leaves no room for the next.
std::optional<int32_t> NumberAtStart(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\r' || text[i] == '\n')) ++i;
  // Eleven digits reach at most 99,999,999,999, which fits in 64 bits, so the range test below
  // sees the value before any narrowing. "3000" followed by a line end gives 3000; 2147483646 is
  // accepted and 2147483647 refused.
  int64_t n = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 11; ++i, ++digits) {
    n = n * 10 + (text[i] - '0');
  }
  if (digits == 0 || n < 1 || n >= std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(n);
}

void NumberFileTrouble(std::string_view what) {
  ShowMessageWait(std::string("The patient number file PTRECNO ") + std::string(what) +
                      " - nothing stored",
                  true);
}

}  // namespace

// The colours are passed by address because this object is built before PatientDatabase sets them.
PracticeFile PatientFile({
    .name = "PATIENTS",
    .record_length = static_cast<int32_t>(kPatientRecordSize),
    .keys = PatientKeyDefinitions(),
    .key_builder = BuildPatientKey,
    .lock_question = "A lock prevents access; Abort = (Y)  Try again = (N)",
    .create_question = "Data file does not exist. Create new?",
    .colours = &PatientColours,
});

// Key 2 is the provider number; any other value gives the name key. "Lee" and "Ann" become LEE
// with 17 blanks and ANN with 7. Names that differ only in case, or beyond the 20th and 10th
// letter, share one key and count as duplicates.
KeyString MakePatientKey(const PatientRecord& record, int16_t key) {
  if (key == 2) return KeyString(record.ProvNum.View());
  return KeyString(PadCut(UpCaseText(TrimRight(record.LastName.View())), 20) +
                   PadCut(UpCaseText(TrimRight(record.FirstName.View())), 10));
}

// Index 0 holds key 1 and index 1 holds key 2, the order used wherever PatientListKeyNumber picks
// one of them.
RecordKeys PatientKeys(const PatientRecord& record) {
  return {MakePatientKey(record, 1), MakePatientKey(record, 2)};
}

// Opens the locked stretch that the caller must close with EndUpdateLock on each way out, except
// where RereadBeforeWrite has already closed it.
bool LockPatientFile() {
  keyfile::BeginUpdateLock();
  return true;
}

// Returns the number in the file and leaves the next one there: 3000 is handed out and 3001 stays.
// Reading and replacing belong inside the update lock, since two callers interleaved here would
// get the same number. A number counts as used once it is returned, even if the store then fails.
std::optional<int32_t> TakePatientNumber() {
  std::string text;
  int handle = -1;
  // Opened only to tell a missing file from other trouble; the text is read further down.
  const uint16_t open_error = pc::DosOpen(kNumberFile, pc::kOpenRead, handle);
  if (open_error == 0) {
    pc::DosClose(handle);
  } else if (open_error == pc::kDosFileNotFound) {
    // Only a missing file starts the numbers afresh: any other trouble must
    // not hand out numbers a second time.
    if (!WriteSmallFile(kNumberFile, std::to_string(kFirstPatientNumber) + "\r\n")) {
      NumberFileTrouble("cannot be created");
      return std::nullopt;
    }
  } else {
    NumberFileTrouble("cannot be opened");
    return std::nullopt;
  }
  // PTRECNO is kept read-only between uses; the attribute is lifted here for the replacement and
  // set again afterwards.
  pc::DosSetAttr(kNumberFile, pc::kAttrArchive);
  if (!ReadSmallFile(kNumberFile, text)) {
    NumberFileTrouble("cannot be read");
    return std::nullopt;
  }
  const std::optional<int32_t> number = NumberAtStart(text);
  if (!number) {
    pc::DosSetAttr(kNumberFile, pc::kAttrReadOnly);
    NumberFileTrouble("holds no patient number");
    return std::nullopt;
  }
  // The next number goes to a new file that then replaces PTRECNO at once:
  // a full disk or a crash leaves the old number, never an empty file.
  const std::string next = std::to_string(*number + 1) + "\r\n";
  if (!WriteSmallFile(kNumberFileNew, next) ||
      pc::DosReplaceFile(kNumberFileNew, kNumberFile) != 0) {
    pc::DosDelete(kNumberFileNew);
    pc::DosSetAttr(kNumberFile, pc::kAttrReadOnly);
    NumberFileTrouble("cannot be written");
    return std::nullopt;
  }
  pc::DosSetAttr(kNumberFile, pc::kAttrReadOnly);
  return number;
}

// Checks under the lock that the record on disk is still the one the user started from. On true
// the lock is still held and `stored` has the bytes as they are on disk; on false the lock has
// been released and the user told, so the caller must not release it again.
bool RereadBeforeWrite(keyfile::RecordRef ref, PatientRecordBytes& stored) {
  keyfile::ReadRecord(PatientFile.Block(), ref, stored);
  if (!keyfile::IsamSuccess) {
    keyfile::EndUpdateLock();
    ShowMessageFor("Record could not be read from disk. ", 1000);
    return false;
  }
  ReadPatientRecord(stored, PatientRereadCopy);
  if (PatientRereadCopy.RecordStatus != 0) {
    keyfile::EndUpdateLock();
    ShowMessageFor("The record has been erased in the meantime. ", 1000);
    return false;
  }
  if (!PatientRecordsEqual(PatientRereadCopy, CurrentPatient)) {
    keyfile::EndUpdateLock();
    ShowMessageFor("The record has been changed in the meantime. ", 1000);
    // CurrentPatient takes the newer contents, so that it no longer holds the outdated ones.
    CurrentPatient = PatientRereadCopy;
    return false;
  }
  return true;
}

bool AddPatient() {
  ClearPatientRecord(PatientEditCopy);
  PatientEditCopy.ProvNum.Assign(CurrentProvNum);
  for (;;) {
    // A "TRY AGAIN" comes back here: the pages show the entry as it was left,
    // so that the name can be put right.
    DrawPatientHeader(" New Entry ");
    if (!EditEntryPages(PatientEditCopy)) return false;
    const RecordKeys keys = PatientKeys(PatientEditCopy);
    // Key 1 is all blanks only when both names are blank.
    if (TrimRight(keys[0].view()).empty()) {
      if (AskYesNoLine("Patient's Name must be entered! Press Y=ABORT or N=TRY AGAIN")) {
        return false;
      }
      continue;
    }
    if (!AskYesNoLine("Store New Record?")) return false;
    if (!LockPatientFile()) return false;
    const bool present = PatientFile.HasKey(1, PatientListRef, keys[0]);
    // Tested before `present`, which says nothing about the name when the user gave up at a lock.
    if (PatientFile.gave_up) {
      keyfile::EndUpdateLock();
      return false;
    }
    if (present) {
      keyfile::EndUpdateLock();
      if (AskYesNoLine("Name ALREADY Exists * Press Y=ABORT or N=TRY AGAIN")) return false;
      continue;
    }
    // Taken only after the last question and the duplicate check, so an abandoned entry uses up no
    // number. It must be in the record before the record is turned into bytes.
    const std::optional<int32_t> number = TakePatientNumber();
    if (!number) {
      keyfile::EndUpdateLock();
      return false;
    }
    PatientEditCopy.PatientNumber = *number;
    const PatientRecordBytes bytes = PatientRecordToBytes(PatientEditCopy);
    const bool stored = PatientFile.StoreNew(bytes, keys, PatientListRef);
    if (stored) PatientListKey = keys[PatientListKeyNumber == 2 ? 1 : 0];
    keyfile::EndUpdateLock();
    return stored;
  }
}

bool ModifyPatient() {
  PatientEditCopy = CurrentPatient;
  for (;;) {
    DrawPatientHeader(" Changes ");
    if (!EditEntryPages(PatientEditCopy)) return false;
    if (TrimRight(PatientEditCopy.LastName.View()).empty()) {
      if (AskYesNoLine("Your MUST enter a Patient's Name! Press Y=ABORT or N=TRY AGAIN")) {
        return false;
      }
      continue;
    }
    // An unchanged entry ends here, before any lock is taken.
    if (PatientRecordsEqual(CurrentPatient, PatientEditCopy)) {
      ShowMessageFor("NO Changes Made...", 1000);
      return false;
    }
    if (!AskYesNoLine("Store Changed data?")) return false;
    if (!LockPatientFile()) return false;
    const RecordKeys old_keys = PatientKeys(CurrentPatient);
    const RecordKeys new_keys = PatientKeys(PatientEditCopy);
    keyfile::FileBlock* block = PatientFile.Block();
    // The name is looked up only when its key changes; otherwise the record would find its own
    // entry and be refused. Turning "Smith" into "SMITH" leaves the key as it was and skips the
    // check.
    if (!(old_keys[0] == new_keys[0])) {
      const bool present = keyfile::HasKeyAndRef(block, 1, PatientListRef, new_keys[0]);
      if (!keyfile::IsamSuccess) {
        ShowIsamError(keyfile::IsamError);
        keyfile::EndUpdateLock();
        return false;
      }
      if (present) {
        keyfile::EndUpdateLock();
        if (AskYesNoLine("Name ALREADY Exists! Press Y=ABORT <or> N=TRY AGAIN")) return false;
        continue;
      }
    }
    PatientRecordBytes stored{};
    if (!RereadBeforeWrite(PatientListRef, stored)) return false;
    const PatientRecordBytes changed = PatientRecordToBytes(PatientEditCopy);
    // Old and new bytes and keys are all passed, the old keys coming from CurrentPatient, which
    // the reread has just shown to match the disk.
    const bool ok = PatientFile.StoreChange(stored, changed, old_keys, new_keys, PatientListRef);
    keyfile::EndUpdateLock();
    if (!ok) return false;
    CurrentPatient = PatientEditCopy;
    // The list comes back on the patient under the new name.
    PatientListKey = new_keys[PatientListKeyNumber == 2 ? 1 : 0];
    return true;
  }
}

bool DeletePatient() {
  DrawPatientHeader(" Deleting ");
  DrawEntryPage(1);
  ShowEntryPage(1, CurrentPatient);
  if (!AskYesNoLine("Should the record really be deleted? Y/N?")) return false;
  // The keys come from the record as it was read, since they have to name the index entries to
  // remove.
  const RecordKeys keys = PatientKeys(CurrentPatient);
  if (!LockPatientFile()) return false;
  const bool removed = PatientFile.RemoveWhole(keys, PatientListRef);
  // Giving up at a lock was the user's own choice and gets no error message.
  if (!removed && !PatientFile.gave_up) ShowIsamError(keyfile::IsamError);
  keyfile::EndUpdateLock();
  return removed;
}

void RunPatientRebuild() {
  DrawPatientHeader(" Rebuild ");
  RebuildOrEnd(PatientFile);
  // Position and key from before the rebuild are dropped, and the list starts again at the top in
  // name order.
  PatientListRef = 0;
  PatientListKeyNumber = 1;
  PatientListKey = keyfile::KeyString();
}

}  // namespace patients
