// Patient and provider records for the tests of the printed forms: the
// cases the forms' layouts must hold up under, each built from a plain
// office record by the few fields that make it that case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "patients/amount.h"
#include "patients/day_number.h"
#include "patients/patient_record.h"
#include "patients/provider_record.h"

namespace patients::form_fixtures {

inline void SetTreatment(TreatmentLine& line, std::string_view date, std::string_view location,
                         std::string_view code_type, std::string_view code,
                         std::string_view description, std::string_view diagnosis, Cents charges) {
  line.TreatmentDate.Assign(date);
  line.Location.Assign(location);
  line.CodeType.Assign(code_type);
  line.ServiceCode.Assign(code);
  line.Description.Assign(description);
  line.DiagnosisCode.Assign(diagnosis);
  line.Charges = SixByteReal::FromCents(charges);
}

// A treatment line as the treatment pages leave a cleared one.
inline void ClearTreatment(TreatmentLine& line) {
  SetTreatment(line, "00/00/00", "        ", "      ", "        ", "                 ", " ", 0);
}

inline void SetTransaction(AccountTransaction& slot, int32_t patient, DayNumber day,
                           std::string_view type, Cents amount) {
  slot.PatientNumber = patient;
  slot.DayNumber = day;
  slot.TransactionType.Assign(type);
  slot.PaidBy.Assign(type == "C" ? "K" : " ");
  slot.ProvNum.Assign("3 ");
  slot.Amount = SixByteReal::FromCents(amount);
}

inline void SetTotals(PatientRecord& r, Cents credits, Cents debits, Cents balance) {
  r.AccountTotals.Credits = SixByteReal::FromCents(credits);
  r.AccountTotals.Debits = SixByteReal::FromCents(debits);
  r.AccountTotals.Balance = SixByteReal::FromCents(balance);
}

// A record with nothing typed into it but its cleared treatment lines.
inline PatientRecord Cleared() {
  PatientRecord r;
  ClearPatientRecord(r);
  for (TreatmentLine& line : r.Treatments) ClearTreatment(line);
  return r;
}

// An ordinary patient of the office: insured through her husband, three
// visits charged, lines 4 to 8 cleared; of her account's 190.00, 105.00 is
// over 60 days old on the headless machine's 2 January 1996. The dues stored
// in the record are stale.
inline PatientRecord Office() {
  PatientRecord r = Cleared();
  r.ProvNum.Assign("3 ");
  r.FirstName.Assign("Margaret");
  r.LastName.Assign("Ellison");
  r.Address1.Assign("1420 Birch Hollow Rd");
  r.Address2.Assign("Apt 3B");
  r.City.Assign("Springfield");
  r.State.Assign("il");
  r.ZipCode.Assign("62704");
  r.HomePhone.Assign("217-555-0142");
  r.Employer.Assign("Lincoln Library");
  r.SocialSecurityNumber.Assign("318-44-9021");
  r.BirthDate.Assign("04/12/58");
  r.RelationToInsured.Assign("Spouse");
  r.FirstTreatmentDate.Assign("11/27/95");
  r.InitialDiagnosis.Assign("Adjustment disorder");
  r.InsuranceCarrier.Assign("Prairie Mutual");
  r.GroupNumber.Assign("GR-4410");
  r.PlanNumber.Assign("PL-77");
  r.OtherCarrierName.Assign("");
  r.InsuredFirstName.Assign("Robert");
  r.InsuredLastName.Assign("Ellison");
  r.InsuredAddress1.Assign("1420 Birch Hollow Rd");
  r.InsuredAddress2.Assign("Apt 3B");
  r.InsuredCity.Assign("Springfield");
  r.InsuredState.Assign("IL");
  r.InsuredZipCode.Assign("62704");
  r.InsuredHomePhone.Assign("555-0142");
  r.InsuredMilitaryStatus.Assign("Retired");
  r.InsuredEmployer.Assign("Capitol Freight");
  r.InsuredSocialSecurityNumber.Assign("318-44-7310");
  r.InsuredBirthDate.Assign("09/30/55");
  r.InsuredCarrier.Assign("Prairie Mutual");
  r.InsuredCarrierAddress.Assign("PO Box 2200");
  r.InsuredCarrierCity.Assign("Peoria");
  r.InsuredCarrierState.Assign("IL");
  r.InsuredCarrierZipCode.Assign("61602");
  r.InsuredGroupNumber.Assign("GRP-22817");
  r.InsuredPlanNumber.Assign("PPO-2");
  r.PatientNumber = 1042;
  SetTransaction(r.Transactions[0], 1042, DayNumberOf(1995, 12, 20), "C", 10000);
  SetTransaction(r.Transactions[1], 1042, DayNumberOf(1995, 12, 18), "D", 8500);
  SetTransaction(r.Transactions[2], 1042, DayNumberOf(1995, 10, 30), "D", 20500);
  SetTotals(r, 10000, 29000, 19000);
  r.AccountTotals.Due30 = SixByteReal::FromCents(1);
  r.SignatureCardComplete.Assign("Y");
  r.StatementWanted.Assign("Y");
  r.InsuranceBillingWanted.Assign("Y");
  r.HcfaFormat.Assign("2");
  r.PatientStatus.Assign("A");
  r.BillingMessage1.Assign("Thank you for your payment.");
  r.BillingMessage2.Assign("Balances over 60 days: please call.");
  r.Gender.Assign("F");
  r.EmploymentRelated.Assign("N");
  r.AutoAccident.Assign("N");
  r.FirstSymptomsDate.Assign("11/01/95");
  r.SimilarSymptoms.Assign("N");
  r.EmergencyTreatment.Assign("N");
  r.ReturnToWorkDate.Assign("01/15/96");
  r.TotalDisabilityFrom.Assign("11/20/95");
  r.TotalDisabilityTo.Assign("12/01/95");
  r.PartialDisabilityFrom.Assign("12/02/95");
  r.PartialDisabilityTo.Assign("01/14/96");
  r.ReferringDoctor.Assign("Dr. H. Mayer");
  r.HospitalAdmissionDate.Assign("11/20/95");
  r.HospitalDischargeDate.Assign("11/24/95");
  r.ServiceAddress1.Assign("Riverside Clinic");
  r.ServiceAddress2.Assign("900 River Rd");
  r.LabWorkDone.Assign("Y");
  r.LabCharges.Assign("12.5");
  r.Epsdt.Assign("N");
  r.FamilyPlanning.Assign("N");
  r.PriorAuthorization.Assign("Y");
  r.SecondDiagnosis.Assign("309.0");
  r.ThirdDiagnosis.Assign("300.02");
  r.FourthDiagnosis.Assign("V61.1");
  r.AcceptAssignment.Assign("Y");
  r.AccountNumber.Assign("A-1042");
  r.BranchOfService.Assign("Army");
  r.InsuranceCode.Assign("6");
  r.OtherAccident.Assign("N");
  r.MaritalStatus.Assign("M");
  r.WorkSchoolStatus.Assign("1");
  r.ReferringDoctorId.Assign("RD-5521");
  r.ResubmissionCode.Assign("");
  r.OrigReference.Assign("");
  r.PriorAuthorizationNumber.Assign("PA-90017");
  r.ProviderIdType.Assign("E");
  r.ProviderPin.Assign("PIN-3301");
  r.HcfaGroupNumber.Assign("GRP-88");
  SetTreatment(r.Treatments[0], "12/04/95", "OFFICE", "CPT", "90844", "Psychotherapy", "1", 8500);
  SetTreatment(r.Treatments[1], "12/11/95", "OFFICE", "CPT", "90844", "Psychotherapy", "1", 8500);
  SetTreatment(r.Treatments[2], "12/18/95", "OFFICE", "CPT", "90801", "Intake interview", "2",
               12000);
  return r;
}

inline ProviderRecord OfficeProvider() {
  ProviderRecord p{};
  p.FirstName.Assign("Anna");
  p.LastName.Assign("Kowalski");
  p.Title.Assign("PhD");
  p.Address.Assign("200 Main St, Suite 4");
  p.City.Assign("Springfield");
  p.State.Assign("IL");
  p.ZipCode.Assign("62701");
  p.ProvNum.Assign("3 ");
  p.TaxId.Assign("37-1234567");
  p.EmployerIrsNumber.Assign("37-7654321");
  p.Telephone.Assign("217-555-0100");
  p.LicenseNumber.Assign("PSY-04417");
  return p;
}

namespace internal {

// The field's name, upper-cased, repeated to the field's width, with "#" as
// its last character: a cut shows as a missing "#".
inline std::string WidestText(std::string_view name, int width) {
  std::string text;
  while (static_cast<int>(text.size()) < width) {
    for (char c : name) text += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  text.resize(width);
  text.back() = '#';
  return text;
}

template <class F>
struct TextVisitor {
  F f;
  template <int N>
  void operator()(std::string_view name, CountedString<N>& text) const {
    f(name, text.Ref());
  }
  template <class T, size_t n>
  void operator()(std::string_view, std::array<T, n>& items) const {
    for (T& item : items) T::Fields(*this, item);
  }
  template <class T>
  void operator()(std::string_view, T&) const {}
};

}  // namespace internal

// `f(name, text)` for every counted string of `record`, those of its
// treatment lines and transaction slots included.
template <class Record, class F>
void ForEachText(Record& record, F f) {
  Record::Fields(internal::TextVisitor<F>{f}, record);
}

inline void FillWidest(std::string_view name, TextRef text) {
  text.Assign(internal::WidestText(name, text.Capacity()));
}

// Every text at its full width, the largest charges the treatment pages take
// and a balance of six figures.
inline PatientRecord Widest() {
  PatientRecord r = Office();
  ForEachText(r, FillWidest);
  for (TreatmentLine& line : r.Treatments) {
    line.TreatmentDate.Assign("12/31/95");
    line.Charges = SixByteReal::FromCents(99'999'99);
  }
  SetTotals(r, 0, 123'456'78, 123'456'78);
  return r;
}

inline ProviderRecord WidestProvider() {
  ProviderRecord p{};
  ForEachText(p, FillWidest);
  return p;
}

// The insured's second address line "N/A", which the statement leaves out.
inline PatientRecord InsuredAddress2OfThree() {
  PatientRecord r = Office();
  r.InsuredAddress2.Assign("N/A");
  return r;
}

// Paid in full, with a stale balance left in the record.
inline PatientRecord CreditsEqualDebits() {
  PatientRecord r = Office();
  SetTotals(r, 29000, 29000, 1000);
  return r;
}

// Paid more than was charged.
inline PatientRecord CreditBalance() {
  PatientRecord r = Office();
  SetTotals(r, 32500, 29000, 3500);
  r.AccountTotals.Due30 = SixByteReal{};
  return r;
}

// The patient is the insured, named alike on both pages.
inline PatientRecord SelfInsured(std::string_view gender) {
  PatientRecord r = Office();
  r.RelationToInsured.Assign("self");
  r.Gender.Assign(gender);
  r.FirstName.Assign(gender == "M" ? "Robert" : "Margaret");
  r.InsuredFirstName.Assign(r.FirstName.View());
  return r;
}

// Self-insured, with another person of the household's insurance named on
// the insured's pages.
inline PatientRecord OtherInsured() {
  PatientRecord r = Office();
  r.RelationToInsured.Assign("SELF");
  r.OtherCarrierName.Assign("Capitol Health");
  return r;
}

struct Fixture {
  std::string name;
  PatientRecord patient;
  ProviderRecord provider;
};

inline std::vector<Fixture> AllFixtures() {
  return {
      {"cleared", Cleared(), OfficeProvider()},
      {"office", Office(), OfficeProvider()},
      {"widest", Widest(), WidestProvider()},
      {"address2_of_3", InsuredAddress2OfThree(), OfficeProvider()},
      {"credits_equal_debits", CreditsEqualDebits(), OfficeProvider()},
      {"credit_balance", CreditBalance(), OfficeProvider()},
      {"self_male", SelfInsured("M"), OfficeProvider()},
      {"self_female", SelfInsured("F"), OfficeProvider()},
      {"other_insured", OtherInsured(), OfficeProvider()},
  };
}

}  // namespace patients::form_fixtures
