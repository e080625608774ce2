// What the two HCFA-1500 layouts share, for hcfa1500*.cpp alone.
#pragma once

#include <string>
#include <string_view>

#include "patients/counted_string.h"
#include "patients/patient_record.h"

namespace patients::hcfa {

// `a`, `separator` and `b` joined.
std::string Joined(std::string_view a, std::string_view separator, std::string_view b);
// The first `length` characters of `text`.
std::string Cut(std::string_view text, size_t length);
// The switch holds "Y" or "y".
bool IsYes(const CountedString<1>& flag);
// A one-digit field read as a whole number; -1 for anything else.
int DigitOf(std::string_view text);
// The provider's City + ", " + State + " " + ZipCode, cut to its box of 25.
std::string ProviderCityLine();
// The first thing either form does after the printer check: says so on the
// screen, naming the patient (a print run goes through many), when lines 7
// or 8 hold charges the form cannot show, and waits for a key.
void WarnOfChargesBeyondForm(const PatientRecord& record);

}  // namespace patients::hcfa
