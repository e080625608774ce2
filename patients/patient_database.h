// The patient module: every patient operation of the main menu runs inside
// one call of PatientDatabase. It shows the signed-on provider's patients by
// name and runs the operation of MenuAction on the patient picked with Enter
// (or starts a run over the whole file), until Esc.
//
// MenuAction (the message line shown with the list, and Enter):
//    0 rebuild, then 7        1 modify      2 add         3 delete
//    4 search, then the follow-up of MenuActionDetail (95, 5, 10, 87 and 90
//      stay, 11 gives 1, 13 gives 3, anything else leaves 4)
//    5 the treatment pages    7 the list only               9 statistics
//   10 the accounting screen  8, 88, 89 print runs          22-25 serial runs
//   87 one standard claim, then 7   90 one statement, then 7
//   95 the last ten transactions
// Print runs and serial runs walk all of PATIENTS in name order, whatever the
// provider filter shows.
#pragma once

#include <cstdint>
#include <string>

#include "keyfile/keyfile.h"
#include "patients/patient_record.h"

namespace patients {

void PatientDatabase();

// The row text: ProvNum in 2, "Last, First" in 19, Address1 in 29, City in
// 13, State in 2, each followed by a blank, then HomePhone.
std::string FormatPatientRow(const PatientRecord& record);
// The message line of a MenuAction code; empty for none.
std::string_view PatientModeLine(int16_t menu_action);
// The MenuAction a search leaves for a MenuActionDetail.
int16_t SearchFollowUp(int16_t detail);
// False for a deleted record; otherwise PrefixMatch on every text field of
// pages 1 to 6 and 8 and on ProvNum.
bool PatientMatchesTemplate(const PatientRecord& pattern, const PatientRecord& record);

// The provider filter off, then on with CurrentProvNum.
void FilterPatientsByProvider();

// The step to the next entry of key k, its record read; false after the
// last entry (the cursor then on the first) or when the user gave up at a
// lock. Callers test IsamSuccess.
bool NextPatient(PatientRecord& record, int16_t k, keyfile::RecordRef& ref,
                 keyfile::KeyString& key);

void SearchPatient();
void ShowStatistics();
void PrintMarkedForms();
void SerialEdit();

}  // namespace patients
