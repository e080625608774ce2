// The record of PATIENTS, 2247 bytes, stored byte for byte as a record of
// PATIENTS.DAT; read and written field by field (layout.h).
//
//   offset  size  fields
//        0     4  RecordStatus (0 while live; the engine's free chain after
//                 deletion)
//        4     4  PatientNumber (from PTRECNO when added; never edited)
//        8     3  ProvNum (CountedString(2); key 2)
//       11   295  page 1: FirstName .. InitialDiagnosis
//      306   203  page 2: InsuranceCarrier .. HealthCareMgrPhone
//      509   265  page 3: InsuredFirstName .. InsuredRelationToPatient
//      774   203  page 4: InsuredCarrier .. InsuredHealthCareMgrPhone
//      977   320  Transactions: 10 x AccountTransaction
//     1297    54  AccountTotals: 9 x SixByteReal
//     1351   109  page 5: SignatureCardComplete .. InterestRate
//     1460     1  AccountsVisitFlag
//     1461   103  page 6: Gender .. HospitalDischargeDate
//     1564   112  page 7: ServiceAddress1 .. BranchOfService
//     1676    91  page 8: InsuranceCode .. HcfaGroupNumber
//     1767   480  Treatments: 8 x TreatmentLine of 60 bytes
//
// Every text is a CountedString; its capacity is the field's maximum. Dates
// are texts of 8: a treatment date is brought into "mm/dd/yy" when typed
// ("00/00/00" in a cleared line), the dates of the entry pages are kept as
// typed.
#pragma once

#include <array>
#include <cstdint>

#include "patients/account_transaction.h"
#include "patients/counted_string.h"
#include "patients/layout.h"
#include "patients/six_byte_real.h"

namespace patients {

// One treatment line, 60 bytes.
struct TreatmentLine {
  CountedString<8> TreatmentDate;
  CountedString<8> Location;
  CountedString<6> CodeType;
  CountedString<8> ServiceCode;
  CountedString<17> Description;
  CountedString<1> DiagnosisCode;
  SixByteReal Charges;

  template <class Visit, class... R>
  static constexpr void Fields(Visit&& visit, R&... r) {
    visit("TreatmentDate", r.TreatmentDate...);
    visit("Location", r.Location...);
    visit("CodeType", r.CodeType...);
    visit("ServiceCode", r.ServiceCode...);
    visit("Description", r.Description...);
    visit("DiagnosisCode", r.DiagnosisCode...);
    visit("Charges", r.Charges...);
  }
};

// The nine account totals, 54 bytes. The balance is the size of the
// difference of credits and debits, never signed; the due amounts are the
// parts of a debit balance older than 30, 60, 90 and 120 days.
struct AccountTotals {
  SixByteReal Credits;
  SixByteReal Debits;
  SixByteReal CancelledCredits;
  SixByteReal RemovedDebits;
  SixByteReal Balance;
  SixByteReal Due30;
  SixByteReal Due60;
  SixByteReal Due90;
  SixByteReal Due120;

  template <class Visit, class... R>
  static constexpr void Fields(Visit&& visit, R&... r) {
    visit("Credits", r.Credits...);
    visit("Debits", r.Debits...);
    visit("CancelledCredits", r.CancelledCredits...);
    visit("RemovedDebits", r.RemovedDebits...);
    visit("Balance", r.Balance...);
    visit("Due30", r.Due30...);
    visit("Due60", r.Due60...);
    visit("Due90", r.Due90...);
    visit("Due120", r.Due120...);
  }
};

struct PatientRecord {
  // Header.
  int32_t RecordStatus = 0;
  int32_t PatientNumber = 0;
  CountedString<2> ProvNum;

  // Page 1: the patient's demographic information.
  CountedString<15> FirstName;
  CountedString<20> LastName;
  CountedString<40> Address1;
  CountedString<40> Address2;
  CountedString<20> City;
  CountedString<2> State;
  CountedString<10> ZipCode;
  CountedString<12> HomePhone;
  CountedString<12> WorkPhone;
  CountedString<10> MilitaryStatus;
  CountedString<30> Employer;
  CountedString<10> EmployeeNumber;
  CountedString<11> SocialSecurityNumber;
  CountedString<8> BirthDate;
  CountedString<10> RelationToInsured;
  CountedString<8> FirstTreatmentDate;
  CountedString<20> InitialDiagnosis;

