// The account postings of one visit, on PatientEditCopy: credits, debits,
// cancelled credits, removed debits and treatment charges, each moving the
// ten slots on, updating the totals and aging the account.
//
// A posting, in integer cents (amount.h; a total keeps its stored bytes
// unless its value in cents changes):
//  1. The amount goes to the totals of its kind:
//       credit            Credits
//       debit             Debits
//       cancel credit     Debits and CancelledCredits   (stored type "R")
//       remove debit      Credits and RemovedDebits     (stored type "X")
//       treatment charge  Debits                        (stored type "D")
//  2. Balance := |Credits - Debits|; the dues are 0 unless Debits exceed
//     Credits.
//  3. A used slot 9 leaves the record as a pending archive record (below),
//     slots 0..8 move to 1..9, and slot 0 takes the new transaction.
//  4. The dues are aged (account_aging.h) as of TodayDayNumber, with the
//     visit's pending archive records.
//
// The visit: the records that leave slot 9 during a visit are kept pending in
// memory, not written to ARCHIVE.DAT at once; the store of the record
// appends them just before the record is written (AppendPendingArchive), and
// a visit that is not stored drops them with its postings. So the archive
// never holds a transaction that the stored record still holds in a slot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "patients/account_transaction.h"
#include "patients/amount.h"
#include "patients/day_number.h"

namespace patients {

// Today: set with the today strings (at start-up and each time the
// accounting screen opens); the day every aging counts from.
extern DayNumber TodayDayNumber;
// The date given to the next posting.
extern DayNumber EntryDayNumber;
// Set by the treatment pages before they post charges; cleared by the aging.
extern bool ChargesPosted;
// The amount of the next debit posting (the treatment pages set it).
extern Cents DebitAmount;

enum class PostingKind { kCredit, kDebit, kCancelCredit, kRemoveDebit, kTreatmentCharge };

struct Posting {
  PostingKind kind = PostingKind::kDebit;
  Cents amount = 0;
  DayNumber day = kNoDay;
  // Credits only: the paid-by key and the check number as typed (cut to 1
  // and 10 characters when stored).
  std::string paid_by{};
  std::string check_number{};
};

// Applies `posting` to PatientEditCopy (steps 1-4) with the provider number
// CurrentProvNum; shows nothing. Returns the aging's archive error (0, or
// the DOS error that kept ARCHIVE.DAT from being read).
uint16_t ApplyPosting(const Posting& posting);

// Posts DebitAmount as a treatment charge dated EntryDayNumber; shows
// nothing but a failure of ARCHIVE.DAT. A charge that an earlier pass of the
// treatment pages in this visit posted already (the same amount and day) is
// not posted again: see BeginTreatmentChargePass.
void PostTreatmentCharge();

// The steps of a posting, on PatientEditCopy.
// Slot 9, when used (a patient number or an amount), to the pending records.
void ArchiveOldestTransaction();
// Slots 0..8 to 1..9; slot 9's former content is overwritten.
void ShiftTransactions();
// The four dues 0.
void ClearAging();
// The dues aged again; returns the archive error as ApplyPosting does.
uint16_t AgeEditCopy();

// --- the visit -----------------------------------------------------------
// A new visit of PatientEditCopy: no pending records, no charges posted.
void BeginAccountVisit();
// Each time the treatment pages may post the charges again in this visit:
// the charges this visit has posted so far are matched, one for one,
// against the ones the pass hands over, and only the others are posted.
void BeginTreatmentChargePass();
// The records archived in this visit and not yet appended, oldest first.
const std::vector<AccountTransaction>& PendingArchive();
// Appends the pending records to ARCHIVE.DAT (committed); `former_size`
// receives the archive's size before, for CutArchiveBack when the record's
// write then fails. 0 or the DOS error (the archive then unchanged). The
// records stay pending until the next visit begins.
uint16_t AppendPendingArchive(uint32_t& former_size);

}  // namespace patients
