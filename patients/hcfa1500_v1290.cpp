// The HCFA-1500 layout of 12/90 and its printer alignment test.
#include "patients/hcfa1500.h"

#include <string>
#include <string_view>

#include "patients/form_line.h"
#include "patients/form_values.h"
#include "patients/hcfa1500_internal.h"
#include "patients/practice_state.h"
#include "patients/print_conventions.h"
#include "patients/prn_file.h"
#include "patients/provider_record.h"
#include "patients/text_helpers.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/text_window.h"

namespace patients {
namespace {

using hcfa::Cut;
using hcfa::DigitOf;
using hcfa::IsYes;
using hcfa::Joined;

constexpr uint8_t kEscChar = 0x1B;

// Keys read as characters: an extended key is two, its 0 and its scan code.
class KeyChars {
 public:
  // An extended key is handed out over two calls: the first returns its character and keeps the
  // scan code, the second returns that code without waiting for the keyboard. F1 thus reads as 0,
  // then 59.
  uint8_t Read() {
    if (pending_scan_ >= 0) {
      const uint8_t scan = static_cast<uint8_t>(pending_scan_);
      pending_scan_ = -1;
      return scan;
    }
    const pc::KeyWord k = pc::ReadKey();
    if (pc::IsExtended(k)) pending_scan_ = pc::KeyScan(k);
    return pc::KeyChar(k);
  }

