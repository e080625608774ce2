// The patient statement: the bill sent to the insured party, with the
// provider's letterhead, the current treatment charges of the record, the
// account balance and its aging as of the billing date, and the record's two
// billing messages. It prints CurrentPatient with ActiveProvider's letterhead
// to the open PrnFile, writes nothing on the screen and changes no stored
// data: the aging row is worked out for the billing date and printed only.
//
// The letterhead with its rule and the table of charges (its heading, its
// rule and the eight treatment lines) are the same on the standard claim
// form, which prints them through PrintLetterheadAndRule and
// PrintChargeTable.
#pragma once

#include <string_view>

#include "patients/patient_record.h"

namespace patients {

// Printed in place of a zero charge.
inline constexpr std::string_view ZeroChargeText = "    ";

// The statement of CurrentPatient, to the open PrnFile.
void PrintStatement();

// The letterhead, a line with `tax_label` at column 1, the provider's TaxId
// at `tax_column` and Telephone at 68, and the rule of 80 underscores without
// a line end.
void PrintLetterheadAndRule(std::string_view tax_label, int tax_column);

// The heading "Date[s]  Place[s] ...", a rule of 76 underscores, a blank line
// and the record's eight treatment lines, empty or not.
void PrintChargeTable(const PatientRecord& record);

// A rule of 76 underscores and the line end.
void PrintShortRule();

}  // namespace patients