  // Page 2: the patient's insurance.
  CountedString<20> InsuranceCarrier;
  CountedString<40> CarrierAddress;
  CountedString<20> CarrierCity;
  CountedString<2> CarrierState;
  CountedString<10> CarrierZipCode;
  CountedString<10> GroupNumber;
  CountedString<10> CoverageCode;
  CountedString<10> PlanNumber;
  CountedString<15> OtherCarrierName;
  CountedString<12> CarrierPhone;
  CountedString<30> HealthCareMgr;
  CountedString<12> HealthCareMgrPhone;

  // Page 3: the insured's demographic information.
  CountedString<15> InsuredFirstName;
  CountedString<20> InsuredLastName;
  CountedString<40> InsuredAddress1;
  CountedString<40> InsuredAddress2;
  CountedString<20> InsuredCity;
  CountedString<2> InsuredState;
  CountedString<10> InsuredZipCode;
  CountedString<12> InsuredHomePhone;
  CountedString<12> InsuredWorkPhone;
  CountedString<10> InsuredMilitaryStatus;
  CountedString<30> InsuredEmployer;
  CountedString<10> InsuredEmployeeNumber;
  CountedString<11> InsuredSocialSecurityNumber;
  CountedString<8> InsuredBirthDate;
  CountedString<10> InsuredRelationToPatient;

  // Page 4: the insured's insurance.
  CountedString<20> InsuredCarrier;
  CountedString<40> InsuredCarrierAddress;
  CountedString<20> InsuredCarrierCity;
  CountedString<2> InsuredCarrierState;
  CountedString<10> InsuredCarrierZipCode;
  CountedString<10> InsuredGroupNumber;
  CountedString<10> InsuredCoverageCode;
  CountedString<10> InsuredPlanNumber;
  CountedString<15> InsuredOtherCarrierName;
  CountedString<12> InsuredCarrierPhone;
  CountedString<30> InsuredHealthCareMgr;
  CountedString<12> InsuredHealthCareMgrPhone;

  // The account: slot 0 is the newest transaction.
  std::array<AccountTransaction, 10> Transactions;
  patients::AccountTotals AccountTotals;

  // Page 5: special options.
  CountedString<1> SignatureCardComplete;
  CountedString<1> StatementWanted;
  CountedString<1> InsuranceBillingWanted;
  CountedString<1> HcfaFormat;
  CountedString<1> ChampusFormat;
  CountedString<1> ElectronicBilling;
  CountedString<1> PatientStatus;
  CountedString<1> IncludeInReports;
  CountedString<40> BillingMessage1;
  CountedString<40> BillingMessage2;
  CountedString<1> IncludeInPhoneDex;
  CountedString<1> IncludeInMailingLabels;
  CountedString<1> ChargeInterest;
  CountedString<4> InterestRate;

  // On no page: flipped between "Y" and "N" by each visit to the
  // accounting screen; 0 in a new record.
  uint8_t AccountsVisitFlag = 0;

  // Page 6: additional billing information.
  CountedString<1> Gender;
  CountedString<1> EmploymentRelated;
  CountedString<1> AutoAccident;
  CountedString<8> FirstSymptomsDate;
  CountedString<1> SimilarSymptoms;
  CountedString<1> EmergencyTreatment;
  CountedString<8> ReturnToWorkDate;
  CountedString<8> TotalDisabilityFrom;
  CountedString<8> TotalDisabilityTo;
  CountedString<8> PartialDisabilityFrom;
  CountedString<8> PartialDisabilityTo;
  CountedString<20> ReferringDoctor;
  CountedString<8> HospitalAdmissionDate;
  CountedString<8> HospitalDischargeDate;

  // Page 7: more billing information (the page shows another order).
  CountedString<20> ServiceAddress1;
  CountedString<20> ServiceAddress2;
  CountedString<1> LabWorkDone;
  CountedString<8> LabCharges;
  CountedString<1> Epsdt;
  CountedString<1> FamilyPlanning;
  CountedString<1> PriorAuthorization;
  CountedString<10> SecondDiagnosis;
  CountedString<10> ThirdDiagnosis;
  CountedString<10> FourthDiagnosis;
  CountedString<1> AcceptAssignment;
  CountedString<8> AccountNumber;
  CountedString<8> BranchOfService;

  // Page 8: information for the newer HCFA-1500 form.
  CountedString<1> InsuranceCode;
  CountedString<1> OtherAccident;
  CountedString<2> AccidentState;
  CountedString<1> MaritalStatus;
  CountedString<1> WorkSchoolStatus;
  CountedString<12> ReferringDoctorId;
  CountedString<12> ResubmissionCode;
  CountedString<12> OrigReference;
  CountedString<12> PriorAuthorizationNumber;
  CountedString<1> ProviderIdType;
  CountedString<12> ProviderPin;
  CountedString<12> HcfaGroupNumber;

