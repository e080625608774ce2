// The older HCFA-1500 layout: every item by line and column, the service
// lines as stored.
#include "patients/hcfa1500.h"

#include <string>

#include "patients/form_line.h"
#include "patients/form_values.h"
#include "patients/hcfa1500_internal.h"
#include "patients/print_conventions.h"
#include "patients/provider_record.h"
#include "patients/text_helpers.h"

namespace patients {

using hcfa::Cut;
using hcfa::IsYes;
using hcfa::Joined;

// Prints the form from top to bottom in one pass. Each FormLine is one printed row and each
// PrintBlankLine skips one, so a row added or dropped here moves everything below it out of its
// boxes. Where an item is missing its row is still printed.
void PrintHcfa1500Old() {
  CheckPrinter();
  const PatientRecord& p = CurrentPatient;
  const ProviderRecord& provider = ActiveProvider;
  hcfa::WarnOfChargesBeyondForm(p);
  // Folded once here, because the marks below compare with words in capitals; "Self" and "SELF"
  // must both match.
  const std::string relation = UpCaseText(p.RelationToInsured.View());
  const std::string military = UpCaseText(p.InsuredMilitaryStatus.View());
  // Any gender other than M, a blank one included, takes the mark in column 46.
  const bool male = UpperIs(p.Gender.View(), "M");

  FormLine()
      .Text(5, Joined(p.FirstName.View(), " ", p.LastName.View()))
      .Text(41, p.BirthDate.View())
      .Text(55, Joined(p.InsuredLastName.View(), " ", p.InsuredFirstName.View()))
      .PrintEnd();
  PrintBlankLine();
  FormLine()
      .Text(5, p.Address1.View())
      .Mark(41, male)
      .Mark(46, !male)
      .Text(54, p.InsuredSocialSecurityNumber.View())
      .PrintEnd();
  FormLine().Text(5, p.Address2.View()).PrintEnd();
  FormLine().Text(5, p.City.View()).PrintEnd();
  FormLine()
      .Text(5, Joined(p.State.View(), " ", p.ZipCode.View()))
      .Text(55, p.InsuredGroupNumber.View())
      .PrintEnd();
  // The relation marks exclude one another, and a relation that is none of the four words leaves
  // them all empty. The mark in column 59 depends on the length of the group number: "A1" leaves
  // it out, "A12" sets it.
  FormLine()
      .Text(13, p.HomePhone.View())
      .Mark(36, relation == "SELF")
      .Mark(41, relation == "SPOUSE")
      .Mark(46, relation == "CHILD")
      .Mark(51, relation == "OTHER")
      .Mark(59, p.InsuredGroupNumber.Length() > 2)
      .PrintClosed();
  PrintBlankLine();
  FormLine().Text(55, p.InsuredAddress1.View()).PrintEnd();
  FormLine()
      .Text(5, p.InsuredCarrier.View())
      .Mark(41, IsYes(p.EmploymentRelated))
      .Mark(46, !IsYes(p.EmploymentRelated))
      .Text(55, p.InsuredCity.Str() + " " + p.InsuredState.Str() + " " + p.InsuredZipCode.Str())
      .PrintEnd();
  FormLine().Text(5, p.InsuredCarrierAddress.View()).Text(62, p.InsuredHomePhone.View()).PrintEnd();
  FormLine()
      .Text(5, Joined(p.InsuredCarrierCity.View(), ", ", p.InsuredCarrierState.View()))
      .PrintEnd();
  // The military status is spread over this row and the next: ACTIVE and DECEASED are marked here,
  // RETIRED below. Any other status marks none of them.
  FormLine()
      .Text(5, p.InsuredCarrierZipCode.View())
      .Mark(41, IsYes(p.AutoAccident))
      .Mark(59, military == "ACTIVE")
      .Mark(65, military == "DECEASED")
      .PrintClosed();
  FormLine().Mark(59, military == "RETIRED").Text(72, p.BranchOfService.View()).PrintEnd();
  PrintBlankLine();
  // One switch fills both signature places, which lie on consecutive rows and in different
  // columns.
  const bool signature_on_file = IsYes(p.SignatureCardComplete);
  FormLine().TextIf(signature_on_file, 56, "SIGNATURE ON FILE").PrintClosed();
  FormLine()
      .TextIf(signature_on_file, 11, "SIGNATURE ON FILE")
      .Text(43, TodayLongDate())
      .PrintEnd();
  PrintBlankLine();
  PrintBlankLine();
  FormLine()
      .Text(5, TodayLongDate())
      .Text(19, p.FirstSymptomsDate.View())
      .Text(34, p.FirstTreatmentDate.View())
      .Text(55, p.SimilarSymptoms.View())
      .Mark(76, IsYes(p.EmergencyTreatment))
      .PrintClosed();
  PrintBlankLine();
  FormLine()
      .Text(5, p.ReturnToWorkDate.View())
      .Text(21, p.TotalDisabilityFrom.View())
      .Text(39, p.TotalDisabilityTo.View())
      .Text(56, p.PartialDisabilityFrom.View())
      .Text(72, p.PartialDisabilityTo.View())
      .PrintEnd();
  PrintBlankLine();
  FormLine()
      .Text(5, p.ReferringDoctor.View())
      .Text(58, p.HospitalAdmissionDate.View())
      .Text(73, p.HospitalDischargeDate.View())
      .PrintEnd();
  PrintBlankLine();
  // Y and N are tested separately, so an unanswered lab question marks neither box, unlike the
  // pairs that use !IsYes. The lab charge is stored as text and has to be converted before Amount
  // can print it.
  FormLine()
      .Text(5, Joined(p.ServiceAddress1.View(), " ", p.ServiceAddress2.View()))
      .Mark(57, UpperIs(p.LabWorkDone.View(), "Y"))
      .Mark(59, UpperIs(p.LabWorkDone.View(), "N"))
      .Amount(67, ChargeFromText(p.LabCharges.View()))
      .PrintEnd();
  PrintBlankLine();
  FormLine()
      .Text(5, p.InitialDiagnosis.View())
      .Mark(73, IsYes(p.Epsdt))
      .Mark(76, !IsYes(p.Epsdt))
      .PrintClosed();
  FormLine()
      .Text(5, p.SecondDiagnosis.View())
      .Mark(73, IsYes(p.FamilyPlanning))
      .Mark(76, !IsYes(p.FamilyPlanning))
      .PrintClosed();
  FormLine().Text(5, p.ThirdDiagnosis.View()).PrintEnd();
  // Only the fact of a prior authorization is printed here, as the word YES.
  FormLine()
      .Text(5, p.FourthDiagnosis.View())
      .TextIf(IsYes(p.PriorAuthorization), 67, "YES")
      .PrintClosed();
  PrintBlankLine();
  PrintBlankLine();
  // The code type is printed once, above the service rows, and comes from the first treatment line
  // alone.
  FormLine().Text(26, p.Treatments[0].CodeType.View()).PrintEnd();
  for (int i = 0; i < kHcfaServiceLines; ++i) {
    // The older form prints every line as stored, a cleared one as
    // "00/00/00" and 0.00.
    const TreatmentLine& line = p.Treatments[i];
    FormLine()
        .Text(5, line.TreatmentDate.View())
        .Text(16, line.Location.View())
        .Text(23, line.ServiceCode.View())
        .Text(32, line.Description.View())
        .Text(53, line.DiagnosisCode.View())
        .Amount(60, line.Charges.ToCents())
        .PrintEnd();
    // Every service takes two rows, so the loop always uses twelve and the totals below stay in
    // place.
    PrintBlankLine();
  }
  // The two amounts have different sources: the first adds the six lines above, the second comes
  // from the whole account. Six charges of 20.00 give 120.00, while debits of 250.00, credits of
  // 100.00 and a stored balance of 150.00 give 150.00 owed.
  FormLine()
      .Amount(59, ChargesTotal(p, kHcfaServiceLines))
      .Amount(74, AmountOwed(p.AccountTotals))
      .PrintEnd();
  FormLine().Mark(41, IsYes(p.AcceptAssignment)).Mark(46, !IsYes(p.AcceptAssignment)).PrintClosed();
  // Starting at column 55, 25 characters end at column 79.
  FormLine().Text(55, Cut(ProviderNameLine(), 25)).PrintEnd();
  FormLine().Text(36, provider.TaxId.View()).Text(55, Cut(provider.Address.View(), 25)).PrintEnd();
  FormLine().Text(6, TodayLongDate()).Text(55, hcfa::ProviderCityLine()).PrintEnd();
  FormLine().Text(56, provider.LicenseNumber.View()).PrintEnd();
  FormLine().Text(5, p.AccountNumber.View()).Text(36, provider.EmployerIrsNumber.View()).Print();
  PrintFormFeed();
}

}  // namespace patients
