/*
 * Derives the dates, balance figures and yes/no tests that a form prints, leaving the record
 * unchanged. SideOfBalance picks the side from the credit and debit totals alone, and the label,
 * the printed size and the amount due each go through it, so they cannot disagree.
 */
#include "patients/form_values.h"

#include "patients/print_conventions.h"
#include "patients/text_helpers.h"
#include "platform/pc/clock.h"

namespace patients {

std::string TodayLongDate() {
  const pc::DateTime now = pc::Now();
  return FillDatePicture("mm/dd/yyyy", now.month, now.day, now.year);
}

DayNumber BillingDayNumber() {
  const pc::DateTime now = pc::Now();
  return DayNumberOf(now.year, now.month, now.day);
}

bool IsEmptyDate(std::string_view date) {
  return date == "00/00/00" || date == "  /  /  ";
}

bool UpperIs(std::string_view text, std::string_view word) {
  // Only `text` is folded, so `word` must be given in capitals or nothing matches.
  return UpCaseText(text) == word;
}

BalanceSide SideOfBalance(const AccountTotals& totals) {
  const Cents credits = totals.Credits.ToCents();
  const Cents debits = totals.Debits.ToCents();
  if (debits > credits) return BalanceSide::kDebit;
  if (credits > debits) return BalanceSide::kCredit;
  return BalanceSide::kZero;
}

Cents LabelledBalance(const AccountTotals& totals) {
  if (SideOfBalance(totals) == BalanceSide::kZero) return 0;
  const Cents balance = totals.Balance.ToCents();
  return balance < 0 ? -balance : balance;
}

std::string BalanceWithLabel(const AccountTotals& totals) {
  // The side is the index, so the labels must keep the order of BalanceSide's enumerators.
  static constexpr std::string_view kLabels[] = {"DEBIT BAL OF ", "CREDIT BAL OF ", "ZERO BAL "};
  return std::string(kLabels[static_cast<int>(SideOfBalance(totals))]) +
         MoneyText(LabelledBalance(totals));
}

Cents AmountOwed(const AccountTotals& totals) {
  return SideOfBalance(totals) == BalanceSide::kDebit ? LabelledBalance(totals) : 0;
}

Cents ChargesTotal(const PatientRecord& record, int lines) {
  Cents total = 0;
  // `lines` must not exceed the number of stored treatment lines; zero gives 0.
  for (int i = 0; i < lines; ++i) total += record.Treatments[i].Charges.ToCents();
  return total;
}

}  // namespace patients
