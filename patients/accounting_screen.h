// The accounting entry screen: the account of PatientEditCopy in a window
// of screen columns 20 to 60, rows 2 to 22, on which the user posts credits
// (key C), debits (D), cancelled credits (X) and removed debits (R) until Esc
// or Q. Positions below are window positions: window column 1, row 1 is
// screen column 20, row 2.
//
// A posting reads its amount on its row (4 credit, 5 debit, 6 cancel credit,
// 7 remove debit); an empty amount or Esc cancels it, with nothing changed,
// and a text that is no amount beeps and is edited again. A credit then
// reads the check number (at most 10 characters) and the paid-by key (any
// whole key but an extended one, which beeps); every posting then edits the
// entry date. The posting itself is ApplyPosting (account_posting.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "patients/amount.h"

namespace patients {

// Draws the screen for PatientEditCopy (today's strings refreshed first)
// and runs its key loop until Esc or Q. The text window is the accounting
// window afterwards.
void AccountingEntryScreen();

// The four postings of the keys C, D, X and R.
void PostCredit();
void PostDebit();
void CancelCredit();
void RemoveDebit();

// The field routines. ReadEntryDate edits the entry date (prefilled with
// today) and sets EntryDayNumber from a text of 6 or more characters.
void ReadEntryDate();
// The paid-by key, upper-cased and shown.
std::string ReadPaidBy();
// The check number, at most 10 characters.
std::string ReadCheckNumber();
// Each display routine blanks its field and writes `text` at its start.
void ShowDue30(std::string_view text);
void ShowDue60(std::string_view text);
void ShowDue90(std::string_view text);
void ShowDue120(std::string_view text);
void ShowBalanceAmount(std::string_view text);

// ARCHIVE.DAT could not be read while aging: the current window cleared,
// "Error in opening Archive.dat = " and the DOS error, "Error reported in
// Patients - Call for assistance", and a wait for a key. The program goes on;
// the aging used the slots only.
void ShowArchiveTrouble(uint16_t error);

}  // namespace patients
