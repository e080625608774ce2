/*
 * Supplies the text, flag and digit helpers that the claim layouts share, and the test for charges
 * past the last printable line. That test stops at the first nonzero charge, and the warning built
 * on it only informs: printing goes on after the key.
 */
#include "patients/hcfa1500.h"

#include "patients/form_values.h"
#include "patients/hcfa1500_internal.h"
#include "patients/practice_screen.h"
#include "patients/provider_record.h"

namespace patients {

bool HasChargesBeyondForm(const PatientRecord& record) {
  for (int i = kHcfaServiceLines; i < static_cast<int>(record.Treatments.size()); ++i) {
    if (record.Treatments[i].Charges.ToCents() != 0) return true;
  }
  return false;
}

namespace hcfa {

std::string Joined(std::string_view a, std::string_view separator, std::string_view b) {
  return std::string(a) + std::string(separator) + std::string(b);
}

std::string Cut(std::string_view text, size_t length) {
  return std::string(text.substr(0, length));
}

bool IsYes(const CountedString<1>& flag) {
  // A blank switch counts as no, so a caller that marks !IsYes marks it too.
  return UpperIs(flag.View(), "Y");
}

int DigitOf(std::string_view text) {
  // The size test comes first, so empty text is not indexed: "7" gives 7, "12" and "" give -1.
  return text.size() == 1 && text[0] >= '0' && text[0] <= '9' ? text[0] - '0' : -1;
}

std::string ProviderCityLine() {
  const ProviderRecord& p = ActiveProvider;
  return Cut(p.City.Str() + ", " + p.State.Str() + " " + p.ZipCode.Str(), 25);
}

void WarnOfChargesBeyondForm(const PatientRecord& record) {
  if (HasChargesBeyondForm(record)) {
    ShowMessageWait("Lines 7-8 hold charges not on this claim: " +
                        Cut(Joined(record.LastName.View(), ", ", record.FirstName.View()), 20),
                    true);
  }
}

}  // namespace hcfa
}  // namespace patients
