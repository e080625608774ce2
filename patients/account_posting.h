// What the treatment pages hand to the account posting: the date and the
// amount of the next treatment charge, and the entry point that posts it.
//
// The treatment pages set ChargesPosted, DebitAmount and EntryDayNumber and
// call PostTreatmentCharge once for every charged line. The account posting
// and aging are not built yet: until they are, PostTreatmentCharge keeps what
// it was handed in TreatmentChargesHanded and changes no account.
#pragma once

#include <vector>

#include "patients/amount.h"
#include "patients/day_number.h"

namespace patients {

// The date given to the next posting.
extern DayNumber EntryDayNumber;
// Set before treatment charges are posted; read and cleared by the aging.
extern bool ChargesPosted;
// The amount of the next debit posting.
extern Cents DebitAmount;

// Posts DebitAmount as a treatment charge dated EntryDayNumber.
void PostTreatmentCharge();

struct HandedCharge {
  Cents amount = 0;
  DayNumber day = kNoDay;
  friend bool operator==(const HandedCharge&, const HandedCharge&) = default;
};
// The charges handed to PostTreatmentCharge so far, in order.
extern std::vector<HandedCharge> TreatmentChargesHanded;

}  // namespace patients
