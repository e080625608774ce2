/*
 * Carries one visit's account changes in memory, on PatientEditCopy and three lists local to this
 * code. Treatment charges come in through PostTreatmentCharge, which first weeds out those already
 * posted; other kinds go straight to ApplyPosting. That moves the totals, then the slots, then
 * ages the account, and since the aging is handed both the record and the pending records, it has
 * to come last. BeginAccountVisit must run before a visit's first posting, or the previous visit's
 * records and charges would still count.
 */
#include "patients/account_posting.h"

#include <algorithm>
#include <utility>

#include "patients/account_aging.h"
#include "patients/accounting_screen.h"
#include "patients/patient_record.h"
#include "patients/practice_state.h"
#include "patients/transaction_archive.h"

namespace patients {
namespace {

struct KindRule {
  const char* type;
  const char* paid_by;  // nullptr: the key typed
  const char* check_number;  // nullptr: the text typed
};

KindRule RuleOf(PostingKind kind) {
  switch (kind) {
    case PostingKind::kCredit:
      return {"C", nullptr, nullptr};
    case PostingKind::kDebit:
      return {"D", "X", "NONE"};
    case PostingKind::kCancelCredit:
      return {"R", " ", "NONE"};
    case PostingKind::kRemoveDebit:
      return {"X", " ", "RDEBIT"};
    case PostingKind::kTreatmentCharge:
      break;
  }
  return {"D", "H", "NONE"};
}

// A total set to `cents`; its stored bytes stay when the value does.
void SetTotal(SixByteReal& total, Cents cents) {
  if (total.ToCents() != cents) total = SixByteReal::FromCents(cents);
}

void AddTo(SixByteReal& total, Cents amount) {
  SetTotal(total, total.ToCents() + amount);
}

void StoreDues(const AccountDues& dues) {
  AccountTotals& t = PatientEditCopy.AccountTotals;
  SetTotal(t.Due30, dues.due30);
  SetTotal(t.Due60, dues.due60);
  SetTotal(t.Due90, dues.due90);
  SetTotal(t.Due120, dues.due120);
}

// A slot with a patient number counts as used even at amount zero, so a posting of 0.00 is
// archived in its turn.
bool IsUsed(const AccountTransaction& t) {
  return t.PatientNumber != 0 || !t.Amount.IsZero();
}

std::vector<AccountTransaction> Pending;

// The treatment charges this visit posted, and those of them that the
// current pass of the treatment pages has not handed over again yet.
using Charge = std::pair<Cents, DayNumber>;
// Two charges are equal when amount and day agree, so two lines of 40.00 on one day differ only by
// their count in the list.
std::vector<Charge> ChargesOfVisit;
std::vector<Charge> ChargesUnmatched;

}  // namespace

DayNumber TodayDayNumber = kNoDay;
DayNumber EntryDayNumber = kNoDay;
bool ChargesPosted = false;
Cents DebitAmount = 0;

uint16_t ApplyPosting(const Posting& posting) {
  AccountTotals& t = PatientEditCopy.AccountTotals;
  switch (posting.kind) {
    case PostingKind::kCredit:
      AddTo(t.Credits, posting.amount);
      break;
    case PostingKind::kDebit:
    case PostingKind::kTreatmentCharge:
      AddTo(t.Debits, posting.amount);
      break;
    case PostingKind::kCancelCredit:
      AddTo(t.Debits, posting.amount);
      AddTo(t.CancelledCredits, posting.amount);
      break;
    case PostingKind::kRemoveDebit:
      AddTo(t.Credits, posting.amount);
      AddTo(t.RemovedDebits, posting.amount);
      break;
  }
  const Cents difference = t.Debits.ToCents() - t.Credits.ToCents();
  // The balance carries no sign: debits 200.00 and credits 60.00 give 140.00, debits 20.00 and
  // credits 50.00 give 30.00. Which side leads must be read from the two totals.
  SetTotal(t.Balance, difference < 0 ? -difference : difference);
  if (difference <= 0) ClearAging();

  // Must come before the shift, which overwrites slot 9.
  ArchiveOldestTransaction();
  ShiftTransactions();
  const KindRule rule = RuleOf(posting.kind);
  AccountTransaction& slot = PatientEditCopy.Transactions[0];
  // The shift leaves the previous transaction standing in slot 0 as well, so the slot is emptied
  // before its fields are filled.
  slot = AccountTransaction{};
  slot.PatientNumber = PatientEditCopy.PatientNumber;
  slot.DayNumber = posting.day;
  slot.TransactionType.Assign(rule.type);
  slot.PaidBy.Assign(rule.paid_by ? std::string_view(rule.paid_by) : posting.paid_by);
  slot.ProvNum.Assign(CurrentProvNum);
  slot.CheckNumber.Assign(rule.check_number ? std::string_view(rule.check_number)
                                            : posting.check_number);
  slot.Amount = SixByteReal::FromCents(posting.amount);
  return AgeEditCopy();
}

void PostTreatmentCharge() {
  const Charge charge{DebitAmount, EntryDayNumber};
  // Each match uses up one entry. If 40.00 was posted earlier and a new pass hands over 25.00 and
  // 40.00 for the same day, 25.00 is posted and 40.00 is dropped; a second 40.00 would be posted.
  if (const auto seen = std::find(ChargesUnmatched.begin(), ChargesUnmatched.end(), charge);
      seen != ChargesUnmatched.end()) {
    ChargesUnmatched.erase(seen);
    // This path runs no aging, so the flag that AgeEditCopy would clear is cleared here.
    ChargesPosted = false;
    return;
  }
  ChargesOfVisit.push_back(charge);
  const uint16_t error = ApplyPosting({.kind = PostingKind::kTreatmentCharge,
                                       .amount = DebitAmount,
                                       .day = EntryDayNumber});
  if (error != 0) ShowArchiveTrouble(error);
}

void ArchiveOldestTransaction() {
  const AccountTransaction& oldest = PatientEditCopy.Transactions[9];
  if (IsUsed(oldest)) Pending.push_back(oldest);
}

void ShiftTransactions() {
  auto& slots = PatientEditCopy.Transactions;
  // The ranges overlap, so the move starts at the end, 8 to 9 first; going forward would spread
  // slot 0 over all the others.
  std::move_backward(slots.begin(), slots.end() - 1, slots.end());
}

void ClearAging() {
  StoreDues({});
}

uint16_t AgeEditCopy() {
  const AgingOutcome outcome = AgeRecord(PatientEditCopy, TodayDayNumber, Pending);
  StoreDues(outcome.dues);
  ChargesPosted = false;
  return outcome.archive_error;
}

void BeginAccountVisit() {
  Pending.clear();
  ChargesOfVisit.clear();
  ChargesUnmatched.clear();
}

void BeginTreatmentChargePass() {
  // A copy, because matching erases entries while the full list must last for later passes.
  ChargesUnmatched = ChargesOfVisit;
}

const std::vector<AccountTransaction>& PendingArchive() {
  return Pending;
}

uint16_t AppendPendingArchive(uint32_t& former_size) {
  return AppendArchiveRecords(Pending, former_size);
}

}  // namespace patients
