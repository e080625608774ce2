// The values that the printed forms derive from a patient record alike: the
// billing date, the state of the account, the total of the charges, and the
// tests of the record's one-letter switches and empty dates.
#pragma once

#include <string>
#include <string_view>

#include "patients/amount.h"
#include "patients/counted_string.h"
#include "patients/day_number.h"
#include "patients/patient_record.h"

namespace patients {

// Today as "mm/dd/yyyy", the billing date of every form, and as a day number.
std::string TodayLongDate();
DayNumber BillingDayNumber();

// The two texts of a date that was never given.
bool IsEmptyDate(std::string_view date);

// The text upper-cased is `word`.
bool UpperIs(std::string_view text, std::string_view word);

// Which side of the account is larger, compared in whole cents, so that
// credits equal to debits always count as a zero balance.
enum class BalanceSide { kDebit, kCredit, kZero };
BalanceSide SideOfBalance(const AccountTotals& totals);

// The stored balance as printed beside its label: its size, or 0.00 when the
// credits equal the debits, whatever the stored balance holds.
Cents LabelledBalance(const AccountTotals& totals);
// "DEBIT BAL OF ", "CREDIT BAL OF " or "ZERO BAL " followed at once by
// LabelledBalance.
std::string BalanceWithLabel(const AccountTotals& totals);
// What the patient owes: LabelledBalance for a debit balance, else 0.00 (a
// credit balance is money the practice owes, not an amount due).
Cents AmountOwed(const AccountTotals& totals);

// The charges of the first `lines` treatment lines, added in line order.
Cents ChargesTotal(const PatientRecord& record, int lines);

}  // namespace patients
