/*
 * Lays out one insurance claim as a page of text, with labels and stored values at fixed columns.
 * Each FormLine gathers the pieces of one printed line and PrintEnd() finishes it, so the order of
 * the statements is the order on paper. The data comes from the shared CurrentPatient and
 * ActiveProvider records, while the letterhead, the charge table and the short rule are the
 * statement's own routines. CheckPrinter() runs before the first output, and a form feed closes
 * the page.
 */
#include "patients/standard_claim.h"

#include <string>

#include "patients/form_line.h"
#include "patients/form_values.h"
#include "patients/print_conventions.h"
#include "patients/prn_file.h"
#include "patients/provider_record.h"
#include "patients/statement.h"

namespace patients {
namespace {

// A flag that does not match Y, an empty one included, prints as No. SimilarSymptoms and the later
// flags do not pass through here and are printed as stored.
std::string_view YesNo(const CountedString<1>& flag) {
  return UpperIs(flag.View(), "Y") ? "Yes" : "No";
}

}  // namespace

// Neither record is loaded here, so both must be filled before the call. No line in this function
// is conditional: an empty field still takes its line, and the rows below keep their place.
void PrintStandardClaim() {
  CheckPrinter();
  const PatientRecord& p = CurrentPatient;
  const ProviderRecord& provider = ActiveProvider;

  // The heading continues the rule's printed line, past the page's edge.
  PrintLetterheadAndRule("Tax ID:", 9);
  PrintTextLine("PATIENT & INSURED (SUBSCRIBER) INFORMATION BELOW");

  FormLine()
      .Text(1, "Patient's Name")
      .Text(29, "Date of Birth")
      .Text(53, "Insured's Name")
      .PrintEnd();
  FormLine()
      .Text(1, p.FirstName.Str() + " " + p.LastName.Str())
      .Text(32, p.BirthDate.View())
      .Text(53, p.InsuredFirstName.Str() + " " + p.InsuredLastName.Str())
      .PrintEnd();
  FormLine()
      .Text(1, "Patient's Address")
      .Text(29, "Patient's Sex")
      .Text(53, "Insured's I.D.#")
      .PrintEnd();
  // M gives Male and any other value, a blank included, gives Female.
  FormLine()
      .Text(1, p.Address1.View())
      .Text(32, UpperIs(p.Gender.View(), "M") ? "Male" : "Female")
      .Text(55, p.InsuredSocialSecurityNumber.View())
      .PrintEnd();
  FormLine()
      .Text(1, p.City.View())
      .Text(28, "Rel. to Insured")
      .Text(53, "Insured's Group #")
      .PrintEnd();
  FormLine()
      .Text(1, p.State.Str() + " " + p.ZipCode.Str())
      .Text(32, p.RelationToInsured.View())
      .Text(53, p.InsuredGroupNumber.View())
      .PrintEnd();
  FormLine()
      .Text(1, "Patient's I.D.#")
      .Text(28, "Patient's Group #")
      .Text(53, "Patient's Plan #")
      .PrintEnd();
  FormLine()
      .Text(1, p.SocialSecurityNumber.View())
      .Text(28, p.GroupNumber.View())
      .Text(53, p.PlanNumber.View())
      .PrintEnd();
  FormLine()
      .Text(1, "Other Coverage")
      .Text(28, "Condition Rel. to")
      .Text(53, "Insured's Address")
      .PrintEnd();
  // From here to the Employment answer two columns run independently: the conditions in the
  // middle, each answered on the following line at column 34, and the insured's address, city and
  // state on the right.
  FormLine()
      .Text(1, p.OtherCarrierName.View())
      .Text(31, "Auto Accident")
      .Text(53, p.InsuredAddress1.View())
      .PrintEnd();
  FormLine().Text(34, YesNo(p.AutoAccident)).Text(53, p.InsuredCity.View()).PrintEnd();
  FormLine()
      .Text(31, "Employment")
      .Text(53, p.InsuredState.Str() + " " + p.InsuredZipCode.Str())
      .PrintEnd();
  FormLine().Text(34, YesNo(p.EmploymentRelated)).PrintEnd();
  // Two statements share one string, and the right one starts at column 39 on both lines (33 + 5
  // characters before it here, 30 + 8 on the next). A change to the left text must keep that
  // width, or the right text shifts.
  PrintTextLine("I hereby authorize the release of     I authorize payment of medical benefits");
  PrintTextLine("necessary medical information.        directly to the provider of service.");
  PrintBlankLine();
  PrintTextLine("X________________________________     X______________________________________");
  PrintTextLine("PHYSICIAN OR PROVIDER INFORMATION");

  FormLine()
      .Text(1, "Billing Date")
      .Text(16, "Date 1st Symptom")
      .Text(33, "Date 1st Consult")
      .Text(51, "Ever Sim. Symptoms?")
      .Text(71, "Emergency?")
      .PrintEnd();
  // The billing date comes from TodayLongDate(), not from the record, and has columns 1 to 14
  // before the next date starts.
  FormLine()
      .Text(1, TodayLongDate())
      .Text(15, p.FirstSymptomsDate.View())
      .Text(35, p.FirstTreatmentDate.View())
      .Text(53, p.SimilarSymptoms.View())
      .Text(73, p.EmergencyTreatment.View())
      .PrintEnd();
  FormLine()
      .Text(1, "Return to Work")
      .Text(21, "Date[s] Total Disability")
      .Text(48, "Date[s] Partial Disability")
      .PrintEnd();
  FormLine()
      .Text(1, p.ReturnToWorkDate.View())
      .Text(21, "From")
      .Text(26, p.TotalDisabilityFrom.View())
      .Text(35, "To")
      .Text(38, p.TotalDisabilityTo.View())
      .Text(48, "From")
      .Text(53, p.PartialDisabilityFrom.View())
      .Text(63, "To")
      .Text(66, p.PartialDisabilityTo.View())
      .PrintEnd();
  FormLine().Text(1, "Name of Referring Physician").Text(43, "Hospitalization Date[s]").PrintEnd();
  FormLine()
      .Text(1, p.ReferringDoctor.View())
      .Text(43, "From")
      .Text(48, p.HospitalAdmissionDate.View())
      .Text(58, p.HospitalDischargeDate.View())
      .PrintEnd();
  FormLine()
      .Text(1, "Name & Address of Service Facility")
      .Text(43, "Lab work outside office")
      .PrintEnd();
  // LabCharges is held as text, so ChargeFromText() turns it into an amount before Amount() can
  // print it.
  FormLine()
      .Text(1, p.ServiceAddress1.View())
      .Text(43, p.LabWorkDone.View())
      .Text(53, "Charges:")
      .Amount(62, ChargeFromText(p.LabCharges.View()))
      .PrintEnd();
  FormLine().Text(1, p.ServiceAddress2.View()).PrintEnd();
  PrintTextLine("Diagnosis or Nature of Illness or Injury");
  FormLine()
      .Text(1, p.InitialDiagnosis.View())
      .Text(43, "EPSDT:")
      .Text(50, p.Epsdt.View())
      .PrintEnd();
  FormLine()
      .Text(1, p.SecondDiagnosis.View())
      .Text(43, "Family Planning:")
      .Text(60, p.FamilyPlanning.View())
      .PrintEnd();
  FormLine()
      .Text(1, p.ThirdDiagnosis.View())
      .Text(43, "Prior Authorization:")
      .Text(64, p.PriorAuthorization.View())
      .PrintEnd();
  FormLine().Text(1, p.FourthDiagnosis.View()).PrintEnd();

  PrintChargeTable(p);
  // The 8 matches the eight treatment lines just printed, and column 71 is the one their charges
  // use.
  FormLine()
      .Text(1, "Accept Assignment?")
      .Text(54, "Total Charge[s]:")
      .Amount(71, ChargesTotal(p, 8))
      .PrintEnd();
  // The balance comes from the stored account totals and not from the total above, so the two
  // figures can differ.
  FormLine()
      .Text(3, p.AcceptAssignment.View())
      .Text(39, "Balance:")
      .Text(48, BalanceWithLabel(p.AccountTotals))
      .PrintEnd();
  PrintShortRule();

  FormLine()
      .Text(1, "Providers's Signature")
      .Text(36, "Your Tax ID#")
      .Text(51, "Provider Information")
      .PrintEnd();
  // Columns 1 to 35 stay empty here, which leaves room to sign above the 36 underscores on the
  // next line.
  FormLine().Text(36, provider.TaxId.View()).Text(51, ProviderNameLine()).PrintEnd();
  FormLine().Text(1, std::string(36, '_')).Text(51, provider.Address.View()).PrintEnd();
  FormLine()
      .Text(1, "Patient Account #")
      .Text(35, "Employer IRS #")
      .Text(51, provider.City.View())
      .PrintEnd();
  FormLine()
      .Text(1, p.AccountNumber.View())
      .Text(35, provider.EmployerIrsNumber.View())
      .Text(51, provider.State.View())
      .PrintEnd();
  FormLine().Text(51, provider.ZipCode.View()).PrintEnd();
  FormLine().Text(51, provider.LicenseNumber.View()).PrintEnd();
  FormLine().Text(51, provider.Telephone.View()).PrintEnd();
  PrintFormFeed();
}

}  // namespace patients
