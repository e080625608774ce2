// The eight entry pages of a patient record, each a frame (box, title,
// labels), a show routine (the record's values) and an edit routine that
// walks the page's fields with EditField:
//   1 the patient's demographic information   5 special options
//   2 the patient's insurance                 6, 7 additional billing information
//   3 the insured's demographic information   8 information for the newer
//   4 the insured's insurance                   HCFA-1500 form
//
// The pages are data (entry_page_tables.cpp): per page its title, value
// column and fields (row, label, blanks behind the label, editing width).
//
// Editing a page: Enter and Down go to the next field, Up to the one before
// (both wrap), Esc edits the same field again; End and PgDn leave the page,
// on pages 2 to 8 PgUp too; EditExitKey tells which. Leaving the first field
// of page 3 (or 4) with Enter or Down when it reads "SAME" in any case copies
// the patient's demographic (or insurance) fields into the insured's.
#pragma once

#include "patients/entry_page_tables.h"
#include "patients/patient_record.h"

namespace patients {

// Page is 1..8.
void DrawEntryPage(int page);
void ShowEntryPage(int page, const PatientRecord& record);
void EditEntryPage(int page, PatientRecord& record);

// The sequence of adding and modifying: pages 1 to 8 in turn, each drawn,
// shown and edited; PgDn goes on, PgUp back. True after PgDn on page 8;
// false when End abandoned the entry (the caller then stores nothing).
bool EditEntryPages(PatientRecord& record);

inline void DrawDemographicPage() {
  DrawEntryPage(1);
}
inline void DrawInsurancePage() {
  DrawEntryPage(2);
}
inline void DrawInsuredPage() {
  DrawEntryPage(3);
}
inline void DrawInsuredInsurancePage() {
  DrawEntryPage(4);
}
inline void DrawOptionsPage() {
  DrawEntryPage(5);
}
inline void DrawBillingPage1() {
  DrawEntryPage(6);
}
inline void DrawBillingPage2() {
  DrawEntryPage(7);
}
inline void DrawHcfaPage() {
  DrawEntryPage(8);
}

inline void ShowDemographicPage(const PatientRecord& r) {
  ShowEntryPage(1, r);
}
inline void ShowInsurancePage(const PatientRecord& r) {
  ShowEntryPage(2, r);
}
inline void ShowInsuredPage(const PatientRecord& r) {
  ShowEntryPage(3, r);
}
inline void ShowInsuredInsurancePage(const PatientRecord& r) {
  ShowEntryPage(4, r);
}
inline void ShowOptionsPage(const PatientRecord& r) {
  ShowEntryPage(5, r);
}
inline void ShowBillingPage1(const PatientRecord& r) {
  ShowEntryPage(6, r);
}
inline void ShowBillingPage2(const PatientRecord& r) {
  ShowEntryPage(7, r);
}
inline void ShowHcfaPage(const PatientRecord& r) {
  ShowEntryPage(8, r);
}

inline void EditDemographicPage(PatientRecord& r) {
  EditEntryPage(1, r);
}
inline void EditInsurancePage(PatientRecord& r) {
  EditEntryPage(2, r);
}
inline void EditInsuredPage(PatientRecord& r) {
  EditEntryPage(3, r);
}
inline void EditInsuredInsurancePage(PatientRecord& r) {
  EditEntryPage(4, r);
}
inline void EditOptionsPage(PatientRecord& r) {
  EditEntryPage(5, r);
}
inline void EditBillingPage1(PatientRecord& r) {
  EditEntryPage(6, r);
}
inline void EditBillingPage2(PatientRecord& r) {
  EditEntryPage(7, r);
}
inline void EditHcfaPage(PatientRecord& r) {
  EditEntryPage(8, r);
}

}  // namespace patients
