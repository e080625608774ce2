#include "patients/last_ten_view.h"

#include <string_view>

#include "patients/amount.h"
#include "patients/day_number.h"
#include "patients/patient_record.h"
#include "patients/practice_input.h"
#include "patients/practice_state.h"
#include "platform/pc/screen.h"
#include "platform/pc/text_window.h"

namespace patients {
namespace {

constexpr uint8_t kGreen = 0x02;
constexpr uint8_t kRed = 0x04;
constexpr uint8_t kLightGreen = 0x0A;
constexpr uint8_t kLightCyan = 0x0B;
constexpr uint8_t kLightRed = 0x0C;
constexpr uint8_t kYellow = 0x0E;
constexpr uint8_t kWhite = 0x0F;
constexpr uint8_t kLightCyanOnBlue = 0x1B;

std::string_view TypeText(std::string_view type) {
  if (type == "X") return "Debit Removed ";
  if (type == "R") return "Credit Removed";
  if (type == "D") return "Debit Entered ";
  if (type == "C") return "Credit Entered";
  return " ";
}

std::string_view PaidByText(std::string_view paid_by) {
  if (paid_by == "I") return "Insurance";
  if (paid_by == "P") return "Patient  ";
  if (paid_by == "G") return "Guardian ";
  if (paid_by == "O") return "Other    ";
  return "         ";
}

std::string PadLeft(std::string text, size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// Record text goes to the screen as glyphs, whatever its bytes: written into
// the cells at the cursor, which then stands behind it. A line ends with the
// run time's line end.
void WriteRecordLine(std::string_view text) {
  pc::Screen& screen = pc::TheScreen();
  const int row = screen.CursorRow(), col = screen.CursorCol();
  screen.Write(row, col, text, pc::TextAttr());
  const int end = col + static_cast<int>(text.size());
  screen.SetCursor(row, end <= pc::TextWindow().right ? end : pc::TextWindow().right);
  pc::WriteLine();
}

void WriteIn(uint8_t attr, std::string_view text) {
  pc::SetTextAttr(attr);
  pc::WriteText(text);
}

// A total: two decimals, padded on the left to 10 characters. A total that
// needs more (from 10,000,000.00, or -1,000,000.00) is shown whole and
// reaches further right: money is never cut.
std::string TotalText(Cents cents) {
  return AmountText(cents, 10);
}

void WriteTotals(const AccountTotals& totals) {
  const Cents credits = totals.Credits.ToCents(), debits = totals.Debits.ToCents();
  const std::string credit_text = TotalText(credits), debit_text = TotalText(debits);
  pc::GotoXY(6, 18);
  if (credits == debits) {
    // Labels white, as in the other two cases; the amounts in their colours.
    WriteIn(kWhite, "Total Credits = ");
    WriteIn(kGreen, credit_text);
    pc::WriteLine();
    pc::GotoXY(6, 19);
    WriteIn(kWhite, "Total Debits  = ");
    WriteIn(kRed, debit_text);
    pc::WriteLine();
    pc::GotoXY(5, 21);
    WriteIn(kWhite, "ZERO BALANCE at current time");
    pc::WriteLine();
    return;
  }
  // The larger side comes first, white, and the balance below a rule.
  const bool credit_balance = credits > debits;
  const std::string credit_line = "Total Credits = " + credit_text,
                    debit_line = "Total Debits  = " + debit_text;
  pc::SetTextAttr(kWhite);
  pc::WriteLine(credit_balance ? credit_line : debit_line);
  pc::GotoXY(6, 19);
  pc::WriteLine(credit_balance ? debit_line : credit_line);
  pc::GotoXY(5, 20);
  pc::WriteLine(credit_balance ? "            ---------------" : "               ------------");
  pc::GotoXY(5, 21);
  if (credit_balance) {
    WriteIn(kLightGreen, "CREDIT BALANCE:  " + TotalText(credits - debits));
  } else {
    WriteIn(kLightRed, "DEBIT BALANCE:   " + TotalText(debits - credits));
  }
  pc::WriteLine();
}

}  // namespace

std::string TransactionRow(const AccountTransaction& t) {
  return PadLeft(std::to_string(t.PatientNumber), 5).substr(0, 5) + " " +
         DayNumberText(t.DayNumber) + "  " + std::string(TypeText(t.TransactionType.View())) +
         "    " + std::string(PaidByText(t.PaidBy.View())) + "  Provider " + t.ProvNum.Str() + " " +
         PadLeft(t.CheckNumber.Str(), 10) + " " + AmountText(t.Amount.ToCents(), 6);
}

void ShowLastTenTransactions() {
  const PatientRecord& patient = CurrentPatient;
  pc::SetTextWindow(pc::Rect{});
  pc::SetTextAttr(kLightRed);
  pc::ClrScr();
  WriteRecordLine("Patient: " + patient.FirstName.Str() + " " + patient.LastName.Str());
  // The title between two lines of two blanks, so that the header stands on
  // row 5 and the ten slots on rows 7 to 16, above the totals on row 18.
  pc::SetTextAttr(kYellow);
  pc::WriteLine("  ");
  pc::WriteLine("                 Last TEN (10) Patient Transactions Below                   ");
  pc::WriteLine("  ");
  pc::SetTextAttr(kWhite);
  pc::WriteLine("Rec#  Date      Transaction Type  Paid by    Provider       Check#   Amount ");
  pc::WriteLine(std::string(76, '-'));
  for (const AccountTransaction& t : patient.Transactions) {
    if (t.PatientNumber != 0) WriteRecordLine(TransactionRow(t));
  }
  pc::WriteLine("  ");
  pc::WriteLine("  ");
  WriteTotals(patient.AccountTotals);
  if (AccountViewRun) return;
  pc::WriteLine("  ");
  WriteIn(kLightCyan, "Press Any Key to Continue...");
  pc::SetTextAttr(kLightCyanOnBlue);
  ReadKeyOrMouse();
}

}  // namespace patients