  // Treatment lines 1 to 8 (lines 1-4 on treatment page I, 5-8 on page II).
  std::array<TreatmentLine, 8> Treatments;

  template <class Visit, class... R>
  static constexpr void Fields(Visit&& visit, R&... r) {
    visit("RecordStatus", r.RecordStatus...);
    visit("PatientNumber", r.PatientNumber...);
    visit("ProvNum", r.ProvNum...);
    visit("FirstName", r.FirstName...);
    visit("LastName", r.LastName...);
    visit("Address1", r.Address1...);
    visit("Address2", r.Address2...);
    visit("City", r.City...);
    visit("State", r.State...);
    visit("ZipCode", r.ZipCode...);
    visit("HomePhone", r.HomePhone...);
    visit("WorkPhone", r.WorkPhone...);
    visit("MilitaryStatus", r.MilitaryStatus...);
    visit("Employer", r.Employer...);
    visit("EmployeeNumber", r.EmployeeNumber...);
    visit("SocialSecurityNumber", r.SocialSecurityNumber...);
    visit("BirthDate", r.BirthDate...);
    visit("RelationToInsured", r.RelationToInsured...);
    visit("FirstTreatmentDate", r.FirstTreatmentDate...);
    visit("InitialDiagnosis", r.InitialDiagnosis...);
    visit("InsuranceCarrier", r.InsuranceCarrier...);
    visit("CarrierAddress", r.CarrierAddress...);
    visit("CarrierCity", r.CarrierCity...);
    visit("CarrierState", r.CarrierState...);
    visit("CarrierZipCode", r.CarrierZipCode...);
    visit("GroupNumber", r.GroupNumber...);
    visit("CoverageCode", r.CoverageCode...);
    visit("PlanNumber", r.PlanNumber...);
    visit("OtherCarrierName", r.OtherCarrierName...);
    visit("CarrierPhone", r.CarrierPhone...);
    visit("HealthCareMgr", r.HealthCareMgr...);
    visit("HealthCareMgrPhone", r.HealthCareMgrPhone...);
    visit("InsuredFirstName", r.InsuredFirstName...);
    visit("InsuredLastName", r.InsuredLastName...);
    visit("InsuredAddress1", r.InsuredAddress1...);
    visit("InsuredAddress2", r.InsuredAddress2...);
    visit("InsuredCity", r.InsuredCity...);
    visit("InsuredState", r.InsuredState...);
    visit("InsuredZipCode", r.InsuredZipCode...);
    visit("InsuredHomePhone", r.InsuredHomePhone...);
    visit("InsuredWorkPhone", r.InsuredWorkPhone...);
    visit("InsuredMilitaryStatus", r.InsuredMilitaryStatus...);
    visit("InsuredEmployer", r.InsuredEmployer...);
    visit("InsuredEmployeeNumber", r.InsuredEmployeeNumber...);
    visit("InsuredSocialSecurityNumber", r.InsuredSocialSecurityNumber...);
    visit("InsuredBirthDate", r.InsuredBirthDate...);
    visit("InsuredRelationToPatient", r.InsuredRelationToPatient...);
    visit("InsuredCarrier", r.InsuredCarrier...);
    visit("InsuredCarrierAddress", r.InsuredCarrierAddress...);
    visit("InsuredCarrierCity", r.InsuredCarrierCity...);
    visit("InsuredCarrierState", r.InsuredCarrierState...);
    visit("InsuredCarrierZipCode", r.InsuredCarrierZipCode...);
    visit("InsuredGroupNumber", r.InsuredGroupNumber...);
    visit("InsuredCoverageCode", r.InsuredCoverageCode...);
    visit("InsuredPlanNumber", r.InsuredPlanNumber...);
    visit("InsuredOtherCarrierName", r.InsuredOtherCarrierName...);
    visit("InsuredCarrierPhone", r.InsuredCarrierPhone...);
    visit("InsuredHealthCareMgr", r.InsuredHealthCareMgr...);
    visit("InsuredHealthCareMgrPhone", r.InsuredHealthCareMgrPhone...);
    visit("Transactions", r.Transactions...);
    visit("AccountTotals", r.AccountTotals...);
    visit("SignatureCardComplete", r.SignatureCardComplete...);
    visit("StatementWanted", r.StatementWanted...);
    visit("InsuranceBillingWanted", r.InsuranceBillingWanted...);
    visit("HcfaFormat", r.HcfaFormat...);
    visit("ChampusFormat", r.ChampusFormat...);
    visit("ElectronicBilling", r.ElectronicBilling...);
    visit("PatientStatus", r.PatientStatus...);
    visit("IncludeInReports", r.IncludeInReports...);
    visit("BillingMessage1", r.BillingMessage1...);
    visit("BillingMessage2", r.BillingMessage2...);
    visit("IncludeInPhoneDex", r.IncludeInPhoneDex...);
    visit("IncludeInMailingLabels", r.IncludeInMailingLabels...);
    visit("ChargeInterest", r.ChargeInterest...);
    visit("InterestRate", r.InterestRate...);
    visit("AccountsVisitFlag", r.AccountsVisitFlag...);
    visit("Gender", r.Gender...);
    visit("EmploymentRelated", r.EmploymentRelated...);
    visit("AutoAccident", r.AutoAccident...);
    visit("FirstSymptomsDate", r.FirstSymptomsDate...);
    visit("SimilarSymptoms", r.SimilarSymptoms...);
    visit("EmergencyTreatment", r.EmergencyTreatment...);
    visit("ReturnToWorkDate", r.ReturnToWorkDate...);
    visit("TotalDisabilityFrom", r.TotalDisabilityFrom...);
    visit("TotalDisabilityTo", r.TotalDisabilityTo...);
    visit("PartialDisabilityFrom", r.PartialDisabilityFrom...);
    visit("PartialDisabilityTo", r.PartialDisabilityTo...);
    visit("ReferringDoctor", r.ReferringDoctor...);
    visit("HospitalAdmissionDate", r.HospitalAdmissionDate...);
    visit("HospitalDischargeDate", r.HospitalDischargeDate...);
    visit("ServiceAddress1", r.ServiceAddress1...);
    visit("ServiceAddress2", r.ServiceAddress2...);
    visit("LabWorkDone", r.LabWorkDone...);
    visit("LabCharges", r.LabCharges...);
    visit("Epsdt", r.Epsdt...);
    visit("FamilyPlanning", r.FamilyPlanning...);
    visit("PriorAuthorization", r.PriorAuthorization...);
    visit("SecondDiagnosis", r.SecondDiagnosis...);
    visit("ThirdDiagnosis", r.ThirdDiagnosis...);
    visit("FourthDiagnosis", r.FourthDiagnosis...);
    visit("AcceptAssignment", r.AcceptAssignment...);
    visit("AccountNumber", r.AccountNumber...);
    visit("BranchOfService", r.BranchOfService...);
    visit("InsuranceCode", r.InsuranceCode...);
    visit("OtherAccident", r.OtherAccident...);
    visit("AccidentState", r.AccidentState...);
    visit("MaritalStatus", r.MaritalStatus...);
    visit("WorkSchoolStatus", r.WorkSchoolStatus...);
    visit("ReferringDoctorId", r.ReferringDoctorId...);
    visit("ResubmissionCode", r.ResubmissionCode...);
    visit("OrigReference", r.OrigReference...);
    visit("PriorAuthorizationNumber", r.PriorAuthorizationNumber...);
    visit("ProviderIdType", r.ProviderIdType...);
    visit("ProviderPin", r.ProviderPin...);
    visit("HcfaGroupNumber", r.HcfaGroupNumber...);
    visit("Treatments", r.Treatments...);
  }
};

inline constexpr size_t kPatientRecordSize = kRecordSize<PatientRecord>;
static_assert(kPatientRecordSize == 2247);
static_assert(kRecordSize<TreatmentLine> == 60);
static_assert(kRecordSize<AccountTransaction> == 32);

using PatientRecordBytes = std::array<uint8_t, kPatientRecordSize>;

void ReadPatientRecord(std::span<const uint8_t, kPatientRecordSize> bytes, PatientRecord& record);
PatientRecordBytes PatientRecordToBytes(const PatientRecord& record);

// All 2247 bytes 0: every text empty, every number 0, AccountsVisitFlag 0.
void ClearPatientRecord(PatientRecord& record);

// The same data: RecordStatus, every text (by length and characters, case
// counting, tails not looked at), the nine totals and the eight charges as
// numbers, and AccountsVisitFlag. PatientNumber and the transaction slots
// are not compared.
bool PatientRecordsEqual(const PatientRecord& a, const PatientRecord& b);

// The patient module's records: the list's current record, the working copy
// that the pages and the accounting screen change, the copy read back before
// a write, and the template of the list filter.
extern PatientRecord CurrentPatient;
extern PatientRecord PatientEditCopy;
extern PatientRecord PatientRereadCopy;
extern PatientRecord PatientFilterTemplate;

}  // namespace patients
