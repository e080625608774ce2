#include "patients/account_aging.h"

#include <array>

#include "patients/transaction_archive.h"

namespace patients {
namespace {

// The five buckets: 0-30, 31-60, 61-90, 91-120 and over 120 days.
using Buckets = std::array<Cents, 5>;

bool IsDebitLike(const AccountTransaction& t) {
  return t.TransactionType.View() == "D" || t.TransactionType.View() == "R";
}

// Adds a debit-like transaction to the bucket of its age; returns the amount
// added (0 for one dated after `as_of`).
Cents AddByAge(const AccountTransaction& t, DayNumber as_of, Buckets& buckets) {
  const int64_t age = int64_t{as_of} - t.DayNumber;
  if (age < 0) return 0;
  const size_t bucket = age <= 30 ? 0 : age <= 60 ? 1 : age <= 90 ? 2 : age <= 120 ? 3 : 4;
  const Cents amount = t.Amount.ToCents();
  buckets[bucket] += amount;
  return amount;
}

}  // namespace

AgingOutcome AgeRecord(const PatientRecord& record, DayNumber as_of,
                       std::span<const AccountTransaction> pending) {
  AgingOutcome outcome;
  const Cents balance =
      record.AccountTotals.Debits.ToCents() - record.AccountTotals.Credits.ToCents();
  if (balance <= 0) return outcome;

  Buckets buckets{};
  Cents explained = 0;
  for (const AccountTransaction& t : record.Transactions) {
    if (IsDebitLike(t)) explained += AddByAge(t, as_of, buckets);
  }
  // The archive, newest first: a record is looked at only while the balance
  // is not explained, and the look ends with the first one that explains it.
  const auto take = [&](const AccountTransaction& t) {
    if (t.PatientNumber == record.PatientNumber && IsDebitLike(t))
      explained += AddByAge(t, as_of, buckets);
    return explained < balance;
  };
  bool more = explained < balance;
  for (size_t i = pending.size(); more && i-- > 0;) more = take(pending[i]);
  if (more) {
    const Buckets before = buckets;
    const Cents explained_before = explained;
    outcome.archive_error = ScanArchiveBackwards(take);
    if (outcome.archive_error != 0) {
      // Part of an archive is no better than none: the slots alone.
      buckets = before;
      explained = explained_before;
    }
  }

  // Newest first: each bucket keeps what is left of the balance, at most.
  Cents left = balance;
  bool spent = false;
  for (Cents& bucket : buckets) {
    if (spent) {
      bucket = 0;
    } else if (bucket >= left) {
      bucket = left;
      spent = true;
    } else {
      left -= bucket;
    }
  }
  outcome.dues = {buckets[1], buckets[2], buckets[3], buckets[4]};
  return outcome;
}

AccountDues AgeAsOf(const PatientRecord& record, DayNumber as_of) {
  return AgeRecord(record, as_of, {}).dues;
}

}  // namespace patients
