// The therapist module's two entries: the sign-on look-up of the signed-on
// provider number, and the therapist list with the mode of MenuAction (0
// rebuild, then 7; 1 modify; 2 add; 3 delete; anything else the list only).
// The list shows only the signed-on provider's record.
#pragma once

#include <string>

#include "patients/provider_record.h"

namespace patients {

// Opens PROVIDER and looks CurrentProvNum up; when found, the record becomes
// the ActiveProvider, ProviderVerified is set and the welcome is shown.
void TherapistSignOn();
void TherapistMenu();

// The row text: ProvNum in 5, "Last, First" in 19, Title in 10, Address in
// 19, City in 13, State in 2, each followed by a blank, then Telephone.
std::string FormatTherapistRow(const ProviderRecord& record);
bool TherapistMatchesTemplate(const ProviderRecord& pattern, const ProviderRecord& record);

}  // namespace patients
