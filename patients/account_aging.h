// The aging of a patient's account: the debit balance attributed to the
// newest debit-like transactions first, in five buckets by age (0-30,
// 31-60, 61-90, 91-120 and over 120 days); the four older buckets are the
// due amounts of the record.
//
// The rules:
//  1. Only a debit balance ages (debits above credits); any other account
//     has no dues, and the archive is not read.
//  2. Debit-like transactions are the types "D" (debits, treatment charges)
//     and "R" (cancelled credits). A transaction's age is the day aged as of
//     minus its day number, in 32 bits: 0 to 30 is current, and so on; a
//     negative age (dated in the future) counts in no bucket, and day -1 (no
//     date) is always over 120.
//  3. The ten slots are taken first, newest first. When they do not explain
//     the balance, the archived transactions of the same patient number
//     follow, newest first: the records archived in the current visit and
//     not stored yet, then ARCHIVE.DAT from its end, until the balance is
//     explained or the archive's first record was read.
//  4. The balance is spread over the buckets newest first; whatever no
//     transaction explains stays unattributed.
// Nothing here stores or shows anything.
#pragma once

#include <cstdint>
#include <span>

#include "patients/account_transaction.h"
#include "patients/amount.h"
#include "patients/day_number.h"
#include "patients/patient_record.h"

namespace patients {

struct AccountDues {
  Cents due30 = 0, due60 = 0, due90 = 0, due120 = 0;
  friend bool operator==(const AccountDues&, const AccountDues&) = default;
};

// The dues of `record` aged as of day `as_of` from its slots and, where they
// do not explain the debit balance, from ARCHIVE.DAT; stores and shows nothing.
// For a stored record (or a copy of one, as the statement prints): no records
// of a visit are pending. An archive that cannot be read ages from the slots.
AccountDues AgeAsOf(const PatientRecord& record, DayNumber as_of);

struct AgingOutcome {
  AccountDues dues;
  // 0, or the DOS error that kept ARCHIVE.DAT from being read; the dues
  // then come from the slots and `pending` only.
  uint16_t archive_error = 0;
};

// The aging of rule 3 with `pending` (oldest first) standing in for the
// records the current visit has archived but not yet stored.
AgingOutcome AgeRecord(const PatientRecord& record, DayNumber as_of,
                       std::span<const AccountTransaction> pending);

}  // namespace patients
