// One account transaction: a slot of a patient record and a record of
// ARCHIVE.DAT, 32 bytes.
//
//   offset  size  field
//        0     4  PatientNumber    LongInt; 0 marks an empty slot
//        4     4  DayNumber        LongInt; days since 1 January 1600, -1 none
//        8     2  TransactionType  CountedString(1): "C", "D", "R" or "X"
//       10     2  PaidBy           CountedString(1)
//       12     3  ProvNum          CountedString(2)
//       15    11  CheckNumber      CountedString(10)
//       26     6  Amount           SixByteReal
//
// An empty slot is 32 zero bytes.
#pragma once

#include <cstdint>

#include "patients/counted_string.h"
#include "patients/six_byte_real.h"

namespace patients {

struct AccountTransaction {
  int32_t PatientNumber = 0;
  int32_t DayNumber = 0;
  CountedString<1> TransactionType;
  CountedString<1> PaidBy;
  CountedString<2> ProvNum;
  CountedString<10> CheckNumber;
  SixByteReal Amount;

  template <class Visit, class... R>
  static constexpr void Fields(Visit&& visit, R&... r) {
    visit("PatientNumber", r.PatientNumber...);
    visit("DayNumber", r.DayNumber...);
    visit("TransactionType", r.TransactionType...);
    visit("PaidBy", r.PaidBy...);
    visit("ProvNum", r.ProvNum...);
    visit("CheckNumber", r.CheckNumber...);
    visit("Amount", r.Amount...);
  }
};

}  // namespace patients
