// The last ten transactions of CurrentPatient on the whole screen: one row
// for each used slot, newest first, then the total credits and debits and
// the balance they leave. It reads the record and writes nothing to it.
#pragma once

#include <string>

#include "patients/account_transaction.h"

namespace patients {

// Draws the view for CurrentPatient through the run time's text window and,
// unless AccountViewRun is set (a serial run, whose caller asks its own
// question), waits for one key.
void ShowLastTenTransactions();

// The row of one used slot (74 characters when the provider number is two):
//   Rec# (5, its first 5 digits when longer), date, transaction type, paid
//   by, "Provider nn", check number (10, right-aligned) and the amount.
std::string TransactionRow(const AccountTransaction& t);

}  // namespace patients
