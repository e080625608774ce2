// The HCFA-1500 claim forms: the pre-printed insurance claim in its older
// layout and in the layout of 12/90. Both print data only, every item placed
// by line and column on the form loaded in the printer; they print
// CurrentPatient with ActiveProvider's data to the open PrnFile.
//
// The forms show the record's first six treatment lines; their total charge
// is the total of those six lines, so that it equals the services listed.
// When lines 7 or 8 hold charges the screen says so before the form prints.
//
// Before the first 12/90 form of a print run the user lines the form up
// with HcfaAlignmentTest; AlignmentDone (cleared by the shell before each
// run) keeps it to once a run.
#pragma once

#include "patients/patient_record.h"

namespace patients {

// The number of treatment lines the HCFA-1500 forms have room for.
inline constexpr int kHcfaServiceLines = 6;

void PrintHcfa1500Old();
void PrintHcfa1500V1290();

// The alignment dialogue of the 12/90 form: marks printed on one line until
// Esc, then the reminder to reset the printer to the top of the page. Sets
// AlignmentDone.
void HcfaAlignmentTest();

// True when a treatment line beyond the forms' six holds a charge.
bool HasChargesBeyondForm(const PatientRecord& record);

}  // namespace patients
