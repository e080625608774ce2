/*
 * Runs the patient list and carries out the operation picked on it. PatientDatabase applies the
 * provider filter, resets the list position and gives RunPracticeList its callbacks:
 * BuildPatientRow turns record bytes into a row, and RunPatientMode decodes the highlighted record
 * into CurrentPatient and branches on MenuAction. Print and serial runs share one pattern,
 * FirstPatient from a reset cursor and then NextPatient until it returns false or IsamSuccess is
 * off. CurrentPatient, PatientEditCopy and the pair PatientListRef and PatientListKey are shared
 * state that carries the patient and the list position from one step to the next.
 */
#include "patients/patient_database.h"

#include <array>
#include <string>

#include "keyfile/browser/browse.h"
#include "keyfile/status.h"
#include "patients/account_form_entries.h"
#include "patients/archive_intent.h"
#include "patients/entry_page_tables.h"
#include "patients/field_editor.h"
#include "patients/patient_file.h"
#include "patients/patient_list_position.h"
#include "patients/practice_input.h"
#include "patients/practice_list.h"
#include "patients/practice_state.h"
#include "patients/print_conventions.h"
#include "patients/prn_file.h"
#include "patients/text_helpers.h"
#include "platform/pc/keyboard.h"

namespace patients {
namespace {

using keyfile::IsamError;
using keyfile::IsamSuccess;
using keyfile::KeyString;
using keyfile::RecordRef;

constexpr std::string_view kListHeader =
    "Doc#  Patient Name      Home Address                   City          ST Phone";

// The list's raw record buffer, bound to .record in PatientDatabase. RunPatientMode decodes it
// before an operation on the highlighted row.
PatientRecordBytes ListRecord;

// The span must hold at least kPatientRecordSize bytes: first() on a shorter one is undefined
// behaviour. Bytes beyond that size are ignored.
void ReadFrom(std::span<const uint8_t> bytes, PatientRecord& record) {
  ReadPatientRecord(bytes.first<kPatientRecordSize>(), record);
}

// Reads record `ref` in the retry-on-lock loop (silent on other failures).
bool ReadPatient(RecordRef ref, PatientRecord& record) {
  // The read goes into local bytes and `record` is filled only after success, so a failed read
  // leaves the caller's old record in place.
  PatientRecordBytes bytes{};
  if (!PatientFile.Retry([&] { keyfile::ReadRecord(PatientFile.Block(), ref, bytes); }, false)) {
    return false;
  }
  ReadFrom(bytes, record);
  return true;
}

void BuildPatientRow(keyfile::BrowserRow& row, int16_t, std::span<uint8_t> record, uint16_t) {
  // A ref of -1 marks a row held back by a lock: its bytes are not decoded and a fixed line stands
  // in for the patient.
  if (row.ref == -1) {
    row.line = LockedRowLine();
    return;
  }
  PatientRecord patient;
  ReadFrom(record, patient);
  row.line = FormatPatientRow(patient);
}

// Decides whether the browser shows an entry: its record is read and eight fields are compared
// with PatientFilterTemplate, all of which must match. The template that FilterPatientsByProvider
// sets has only ProvNum filled in.
bool PatientFilterHook(keyfile::FileBlock* block, int16_t, RecordRef ref, KeyString&,
                       bool locked) {
  PatientRecordBytes bytes{};
  if (locked) {
    keyfile::ReadRecord(block, ref, bytes);
  } else {
    keyfile::ReadRecordDirect(block, ref, bytes);
  }
  // A record that cannot be read is left out of the list instead of being shown unchecked.
  if (!IsamSuccess) return false;
  PatientRecord record;
  ReadFrom(bytes, record);
  const PatientRecord& t = PatientFilterTemplate;
  return PrefixMatch(t.FirstName.View(), record.FirstName.View()) &&
         PrefixMatch(t.LastName.View(), record.LastName.View()) &&
         PrefixMatch(t.Address1.View(), record.Address1.View()) &&
         PrefixMatch(t.Address2.View(), record.Address2.View()) &&
         PrefixMatch(t.City.View(), record.City.View()) &&
         PrefixMatch(t.State.View(), record.State.View()) &&
         PrefixMatch(t.ProvNum.View(), record.ProvNum.View()) &&
         PrefixMatch(t.HomePhone.View(), record.HomePhone.View());
}

// Switches the hook together with two browser settings that depend on it. With the filter on, the
// bar is hidden and the bounds are not taken as known, since the index then holds entries that the
// list leaves out. With it off, the bounds count as known only when GetNetworkType() is 0.
void SetPatientFilter(bool on) {
  if (on) {
    keyfile::SetBrowseFilter(PatientFilterHook);
    keyfile::BrowseBarShown = false;
    keyfile::BrowseKnownBounds = false;
  } else {
    keyfile::ClearBrowseFilter();
    keyfile::BrowseBarShown = true;
    keyfile::BrowseKnownBounds = keyfile::GetNetworkType() == 0;
  }
}

bool IsYes(const CountedString<1>& flag) {
  return flag.View() == "Y" || flag.View() == "y";
}
bool IsActive(const PatientRecord& record) {
  return record.PatientStatus.View() == "A" || record.PatientStatus.View() == "a";
}

// One form for the highlighted patient. A printer that cannot be used is
// reported and the list comes back.
void PrintOne(void (*form)()) {
  if (!OpenPrnFile()) {
    ShowPrinterError();
    return;
  }
  ShowBottomLine("Press any key to abort print ");
  form();
  if (!ClosePrnFile()) ShowPrinterError();
}

// The first patient by name into `record`, from a reset cursor; false when
// there is none to start from (or the user gave up at a lock).
bool FirstPatient(PatientRecord& record, RecordRef& ref, KeyString& key) {
  int32_t live = 0;
  if (!PatientFile.Retry([&] { live = keyfile::LiveRecordCount(PatientFile.Block()); })) {
    return false;
  }
  if (live == 0) {
    ShowMessageWait("No records available", true);
    return false;
  }
  if (!PatientFile.Retry([] { keyfile::ResetKeyCursor(PatientFile.Block(), 1); })) return false;
  ref = 0;
  key = KeyString();
  // The return value is not used: it is also false when the step wrapped round, so the outcome is
  // taken from gave_up and IsamSuccess.
  NextPatient(record, 1, ref, key);
  return !PatientFile.gave_up && IsamSuccess;
}

// Reads the search line: what is typed, with echo, up to Enter (or Esc),
// the first 20 characters kept. Trailing blanks are not part of the name.
std::string ReadSearchLine(int column, int row) {
  std::string text;
  pc::KeyWord exit_key = 0;
  EditField(text, column, row, 20, {pc::key::kEnter, pc::key::kEsc}, exit_key);
  // Esc gives an empty string, which SearchPatient takes as no search; Enter on a blank line ends
  // the same way.
  return exit_key == pc::key::kEsc ? std::string() : TrimRight(text);
}

AfterSelect RunPatientMode(bool forced_add) {
  // What a store that the end of an earlier run cut short left in the
  // archive is settled before anything reads or appends to it.
  SettleArchiveIntent();
  // A forced add has no highlighted row to decode, so CurrentPatient is then left as it was.
  if (!forced_add) ReadFrom(ListRecord, CurrentPatient);
  switch (MenuAction) {
    case 0:
      RunPatientRebuild();
      // 7 has no case of its own here, so another Enter does nothing instead of starting a second
      // rebuild.
      MenuAction = 7;
      break;
    case 1:
      ModifyPatient();
      break;
    case 2: {
      const bool stored = AddPatient();
      // An add that an empty provider list forced and that stored nothing
      // would only be forced again: the menu comes back instead.
      if (forced_add && !stored) return AfterSelect::kLeave;
      // The filter can be off because the provider had no patients and the list fell back to a
      // general search. The new record carries CurrentProvNum, so the filter is set up again.
      if (!keyfile::BrowseFilterOn()) FilterPatientsByProvider();
      return AfterSelect::kStayAtTop;
    }
    case 3:
      DeletePatient();
      break;
    case 4:
      SearchPatient();
      // The search has moved the list position, and the follow-up decides what the next Enter does
      // there. With detail 11 MenuAction becomes 1, so Enter then modifies the patient found.
      MenuAction = SearchFollowUp(MenuActionDetail);
      break;
    case 5:
    case 10:
      AccountsAndForms.UpdatePatient();
      break;
    case 8:
    case 88:
    case 89:
      PrintMarkedForms();
      break;
    case 9:
      ShowStatistics();
      break;
    case 22:
    case 23:
    case 24:
    case 25:
      SerialEdit();
      break;
    case 87:
      PrintOne(AccountsAndForms.PrintStandardClaim);
      MenuAction = 7;
      break;
    case 90:
      PrintOne(AccountsAndForms.PrintStatement);
      MenuAction = 7;
      break;
    case 95:
      AccountsAndForms.ShowLastTenTransactions();
      break;
    default:
      break;
  }
  return AfterSelect::kStay;
}

}  // namespace

// The fixed columns take 2+1+19+1+29+1+13+1+2+1 = 70 characters, so the phone starts in the 71st,
// uncut. The name is joined before it is cut: "Featherstone, Bartholomew" becomes "Featherstone,
// Barth".
std::string FormatPatientRow(const PatientRecord& r) {
  return PadCut(r.ProvNum.View(), 2) + " " +
         PadCut(TrimRight(r.LastName.View()) + ", " + TrimRight(r.FirstName.View()), 19) + " " +
         PadCut(r.Address1.View(), 29) + " " + PadCut(r.City.View(), 13) + " " +
         PadCut(r.State.View(), 2) + " " + r.HomePhone.Str();
}

std::string_view PatientModeLine(int16_t menu_action) {
  switch (menu_action) {
    case 0:
      return " Rebuild Patient Database - Use After Deleting Records            Esc=Quit";
    case 1:
      return " Record Modification Mode - Highlight Name and Press Enter        Esc=Quit";
    case 2:
      return " Add Patient Record Mode - Press Enter to Add a Record            Esc=Quit";
    case 3:
      return " Record Deletion Mode - Highlight Name and Press Enter            Esc=Quit";
    case 4:
      return " Record SEARCH with Modification/Deletion/Insertion Press Enter   Esc=Quit";
    case 5:
      return " Patient Treatment Update Process - Press Return to Begin         Esc=Quit";
    case 9:
      return " Database Information on this Statistics Line - Press Return      Esc=Quit";
    case 22:
    case 23:
    case 24:
    case 25:
      return " Serial Modification - Press Return to Begin                    Esc=Quit";
    case 87:
    case 90:
      return " Insurance/Statement/HCFA Printing Option - Press Return          Esc=Quit";
    case 95:
      return " Display Last TEN Patient Transactions - Press Return        Esc=Quit";
    default:
      return {};
  }
}

int16_t SearchFollowUp(int16_t detail) {
  switch (detail) {
    case 95:
    case 5:
    case 10:
    case 87:
    case 90:
      return detail;
    case 11:
      return 1;
    case 13:
      return 3;
    // The list stays in search mode, so the next Enter asks for another name.
    default:
      return 4;
  }
}

bool PatientMatchesTemplate(const PatientRecord& pattern, const PatientRecord& record) {
  if (record.RecordStatus != 0) return false;
  if (!PrefixMatch(pattern.ProvNum.View(), record.ProvNum.View())) return false;
  // The fields come from the page tables, so a field added to a compared page takes part without a
  // change here. One mismatch on any page rejects the record.
  for (int page = 1; page <= kEntryPageCount; ++page) {
    if (page == 7) continue;
    for (const PageField& f : EntryPageTableOf(page).fields) {
      if (!PrefixMatch(f.field.view(pattern), f.field.view(record))) return false;
    }
  }
  return true;
}

void FilterPatientsByProvider() {
  // The filter goes off first, so that an empty CurrentProvNum leaves the whole file listed: the
  // pattern then equals a cleared record and the function returns early. The template must be in
  // place before the filter goes on, because the hook compares against it.
  SetPatientFilter(false);
  PatientRecord pattern;
  ClearPatientRecord(pattern);
  pattern.ProvNum.Assign(CurrentProvNum);
  PatientRecord empty;
  ClearPatientRecord(empty);
  if (PatientRecordsEqual(pattern, empty)) return;
  PatientFilterTemplate = pattern;
  SetPatientFilter(true);
}

bool NextPatient(PatientRecord& record, int16_t k, RecordRef& ref, KeyString& key) {
  keyfile::FileBlock* block = PatientFile.Block();
  auto step = [&] { keyfile::StepToNextKey(block, k, ref, key); };
  // The retry is silent because running off the end is an expected result here, handled below, and
  // not an error to show.
  PatientFile.Retry(step, false);
  if (PatientFile.gave_up) return false;
  bool more = true;
  if (!IsamSuccess && IsamError == keyfile::kErrNoNextKey) {
    // Past the last entry: one more step gives the first.
    PatientFile.Retry(step, false);
    if (PatientFile.gave_up) return false;
    more = false;
  }
  // When the step failed, `record` keeps its old contents. The return value can still be true
  // after a failure other than the end of the index, which is why IsamSuccess has to be tested as
  // well.
  if (IsamSuccess) ReadPatient(ref, record);
  return more && !PatientFile.gave_up;
}

void SearchPatient() {
  DrawPatientHeader(" Search Key ");
  PatientRecord pattern;
  ClearPatientRecord(pattern);
  ClearPatientRecord(PatientEditCopy);
  CurrentAttribute = PatientColours[kNormalColour];
  DrawBox(9, 9, 56, 12);
  ClearArea(10, 10, 55, 11);
  constexpr std::string_view kAsk = "SEARCH (Last Name): ";
  WriteAt(kAsk, 10, 10);
  pattern.LastName.Assign(ReadSearchLine(10 + static_cast<int>(kAsk.size()), 10));
  ShowBottomLine("");
  if (pattern.LastName.Length() == 0) return;

  ShowBottomLine("Searching... ");
  RecordRef ref = 0;
  // Only the last name is filled in, so "smith" gives "SMITH" padded with blanks to 30 characters.
  // The search lands on the first key that is not below it.
  KeyString key = MakePatientKey(pattern, 1);
  keyfile::FileBlock* block = PatientFile.Block();
  if (!PatientFile.Retry([&] { keyfile::FindKeyAtLeast(block, 1, ref, key); }, false)) {
    if (PatientFile.gave_up) return;
    if (IsamError == keyfile::kErrNoKeyAtLeast) {
      ShowMessageWait("No matching record found", true);
    } else {
      ShowIsamError(IsamError);
    }
    return;
  }
  if (!ReadPatient(ref, PatientEditCopy)) return;
  // The list moves to the nearest name at once and stays there if the comparison below finds no
  // match.
  PatientListRef = ref;
  PatientListKey = MakePatientKey(PatientEditCopy, PatientListKeyNumber);
  const RecordRef start = ref;
  // The key search gives only a starting point; the template test decides. NextPatient wraps from
  // the last entry to the first, so meeting `start` again means that the index has been gone round
  // once. With refs 7, 2, 9 in name order and a start at 2, the order is 2, 9, 7 and then 2, which
  // ends the search.
  while (!PatientMatchesTemplate(pattern, PatientEditCopy)) {
    NextPatient(PatientEditCopy, 1, ref, key);
    if (PatientFile.gave_up || !IsamSuccess) return;
    if (ref == start) {
      ShowMessageWait("No matching record found", true);
      return;
    }
  }
  PatientListRef = ref;
  PatientListKey = MakePatientKey(PatientEditCopy, PatientListKeyNumber);
}

void ShowStatistics() {
  DrawPatientHeader(" Statistics ");
  keyfile::FileBlock* block = PatientFile.Block();
  int32_t live = 0, free = 0;
  if (!PatientFile.Retry([&] { live = keyfile::LiveRecordCount(block); })) return;
  if (!PatientFile.Retry([&] { free = keyfile::FreeRecordCount(block); })) return;
  const std::string text = "Records used:" + std::to_string(live) +
                           ", Deleted:" + std::to_string(free) + ", Mode:" +
                           (PatientFile.save_mode ? "Save" : "Normal") +
                           ", Station:" + std::to_string(keyfile::WorkstationNumber);
  // Cut to 80 characters, the width of one screen line.
  ShowMessageWait(text.substr(0, 80), true);
}

void PrintMarkedForms() {
  DrawPatientHeader(" Printing... ");
  RecordRef ref = 0;
  KeyString key;
  if (!FirstPatient(CurrentPatient, ref, key)) return;
  if (!OpenPrnFile()) {
    ShowPrinterError();
    return;
  }
  ShowBottomLine("Press any key to abort print ");
  for (;;) {
    const PatientRecord& p = CurrentPatient;
    // 8 and 89 need an active patient with the matching flag set. 88 looks at neither and prints
    // only where ClaimFormLayout and the patient's HcfaFormat agree, 1 with "1" or 2 with "2". A
    // patient who fits no branch is passed over without output.
    if (MenuAction == 8 && IsYes(p.InsuranceBillingWanted) && IsActive(p)) {
      AccountsAndForms.PrintStandardClaim();
    } else if (MenuAction == 88 && ClaimFormLayout == 1 && p.HcfaFormat.View() == "1") {
      AccountsAndForms.PrintHcfa1500Old();
    } else if (MenuAction == 88 && ClaimFormLayout == 2 && p.HcfaFormat.View() == "2") {
      AccountsAndForms.PrintHcfa1500V1290();
    } else if (MenuAction == 89 && IsYes(p.StatementWanted) && IsActive(p)) {
      AccountsAndForms.PrintStatement();
    }
    // Tested after each patient, so a printer failure ends the run there instead of being met
    // again for everyone who follows.
    if (PrnIoResult != 0) {
      ShowPrinterError();
      break;
    }
    if (QuitOnKeyPress()) break;
    if (!NextPatient(CurrentPatient, 1, ref, key) || !IsamSuccess) break;
  }
  // Every way out of the loop comes through here, and the close stands first in the condition so
  // that it runs even after a print error. A message already shown for PrnIoResult is not
  // repeated.
  if (!ClosePrnFile() && PrnIoResult == 0) ShowPrinterError();
}

void SerialEdit() {
  DrawPatientHeader("Sequential Edit");
  // Copied once, so the run keeps its kind even if MenuAction changes while a screen is open.
  const int16_t mode = MenuAction;
  // The list's own ref and key serve as the cursor, so the list comes back on the patient where
  // the run stopped.
  if (!FirstPatient(CurrentPatient, PatientListRef, PatientListKey)) return;
  for (;;) {
    const bool every = mode == 25;
    // Mode 25 takes in patients of any status; 22, 23 and 24 pass over inactive ones without a
    // question. 22 and 23 open the update screen, 24 and 25 the last transactions.
    if (every || IsActive(CurrentPatient)) {
      if (mode == 22 || mode == 23) {
        AccountsAndForms.UpdatePatient();
        if (!AskYesNoLine("Continue Serial Editing of Patient Records?")) return;
      } else {
        AccountsAndForms.ShowLastTenTransactions();
        if (!AskYesNoLine("Continue Serial Editing of Records?")) return;
      }
    }
    if (PrnIoResult != 0) return;
    if (!NextPatient(CurrentPatient, 1, PatientListRef, PatientListKey) || !IsamSuccess) return;
  }
}

void PatientDatabase() {
  SetPatientColours();
  CurrentAttribute = PatientColours[kNormalColour];
  pc::SetBreakCheck(true);
  FilterPatientsByProvider();
  ClearArea(2, 2, 79, 24);
  PatientListRef = 0;
  PatientListKeyNumber = 1;
  PatientListKey = KeyString();
  // The mode line reads MenuAction at each call, so its text follows when an operation changes the
  // code, as a rebuild does from 0 to 7.
  PracticeList list{
      .file = PatientFile,
      .reserve = 5000,
      .colours = PatientColours,
      .draw_header = DrawPatientHeader,
      .title = " Patient Database ",
      .header = kListHeader,
      .bind_f6 = true,
      .record = ListRecord,
      .ref = PatientListRef,
      .key_number = PatientListKeyNumber,
      .key = PatientListKey,
      .mode_line = [] { return PatientModeLine(MenuAction); },
      .line = BuildPatientRow,
      .none_for_provider = "No Patient Records Found For Provider - Starting General Search",
      .adding = "Adding New Patient Record...",
      .set_filter = SetPatientFilter,
      .select = RunPatientMode,
  };
  RunPracticeList(list);
}

}  // namespace patients
