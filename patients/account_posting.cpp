#include "patients/account_posting.h"

namespace patients {

DayNumber EntryDayNumber = kNoDay;
bool ChargesPosted = false;
Cents DebitAmount = 0;
std::vector<HandedCharge> TreatmentChargesHanded;

void PostTreatmentCharge() {
  TreatmentChargesHanded.push_back({DebitAmount, EntryDayNumber});
}

}  // namespace patients
