// The two treatment pages: page I shows and edits treatment lines 1 to 4 of
// a patient record, page II lines 5 to 8, each line as seven fields in a
// block of rows (fields 1 to 7 are the page's first line, 8 to 14 its
// second, 15 to 21 its third, 22 to 28 its fourth).
//
// Editing as on the entry pages (Enter and Down on, Up back, both wrapping
// over the 28 fields; Esc the same field again), and on any field of a line:
//   F1 F2 F3  fill the line from the signed-on provider's first, second or
//             third billing macro (location, code type, service code,
//             description and charges; the date and the diagnosis stay)
//   F4        clear the line: date "00/00/00", the texts blanks, charges 0
// A typed date is brought into the form "mm/dd/yy" (NormalizeDate); a charge
// is edited as its text and stored as the amount that text gives (0 when it
// is not an amount). End and PgDn leave a page, on page II PgUp too; PgDn on
// page II asks "Update Patient Financial Record?" and on Y hands every line
// with a charge above 0 to PostTreatmentCharge.
#pragma once

#include <array>
#include <string>

#include "patients/patient_record.h"

namespace patients {

// The charges of the eight lines as the show routines last wrote them: two
// decimals, right-aligned in 5 positions (0 is " 0.00"), at most 8 characters.
extern std::array<std::string, 8> TreatmentChargeTexts;

// Part is 1 (lines 1-4) or 2 (lines 5-8). A page is edited after it was
// shown: its charge fields edit the texts the show wrote.
void DrawTreatmentPage(int part);
void ShowTreatmentPage(int part, const PatientRecord& record);
void EditTreatmentPage(int part, PatientRecord& record);

inline void DrawTreatmentPage1() {
  DrawTreatmentPage(1);
}
inline void DrawTreatmentPage2() {
  DrawTreatmentPage(2);
}
inline void ShowTreatmentPage1(const PatientRecord& r) {
  ShowTreatmentPage(1, r);
}
inline void ShowTreatmentPage2(const PatientRecord& r) {
  ShowTreatmentPage(2, r);
}
inline void EditTreatmentPage1(PatientRecord& r) {
  EditTreatmentPage(1, r);
}
inline void EditTreatmentPage2(PatientRecord& r) {
  EditTreatmentPage(2, r);
}

}  // namespace patients
