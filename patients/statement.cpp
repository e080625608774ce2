/*
 * Prints the bill for the insured party from top to bottom, and supplies the letterhead, charge
 * table and short rule that the claim form prints too. Its money figures have three sources: the
 * treatment lines, the stored account totals, and an aging worked out at printing. The letterhead
 * block ends in an unfinished line, which its caller has to complete.
 */
#include "patients/statement.h"

#include <string>

#include "patients/account_aging.h"
#include "patients/form_line.h"
#include "patients/form_values.h"
#include "patients/print_conventions.h"
#include "patients/prn_file.h"
#include "patients/provider_record.h"

namespace patients {
namespace {

// The insured's second address line is left out unless it holds more than
// this many characters (offices type "N/A" for none).
constexpr int kAddress2Shown = 3;

void PrintBlankLines(int count) {
  for (int i = 0; i < count; ++i) PrintBlankLine();
}

// An unused treatment line still takes one printed line: blanks replace its date and charge, so
// the table keeps its height.
void PrintTreatmentLine(const TreatmentLine& line) {
  const std::string_view date = line.TreatmentDate.View();
  // The charge is rounded to whole cents before the test for zero: 12.50 becomes 1250 and is
  // printed, while 0.004 becomes 0 and leaves blanks.
  const Cents charges = line.Charges.ToCents();
  FormLine()
      .Text(1, IsEmptyDate(date) ? std::string_view("       ") : date)
      .Text(11, line.Location.View())
      .Text(21, line.CodeType.Str() + " " + line.ServiceCode.Str())
      .Text(39, line.Description.View())
      .Text(58, line.DiagnosisCode.View())
      .Text(71, charges == 0 ? std::string(ZeroChargeText) : MoneyText(charges))
      .PrintEnd();
}

}  // namespace

void PrintShortRule() {
  PrintTextLine(std::string(76, '_'));
}

void PrintLetterheadAndRule(std::string_view tax_label, int tax_column) {
  const ProviderRecord& provider = ActiveProvider;
  PrintLetterhead();
  // The tax column must clear the label: "Tax ID#:" fills columns 1 to 8, so 11 leaves two blanks.
  // The telephone has 13 columns, 68 to 80, up to the end of the rule.
  FormLine()
      .Text(1, tax_label)
      .Text(tax_column, provider.TaxId.View())
      .Text(68, provider.Telephone.View())
      .PrintEnd();
  PrintRule();
}

void PrintChargeTable(const PatientRecord& record) {
  // The heading is 76 characters wide, like the rule below it. Its captions are spaced for the
  // columns in PrintTreatmentLine(), so the two must change together.
  PrintTextLine("Date[s]  Place[s]  Procedure Code[s]  Service[s]     Diag Code[s]  Charge[s]");
  PrintShortRule();
  PrintBlankLine();
  for (const TreatmentLine& line : record.Treatments) PrintTreatmentLine(line);
}

void PrintStatement() {
  CheckPrinter();
  const PatientRecord& p = CurrentPatient;
  const AccountTotals& totals = p.AccountTotals;

  // The rule's line is completed by two blanks past the page's edge.
  PrintLetterheadAndRule("Tax ID#:", 11);
  PrnWrite("  ");
  PrintLineEnd();
  PrintBlankLine();
  PrintCentered("- S  T  A  T  E  M  E  N  T -");
  PrintBlankLines(4);

  FormLine().Text(11, p.InsuredFirstName.Str() + " " + p.InsuredLastName.Str()).PrintEnd();
  FormLine().Text(11, p.InsuredAddress1.View()).PrintEnd();
  // No blank line replaces one left out, so everything below moves up by one. "Apt 4" (5
  // characters) is printed, "N/A" (3) is not.
  if (p.InsuredAddress2.Length() > kAddress2Shown) {
    FormLine().Text(11, p.InsuredAddress2.View()).PrintEnd();
  }
  FormLine()
      .Text(11, p.InsuredCity.Str() + ", " + p.InsuredState.Str() + "  " + p.InsuredZipCode.Str())
      .PrintEnd();
  PrintBlankLines(5);

  PrintCentered("- C U R R E N T    C H A R G E S -");
  PrintBlankLine();
  PrintCentered("PATIENT: " + p.FirstName.Str() + " " + p.LastName.Str());
  PrintBlankLine();
  FormLine()
      .Text(1, "Billing Date:")
      .Text(15, TodayLongDate())
      .Text(58, "Amount Due:")
      .Amount(71, AmountOwed(totals))
      .PrintEnd();
  PrintBlankLine();

  PrintChargeTable(p);
  // The total is taken from the treatment lines and the balance from the account totals, so they
  // need not agree.
  FormLine()
      .Text(11, "Total Charge[s]:")
      .Amount(28, ChargesTotal(p, 8))
      .Text(39, "Balance:")
      .Text(48, BalanceWithLabel(totals))
      .PrintEnd();
  PrintShortRule();
  PrintBlankLine();

  // The dues as of the billing date, not as the last posting left them.
  const AccountDues dues = AgeAsOf(p, BillingDayNumber());
  FormLine()
      .Text(7, "Due 30")
      .Text(19, "Due 60")
      .Text(31, "Due 90")
      .Text(43, "Due 120+")
      .Text(56, "Current Bal")
      .PrintEnd();
  FormLine()
      .Amount(7, dues.due30)
      .Amount(19, dues.due60)
      .Amount(31, dues.due90)
      .Amount(43, dues.due120)
      .Amount(58, LabelledBalance(totals))
      .PrintEnd();
  PrintShortRule();
  PrintBlankLines(3);
  PrintCentered(p.BillingMessage1.View());
  PrintCentered(p.BillingMessage2.View());
  PrintFormFeed();
}

}  // namespace patients
