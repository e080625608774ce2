#include "patients/update_patient.h"

#include <string>

#include "keyfile/keyfile.h"
#include "patients/account_posting.h"
#include "patients/accounting_screen.h"
#include "patients/archive_intent.h"
#include "patients/field_editor.h"
#include "patients/patient_file.h"
#include "patients/patient_list_position.h"
#include "patients/practice_input.h"
#include "patients/practice_screen.h"
#include "patients/practice_state.h"
#include "patients/text_helpers.h"
#include "patients/transaction_archive.h"
#include "patients/treatment_pages.h"
#include "platform/pc/text_window.h"

namespace patients {
namespace {

namespace key = pc::key;

bool AccountsMode() {
  return MenuAction == 10 || MenuAction == 22;
}

// The accounting screen, and the visit flag flipped: every visit leaves the
// copy different from the stored record, so the store question follows.
void VisitAccounts() {
  DrawPatientHeader(" Patient Accounts ");
  AccountingEntryScreen();
  uint8_t& flag = PatientEditCopy.AccountsVisitFlag;
  if (flag != 'Y' && flag != 'N') flag = 'Y';
  flag = flag == 'Y' ? 'N' : 'Y';
  pc::SetTextWindow(pc::Rect{});
}

// The two treatment pages from page I until page II is left with PgDn;
// false when a page was left with End.
bool VisitTreatmentPages() {
  int page = 1;
  for (;;) {
    DrawTreatmentPage(page);
    ShowTreatmentPage(page, PatientEditCopy);
    if (page == 2) BeginTreatmentChargePass();
    EditTreatmentPage(page, PatientEditCopy);
    if (EditExitKey == key::kEnd) return false;
    if (page == 2 && EditExitKey == key::kPgDn) return true;
    page = EditExitKey == key::kPgUp ? 1 : 2;
  }
}

bool FirstTreatmentDateEmpty() {
  const std::string date = TrimRight(PatientEditCopy.Treatments[0].TreatmentDate.View());
  return date.empty() || date == "00/00/00" || date == "  /  /";
}

// The first-date test: until the first treatment date is given, the
// question; false when the user leaves without storing. A "try again"
// reopens page I with the edits kept; charges already posted in this visit
// are not posted again.
bool FirstTreatmentDateGiven() {
  while (FirstTreatmentDateEmpty()) {
    if (AskYesNoLine("1st Treatment date must not be empty. Abort=(Y)  Try again=(N)")) {
      return false;
    }
    if (!VisitTreatmentPages()) return false;
  }
  return true;
}

// The visit's archive records appended under an intent (archive_intent.h),
// with a retry on failure; `former_size` receives the archive's size before.
// False when the user gives up (nothing then appended, no intent left).
bool AppendArchive(keyfile::RecordRef ref, uint32_t& former_size) {
  for (;;) {
    uint16_t error = ArchiveSize(former_size);
    if (error == 0) error = WriteArchiveIntent(former_size, ref, PatientEditCopy);
    if (error == 0) {
      error = AppendPendingArchive(former_size);
      if (error != 0) ClearArchiveIntent();
    }
    if (error == 0) return true;
    if (!AskYesNoLine("Archive.dat could not be written, error " + std::to_string(error) +
                      " - nothing stored yet. Try again?")) {
      return false;
    }
  }
}

enum class StoreOutcome { kDone, kTryAgain };

// The store of the update: PatientEditCopy stored over CurrentPatient at
// `ref` after the question, or not; kTryAgain when the user answers "try
// again" to a name that is taken.
StoreOutcome Store(keyfile::RecordRef ref) {
  if (PatientRecordsEqual(PatientEditCopy, CurrentPatient)) {
    ShowMessageFor("Files not changed. ", 1000);
    return StoreOutcome::kDone;
  }
  if (!AskYesNoLine("Store Changed data?")) return StoreOutcome::kDone;
  if (!LockPatientFile()) return StoreOutcome::kDone;
  const RecordKeys old_keys = PatientKeys(CurrentPatient);
  const RecordKeys new_keys = PatientKeys(PatientEditCopy);
  keyfile::FileBlock* block = PatientFile.Block();
  if (!(old_keys[0] == new_keys[0])) {
    const bool present = keyfile::HasKeyAndRef(block, 1, ref, new_keys[0]);
    if (!keyfile::IsamSuccess) {
      ShowIsamError(keyfile::IsamError);
      keyfile::EndUpdateLock();
      return StoreOutcome::kDone;
    }
    if (present) {
      keyfile::EndUpdateLock();
      return AskYesNoLine("Patient Name ALREADY exists! Press Y=ABORT <or> N=TRY AGAIN")
                 ? StoreOutcome::kDone
                 : StoreOutcome::kTryAgain;
    }
  }
  PatientRecordBytes stored{};
  if (!RereadBeforeWrite(ref, stored)) return StoreOutcome::kDone;
  const bool archiving = !PendingArchive().empty();
  uint32_t former_size = 0;
  if (archiving && !AppendArchive(ref, former_size)) {
    keyfile::EndUpdateLock();
    return StoreOutcome::kDone;
  }
  const PatientRecordBytes changed = PatientRecordToBytes(PatientEditCopy);
  const bool written = PatientFile.StoreChange(stored, changed, old_keys, new_keys, ref);
  if (!written) {
    // The store has put the record as it was back; the archive is cut back
    // to agree with it. When that undo failed the intent stays, and the next
    // operation settles the archive by what the record holds.
    keyfile::EndUpdateLock();
    if (archiving && !PatientFile.undo_failed) {
      if (const uint16_t error = CutArchiveBack(former_size); error != 0) {
        ShowMessageWait("Archive.dat could not be cut back, error " + std::to_string(error), true);
      } else {
        ClearArchiveIntent();
      }
    }
    return StoreOutcome::kDone;
  }
  keyfile::EndUpdateLock();
  if (archiving) ClearArchiveIntent();
  CurrentPatient = PatientEditCopy;
  PatientListKey = new_keys[PatientListKeyNumber == 2 ? 1 : 0];
  return StoreOutcome::kDone;
}

}  // namespace

void UpdatePatient() {
  DrawPatientHeader(" Patient Update ");
  PatientEditCopy = CurrentPatient;
  const keyfile::RecordRef ref = PatientListRef;
  BeginAccountVisit();
  const bool accounts = AccountsMode();
  if (accounts) {
    VisitAccounts();
  } else if (!VisitTreatmentPages() || !FirstTreatmentDateGiven()) {
    return;
  }
  // A taken name answered "try again" comes back to the accounting screen,
  // or in treatment mode to the first-date test.
  while (Store(ref) == StoreOutcome::kTryAgain) {
    if (accounts) {
      VisitAccounts();
    } else if (!FirstTreatmentDateGiven()) {
      return;
    }
  }
}

}  // namespace patients