 private:
  // -1 means that nothing is pending. The field is wider than a byte so that this value differs
  // from every scan code.
  int pending_scan_ = -1;
};

void WriteScreen(int column, int row, std::string_view text) {
  pc::GotoXY(column, row);
  pc::WriteText(text);
}

bool IsBlank(std::string_view text) {
  return TrimRight(text).empty();
}

// The 12/90 form prints a service date unless it is one of the empty dates.
bool HasServiceDate(const CountedString<8>& date) {
  // The length test drops empty and one-character texts, which IsEmptyDate would not recognise as
  // empty dates.
  return date.Length() > 1 && !IsEmptyDate(date.View());
}

// A treatment line with nothing to bill: no date, no code, no charge.
bool IsEmptyServiceLine(const TreatmentLine& line) {
  // The description does not count, as this form does not print it. A negative charge does keep
  // the line, since only zero is empty.
  return !HasServiceDate(line.TreatmentDate) && line.Charges.ToCents() == 0 &&
         IsBlank(line.Location.View()) && IsBlank(line.CodeType.View()) &&
         IsBlank(line.ServiceCode.View()) && IsBlank(line.DiagnosisCode.View());
}

}  // namespace

// Blocks on the keyboard until the user has finished, and draws over the whole screen.
void HcfaAlignmentTest() {
  pc::ClrScr();
  WriteScreen(15, 2, "* HCFA-1500 v. 12/90 Printer Alignment Procedure *");
  WriteScreen(5, 5, "Press \"T\" to TEST Your Printer Alignment for HCFA-1500 v 12/90 Form");
  WriteScreen(5, 6, "and Press the ESC Key When the \"*\" Symbol Prints in the FAR, RIGHT ");
  WriteScreen(5, 7, "CORNER BOX:     \xDA\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xBF");
  WriteScreen(5, 8, std::string(16, ' ') + "\xB3 * \xB3   \xB3   \xB3");
  WriteScreen(
      5, 9, std::string(14, ' ') + "\xC4\xC4\xC1\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xB4");
  KeyChars keys;
  // Whatever key comes first starts the test, even Esc, because the loop prints a mark before it
  // reads again.
  keys.Read();
  // Each character read other than Esc prints another mark, so an extended key gives two. The 77
  // spaces put the star in column 78, and the carriage returns bring the head back to the left
  // edge for the next try.
  do {
    // The mark goes to the same printed line each time: no line feed.
    PrnWrite(std::string(77, ' ') + "*\r .\r");
  } while (keys.Read() != kEscChar);
  // Set once the marks are accepted, so that PrintHcfa1500V1290 skips the dialogue for the
  // following patients.
  AlignmentDone = true;
  pc::ClrScr();
  WriteScreen(5, 5, "Now that your alignment is correct, TURN YOUR PRINTER OFF and BACK ON");
  WriteScreen(5, 6, "AGAIN, so that it will properly RESET to your TOP OF PAGE...");
  WriteScreen(5, 9, "After you have accomplished this, Press Any Key...");
  keys.Read();
}

// Fills the form row by row, so the number of rows printed must stay the same for every patient.
// `self` runs through the whole method: it decides whether the insured's boxes in the right half
// take the patient's own fields or the Insured fields.
void PrintHcfa1500V1290() {
  CheckPrinter();
  const PatientRecord& p = CurrentPatient;
  const ProviderRecord& provider = ActiveProvider;
  hcfa::WarnOfChargesBeyondForm(p);
  // Must come before the first PrnWrite of the form: the test prints its own marks, and the user
  // then resets the printer to the top of the page.
  if (!AlignmentDone) HcfaAlignmentTest();

  const std::string relation = UpCaseText(p.RelationToInsured.View());
  const bool self = relation == "SELF";
  // A self-insured patient whose stored insured name differs has a second policy holder, whose
  // data goes into the boxes on the left. The names are compared exactly, case included: Ann Smith
  // against Ann Smith is false, against Ann Jones true.
  const bool other_insured = self && p.FirstName.Str() + p.LastName.Str() !=
                                         p.InsuredFirstName.Str() + p.InsuredLastName.Str();
  const bool male = UpperIs(p.Gender.View(), "M");
  // Kept for the sex of the insured: a male patient who is the spouse implies a female insured.
  const bool male_spouse = relation == "SPOUSE" && male;
  const std::string patient_name = Cut(Joined(p.LastName.View(), ", ", p.FirstName.View()), 26);
  const std::string insured_name =
      Cut(Joined(p.InsuredLastName.View(), ", ", p.InsuredFirstName.View()), 20);

  // Two rows of a single space each bring the paper down to the first printed row.
  PrnWrite(" \r\n \r\n");
  // A code that is not a single digit becomes -1 and marks no box; 0, 8 and 9 also match none.
  const int insurance_code = DigitOf(p.InsuranceCode.View());
  FormLine()
      .Mark(2, insurance_code == 1)
      .Mark(9, insurance_code == 2)
      .Mark(16, insurance_code == 3)
      .Mark(25, insurance_code == 4)
      .Mark(32, insurance_code == 5)
      .Mark(40, insurance_code == 6)
      .Mark(46, insurance_code == 7)
      .Text(53, self ? p.SocialSecurityNumber.View() : p.InsuredSocialSecurityNumber.View())
      .PrintClosed();
  PrintBlankLine();

  // Item 4 of a self-insured patient is the patient's own name as item 2
  // has it, which fits its box at full length.
  FormLine()
      .Text(3, patient_name)
      .Text(33, p.BirthDate.View())
      .Mark(43, male)
      .Mark(48, !male)
      .Text(53, self ? patient_name : insured_name)
      .Print();
  PrnWrite("  ");
  PrintLineEnd();
  PrintBlankLine();

  // The patient's address starts at column 3 and is cut to 28 characters, so it ends at column 30,
  // short of the first relation mark at 34.
  FormLine()
      .Text(3, Cut(Joined(p.Address1.View(), " ", p.Address2.View()), 28))
      .Mark(34, relation == "SELF")
      .Mark(39, relation == "SPOUSE")
      .Mark(43, relation == "CHILD")
      .Mark(48, relation == "OTHER")
      .Text(53, Cut(self ? Joined(p.Address1.View(), " ", p.Address2.View())
                         : Joined(p.InsuredAddress1.View(), " ", p.InsuredAddress2.View()),
                    26))
      .PrintClosed();
  PrintBlankLine();

  const std::string marital = UpCaseText(p.MaritalStatus.View());
  // Marital status must be exactly one of the letters S, M or O; a written-out word such as
  // "MARRIED" marks nothing.
  FormLine()
      .Text(3, Cut(p.City.View(), 20))
      .Text(28, Cut(UpCaseText(p.State.View()), 2))
      .Mark(36, marital == "S")
      .Mark(42, marital == "M")
      .Mark(48, marital == "O")
      .Text(53, Cut(self ? p.City.View() : p.InsuredCity.View(), 20))
      .Text(75, self ? p.State.View() : p.InsuredState.View())
      .PrintClosed();
  PrintBlankLine();

  const int work_school = DigitOf(p.WorkSchoolStatus.View());
  const std::string_view insured_phone = self ? p.HomePhone.View() : p.InsuredHomePhone.View();
  // The start column depends on the length of the phone number, so that the local part lines up.
  // Eight characters from column 21 and thirteen from column 16 both end at column 28; the
  // insured's phone likewise ends at 78 from 71 or 66.
  FormLine()
      .Text(3, p.ZipCode.View())
      .Text(p.HomePhone.Length() <= 8 ? 21 : 16, p.HomePhone.View())
      .Mark(36, work_school == 1)
      .Mark(42, work_school == 2)
      .Mark(48, work_school == 3)
      .Text(53, self ? p.ZipCode.View() : p.InsuredZipCode.View())
      .Text(insured_phone.size() <= 8 ? 71 : 66, insured_phone)
      .PrintClosed();
  PrintBlankLine();

  FormLine()
      .TextIf(other_insured, 3, insured_name)
      .Text(53, self ? p.GroupNumber.View() : p.InsuredGroupNumber.View())
      .PrintClosed();
  PrintBlankLine();

  // Item 11a: the insured's sex. A self-insured patient is the insured, so
  // the patient's own sex; otherwise the insured is taken to be of the other
  // sex of a spouse, and male for any other relation.
  const bool insured_female = self ? !male : male_spouse;
  FormLine()
      .TextIf(other_insured, 3, p.InsuredGroupNumber.View())
      .Mark(36, IsYes(p.EmploymentRelated))
      .Mark(42, !IsYes(p.EmploymentRelated))
      .Text(55, self ? p.BirthDate.View() : p.InsuredBirthDate.View())
      .Mark(69, !insured_female)
      .Mark(76, insured_female)
      .PrintClosed(" ");
  PrintBlankLine();

  const bool auto_accident = IsYes(p.AutoAccident);
  // The accident state is printed only beside a marked auto accident, even if the record holds one
  // otherwise.
  FormLine()
      .TextIf(other_insured, 3, p.InsuredBirthDate.View())
      .Mark(19, other_insured && !male_spouse)
      .Mark(25, other_insured && male_spouse)
      .Mark(36, auto_accident)
      .Mark(42, !auto_accident)
      .TextIf(auto_accident, 46, p.AccidentState.View())
      .Text(53, Cut(self ? p.Employer.View() : p.InsuredEmployer.View(), 24))
      .PrintClosed();
  PrintBlankLine();

  FormLine()
      .TextIf(other_insured, 3, Cut(p.InsuredEmployer.View(), 24))
      .Mark(36, IsYes(p.OtherAccident))
      .Mark(42, !IsYes(p.OtherAccident))
      .Text(53, Cut(self ? p.PlanNumber.View() : p.InsuredPlanNumber.View(), 25))
      .PrintClosed();
  PrintBlankLine();

  // A carrier name of three or more characters counts as another health plan and marks column 53.
  // A shorter one, such as "NO" or an empty text, marks column 58, so exactly one box is set.
  FormLine()
      .TextIf(other_insured, 3, Cut(p.InsuredPlanNumber.View(), 25))
      .Mark(53, p.OtherCarrierName.Length() >= 3)
      .Mark(58, p.OtherCarrierName.Length() < 3)
      .PrintClosed();
  for (int i = 0; i < 3; ++i) PrintBlankLine();

  FormLine()
      .TextIf(IsYes(p.SignatureCardComplete), 11, "SIGNATURE ON FILE")
      .Text(39, TodayLongDate())
      .PrintClosed();
  PrintBlankLine();

  FormLine disability;
  disability.Text(3, p.FirstSymptomsDate.View());
  // There is room for one disability period, so total disability wins when both are given. Only
  // the starting dates decide; with neither longer than four characters the row shows just the
  // first symptoms date.
  if (p.TotalDisabilityFrom.Length() > 4) {
    disability.Text(55, p.TotalDisabilityFrom.View()).Text(69, p.TotalDisabilityTo.View());
  } else if (p.PartialDisabilityFrom.Length() > 4) {
    disability.Text(55, p.PartialDisabilityFrom.View()).Text(69, p.PartialDisabilityTo.View());
  }
  disability.PrintClosed();
  PrintBlankLine();

  FormLine()
      .Text(3, p.ReferringDoctor.View())
      .Text(31, p.ReferringDoctorId.View())
      .Text(55, p.HospitalAdmissionDate.View())
      .Text(69, p.HospitalDischargeDate.View())
      .PrintClosed();
  PrintBlankLine();

  // The lab charge is printed as the text stored, without conversion to an amount, and only from
  // three characters up. A blank lab switch marks the no box here.
  FormLine()
      .Mark(53, IsYes(p.LabWorkDone))
      .Mark(58, !IsYes(p.LabWorkDone))
      .TextIf(p.LabCharges.Length() > 2, 67, p.LabCharges.View())
      .PrintClosed();
  PrintBlankLine();

  // The four diagnoses stand in two columns, read downwards: first and third share this row,
  // second and fourth the next printed one.
  FormLine()
      .Text(4, p.InitialDiagnosis.View())
      .Text(32, p.ThirdDiagnosis.View())
      .Text(53, p.ResubmissionCode.View())
      .Text(63, p.OrigReference.View())
      .PrintClosed();
  PrintBlankLine();
  FormLine()
      .Text(4, p.SecondDiagnosis.View())
      .Text(32, p.FourthDiagnosis.View())
      .Text(53, p.PriorAuthorizationNumber.View())
      .PrintClosed();
  for (int i = 0; i < 3; ++i) PrintBlankLine();

  // An empty treatment line still prints its row and the blank one after it, which keeps later
  // services and the totals in their boxes.
  for (int i = 0; i < kHcfaServiceLines; ++i) {
    const TreatmentLine& line = p.Treatments[i];
    FormLine service;
    if (!IsEmptyServiceLine(line)) {
      // A line can be billed without a date: the charge and codes are printed and both date
      // columns stay empty. When there is a date it fills both, so each service begins and ends on
      // the same day.
      const bool dated = HasServiceDate(line.TreatmentDate);
      service.TextIf(dated, 2, line.TreatmentDate.View())
          .TextIf(dated, 11, line.TreatmentDate.View())
          .Text(20, Cut(line.Location.View(), 1))
          .Text(27, Joined(line.CodeType.View(), " ", line.ServiceCode.View()))
          .Text(44, line.DiagnosisCode.View())
          .Amount(53, line.Charges.ToCents())
          .Mark(63, IsYes(p.Epsdt));
    }
    service.PrintClosed();
    PrintBlankLine();
  }

  // Y and N are tested one by one, so an unanswered assignment marks neither box. The provider's
  // id type works differently: anything but S marks column 20.
  const std::string accept = UpCaseText(p.AcceptAssignment.View());
  FormLine()
      .Text(3, provider.TaxId.View())
      .Mark(17, UpperIs(p.ProviderIdType.View(), "S"))
      .Mark(20, !UpperIs(p.ProviderIdType.View(), "S"))
      .Text(24, p.AccountNumber.View())
      .Mark(39, accept == "Y")
      .Mark(44, accept == "N")
      .Amount(52, ChargesTotal(p, kHcfaServiceLines))
      .Amount(73, AmountOwed(p.AccountTotals))
      .PrintClosed();
  PrintBlankLine();

  // The place of service on the left and the provider on the right share these rows. From column
  // 52, 25 characters end at column 76.
  FormLine().Text(25, p.ServiceAddress1.View()).Text(52, Cut(ProviderNameLine(), 25)).PrintClosed();
  FormLine()
      .Text(25, p.ServiceAddress2.View())
      .Text(52, Cut(provider.Address.View(), 25))
      .PrintClosed();
  FormLine().Text(52, hcfa::ProviderCityLine()).PrintClosed();
  FormLine().Text(52, provider.Telephone.View()).PrintClosed();
  FormLine().Text(52, p.ProviderPin.View()).PrintClosed();
  FormLine().Text(67, p.HcfaGroupNumber.View()).Print();
  PrnWrite("\r");
  // Ejects the finished form, so the next patient's claim starts at the top of a new one.
  PrintFormFeed();
}

}  // namespace patients
