/*
 * Describes the eight entry pages as constant tables, which the page routines read to draw, show
 * and edit a page without code of its own. Each field row joins a screen position to an accessor
 * made by TextOf from a record member, so the same row serves for reading the value and for
 * editing it in place. Array order is the editing order, and the first field is also where "SAME"
 * is looked for. Labels start at column 3, so a page's value column follows from its label length:
 * 12 characters give column 15, 19 give 22 and 27 give 30.
 */
#include "patients/entry_page_tables.h"

namespace patients {
namespace {

// The page's fields in editing order, which is also top to bottom.
// Page 1.
constexpr PageField kDemographicFields[] = {
    {3, "First name :", 15, 15, TextOf<&PatientRecord::FirstName>},
    {4, "Last name  :", 20, 20, TextOf<&PatientRecord::LastName>},
    {5, "Address1   :", 40, 40, TextOf<&PatientRecord::Address1>},
    {6, "Address2   :", 40, 40, TextOf<&PatientRecord::Address2>},
    {7, "City       :", 20, 20, TextOf<&PatientRecord::City>},
    {8, "State      :", 2, 2, TextOf<&PatientRecord::State>},
    {9, "ZipCode    :", 10, 10, TextOf<&PatientRecord::ZipCode>},
    {10, "Home Phone :", 12, 12, TextOf<&PatientRecord::HomePhone>},
    {11, "Work Phone :", 12, 12, TextOf<&PatientRecord::WorkPhone>},
    {12, "Mil. Status:", 10, 10, TextOf<&PatientRecord::MilitaryStatus>},
    {13, "Employer   :", 30, 30, TextOf<&PatientRecord::Employer>},
    {14, "Employee#  :", 10, 10, TextOf<&PatientRecord::EmployeeNumber>},
    {15, "Soc.Sec.#  :", 11, 11, TextOf<&PatientRecord::SocialSecurityNumber>},
    {16, "Birthdate  :", 8, 8, TextOf<&PatientRecord::BirthDate>},
    {17, "Rel.To Ins.:", 10, 10, TextOf<&PatientRecord::RelationToInsured>},
    {18, "Date 1st Tx:", 8, 8, TextOf<&PatientRecord::FirstTreatmentDate>},
    {19, "Init. Diag.:", 20, 20, TextOf<&PatientRecord::InitialDiagnosis>},
};

// Page 2.
constexpr PageField kInsuranceFields[] = {
    {3, "Insurance Carrier :", 20, 20, TextOf<&PatientRecord::InsuranceCarrier>},
    {4, "Carrier Address   :", 40, 40, TextOf<&PatientRecord::CarrierAddress>},
    {5, "City              :", 20, 20, TextOf<&PatientRecord::CarrierCity>},
    {6, "State             :", 2, 2, TextOf<&PatientRecord::CarrierState>},
    {7, "ZipCode           :", 10, 10, TextOf<&PatientRecord::CarrierZipCode>},
    {8, "Group Number      :", 10, 10, TextOf<&PatientRecord::GroupNumber>},
    {9, "Coverage Code     :", 10, 10, TextOf<&PatientRecord::CoverageCode>},
    {10, "Plan Number       :", 10, 10, TextOf<&PatientRecord::PlanNumber>},
    {11, "Name Other Carrier:", 15, 15, TextOf<&PatientRecord::OtherCarrierName>},
    {12, "Phone Number      :", 12, 12, TextOf<&PatientRecord::CarrierPhone>},
    {13, "Health Care Mgr.  :", 28, 30, TextOf<&PatientRecord::HealthCareMgr>},
    {14, "Manager Phone/Ext :", 12, 12, TextOf<&PatientRecord::HealthCareMgrPhone>},
};

// Page 3.
constexpr PageField kInsuredFields[] = {
    {3, "First name :", 15, 15, TextOf<&PatientRecord::InsuredFirstName>},
    {4, "Last name  :", 20, 20, TextOf<&PatientRecord::InsuredLastName>},
    {5, "Address1   :", 40, 40, TextOf<&PatientRecord::InsuredAddress1>},
    {6, "Address2   :", 40, 40, TextOf<&PatientRecord::InsuredAddress2>},
    {7, "City       :", 20, 20, TextOf<&PatientRecord::InsuredCity>},
    {8, "State      :", 2, 2, TextOf<&PatientRecord::InsuredState>},
    {9, "ZipCode    :", 10, 10, TextOf<&PatientRecord::InsuredZipCode>},
    {10, "Home Phone :", 12, 12, TextOf<&PatientRecord::InsuredHomePhone>},
    {11, "Work Phone :", 12, 12, TextOf<&PatientRecord::InsuredWorkPhone>},
    {12, "Mil. Status:", 10, 10, TextOf<&PatientRecord::InsuredMilitaryStatus>},
    {13, "Employer   :", 30, 30, TextOf<&PatientRecord::InsuredEmployer>},
    {14, "Employee#  :", 10, 10, TextOf<&PatientRecord::InsuredEmployeeNumber>},
    {15, "Soc.Sec.#  :", 11, 11, TextOf<&PatientRecord::InsuredSocialSecurityNumber>},
    {16, "Birthdate  :", 8, 8, TextOf<&PatientRecord::InsuredBirthDate>},
    {17, "Rel.To Pt. :", 10, 10, TextOf<&PatientRecord::InsuredRelationToPatient>},
};

// Page 4.
constexpr PageField kInsuredInsuranceFields[] = {
    {3, "Insurance Carrier :", 20, 20, TextOf<&PatientRecord::InsuredCarrier>},
    {4, "Carrier Address   :", 40, 40, TextOf<&PatientRecord::InsuredCarrierAddress>},
    {5, "City              :", 20, 20, TextOf<&PatientRecord::InsuredCarrierCity>},
    {6, "State             :", 2, 2, TextOf<&PatientRecord::InsuredCarrierState>},
    {7, "ZipCode           :", 10, 10, TextOf<&PatientRecord::InsuredCarrierZipCode>},
    {8, "Group Number      :", 10, 10, TextOf<&PatientRecord::InsuredGroupNumber>},
    {9, "Coverage Code     :", 10, 10, TextOf<&PatientRecord::InsuredCoverageCode>},
    {10, "Plan Number       :", 10, 10, TextOf<&PatientRecord::InsuredPlanNumber>},
    {11, "Name Other Carrier:", 15, 15, TextOf<&PatientRecord::InsuredOtherCarrierName>},
    {12, "Phone Number      :", 12, 12, TextOf<&PatientRecord::InsuredCarrierPhone>},
    {13, "Health Care Mgr.  :", 28, 30, TextOf<&PatientRecord::InsuredHealthCareMgr>},
    {14, "Manager Phone/Ext :", 12, 12, TextOf<&PatientRecord::InsuredHealthCareMgrPhone>},
};

// Page 5.
constexpr PageField kOptionsFields[] = {
    {3, "Signature Card Complete   :", 1, 1, TextOf<&PatientRecord::SignatureCardComplete>},
    {4, "Print SuperBill/Statement :", 1, 1, TextOf<&PatientRecord::StatementWanted>},
    {5, "Print Insurance Billing   :", 1, 1, TextOf<&PatientRecord::InsuranceBillingWanted>},
    {6, "Print in HCFA-1500 Format :", 1, 1, TextOf<&PatientRecord::HcfaFormat>},
    {7, "Print in CHAMPUS Format   :", 1, 1, TextOf<&PatientRecord::ChampusFormat>},
    {8, "Electronic Billing Enabled:", 1, 1, TextOf<&PatientRecord::ElectronicBilling>},
    {9, "Patient Status [A or I]   :", 1, 1, TextOf<&PatientRecord::PatientStatus>},
    {10, "Include Patient in Reports:", 1, 1, TextOf<&PatientRecord::IncludeInReports>},
    {11, "Billing Message Line 1    :", 40, 40, TextOf<&PatientRecord::BillingMessage1>},
    {12, "Billing Message Line 2    :", 40, 40, TextOf<&PatientRecord::BillingMessage2>},
    {13, "Include Pt. in PhoneDex   :", 1, 1, TextOf<&PatientRecord::IncludeInPhoneDex>},
    {14, "Include in Mailing Labels :", 1, 1, TextOf<&PatientRecord::IncludeInMailingLabels>},
    {15, "Charge Interest > 30 Days :", 1, 1, TextOf<&PatientRecord::ChargeInterest>},
    {16, "Interest Rate to Charge   :", 4, 4, TextOf<&PatientRecord::InterestRate>},
};

// Page 6.
constexpr PageField kBilling1Fields[] = {
    {3, "Patient's gender         :", 1, 1, TextOf<&PatientRecord::Gender>},
    {4, "Cond. related to employmnt:", 1, 1, TextOf<&PatientRecord::EmploymentRelated>},
    {5, "Cond. due to auto accident:", 1, 1, TextOf<&PatientRecord::AutoAccident>},
    {6, "Date of first symptoms    :", 8, 8, TextOf<&PatientRecord::FirstSymptomsDate>},
    {7, "Ever had similar symptoms?:", 1, 1, TextOf<&PatientRecord::SimilarSymptoms>},
    {8, "Emergency Treatment?      :", 1, 1, TextOf<&PatientRecord::EmergencyTreatment>},
    {9, "Date Pt can return to work:", 8, 8, TextOf<&PatientRecord::ReturnToWorkDate>},
    {10, "Date Total Disability FROM:", 8, 8, TextOf<&PatientRecord::TotalDisabilityFrom>},
    {11, "Date Total Disability TO  :", 8, 8, TextOf<&PatientRecord::TotalDisabilityTo>},
    {12, "Date Partial Disable FROM :", 8, 8, TextOf<&PatientRecord::PartialDisabilityFrom>},
    {13, "Date Partial Disable TO   :", 8, 8, TextOf<&PatientRecord::PartialDisabilityTo>},
    {14, "Name of referring doctor  :", 20, 20, TextOf<&PatientRecord::ReferringDoctor>},
    {15, "Hospital Admission Date   :", 8, 8, TextOf<&PatientRecord::HospitalAdmissionDate>},
    {16, "Hospital Discharge Date   :", 8, 8, TextOf<&PatientRecord::HospitalDischargeDate>},
};

// Page 7.
constexpr PageField kBilling2Fields[] = {
    {3, "Services Rendered -Addr 1 :", 20, 20, TextOf<&PatientRecord::ServiceAddress1>},
    {4, "Services Rendered -Addr 2 :", 20, 20, TextOf<&PatientRecord::ServiceAddress2>},
    {5, "Was Laboratory work done? :", 1, 1, TextOf<&PatientRecord::LabWorkDone>},
    {6, "Laboratory Charges        :", 8, 8, TextOf<&PatientRecord::LabCharges>},
    {7, "EPSDT?                    :", 1, 1, TextOf<&PatientRecord::Epsdt>},
    {8, "Family Planning?          :", 1, 1, TextOf<&PatientRecord::FamilyPlanning>},
    {9, "Prior Authorization for Tx:", 1, 1, TextOf<&PatientRecord::PriorAuthorization>},
    {10, "Accept Assignment?        :", 1, 1, TextOf<&PatientRecord::AcceptAssignment>},
    {11, "Patient Account Number    :", 8, 8, TextOf<&PatientRecord::AccountNumber>},
    {12, "Pt. Branch of Service     :", 8, 8, TextOf<&PatientRecord::BranchOfService>},
    {13, "Second Diagnosis          :", 10, 10, TextOf<&PatientRecord::SecondDiagnosis>},
    {14, "Third Diagnosis           :", 10, 10, TextOf<&PatientRecord::ThirdDiagnosis>},
    {15, "Fourth Diagnosis          :", 10, 10, TextOf<&PatientRecord::FourthDiagnosis>},
};

// Page 8.
constexpr PageField kHcfaFields[] = {
    {5, "Enter Insurance Code Here :", 1, 1, TextOf<&PatientRecord::InsuranceCode>},
    {6, "Other Accident/Not Auto   :", 1, 1, TextOf<&PatientRecord::OtherAccident>},
    {7, "ST of Accident/Was Auto   :", 2, 2, TextOf<&PatientRecord::AccidentState>},
    {8, "Marital Status            :", 1, 1, TextOf<&PatientRecord::MaritalStatus>},
    {10, "Work/School Status [above]:", 1, 1, TextOf<&PatientRecord::WorkSchoolStatus>},
    {11, "ID# of Referring doctor   :", 12, 12, TextOf<&PatientRecord::ReferringDoctorId>},
    {12, "Medical Resubmission Code :", 12, 12, TextOf<&PatientRecord::ResubmissionCode>},
    {13, "Original Reference Number :", 12, 12, TextOf<&PatientRecord::OrigReference>},
    {14, "Prior Authorization Number:", 12, 12, TextOf<&PatientRecord::PriorAuthorizationNumber>},
    {15, "Provider ID is SSAN or EIN:", 1, 1, TextOf<&PatientRecord::ProviderIdType>},
    {16, "Provider PIN#             :", 12, 12, TextOf<&PatientRecord::ProviderPin>},
    {17, "Grp#                      :", 12, 12, TextOf<&PatientRecord::HcfaGroupNumber>},
};
// These lines stand on rows 3, 4 and 9, which the fields of this page leave free by using rows 5
// to 8 and 10 to 17; a field moved onto one of them would overwrite the text. They are drawn with
// the frame only and are no fields, so the editor never stops on them. The longest has 76
// characters and fills columns 3 to 78, just inside the cleared area that ends at column 79. \xB3
// is the vertical line of code page 437; the blank behind it also ends the escape, which would
// otherwise take in a following digit.
constexpr PageLegend kHcfaLegend[] = {
    {3, "1=Medicare 2=Medicaid 3=CHAMPUS 4=CHAMPVA 5=Grp Health 6=FECA Blk Lg 7=Other"},
    {4, "Place numeric code below -*- Insured's ID for Number"},
    {9, "1=Employed \xB3 2=Full Time Student \xB3 3=Part Time Student"},
};

// clang-format off
constexpr EntryPageTable kPages[kEntryPageCount] = {
    {" * Patient's Demographic Information * ", 22, 15, 21, kDemographicFields, {}, nullptr},
    {"Patient's Insurance Information", 22, 22, 19, kInsuranceFields, {}, nullptr},
    {"Insured's Demographic Information", 22, 15, 19, kInsuredFields, {}, &kPages[0]},
    {"Insureds Insurance Information", 22, 22, 19, kInsuredInsuranceFields, {}, &kPages[1]},
    {"Special Options for Patient File", 22, 30, 19, kOptionsFields, {}, nullptr},
    {"Additional Billing Information", 22, 30, 19, kBilling1Fields, {}, nullptr},
    {"Additional Billing Information", 22, 30, 19, kBilling2Fields, {}, nullptr},
    {" Additional Information Required for New HCFA-1500 Form ", 10, 30, 19, kHcfaFields, kHcfaLegend,
     nullptr},
};
// clang-format on

}  // namespace

// Gives drawing, showing and editing the same table for a page, so their rows and columns agree.
// The reference stays valid for the whole run, as do the same_source pointers, which point into
// the same array. Those pointers pair fields by index alone: index 14 of page 3, the relation to
// the patient, is filled from index 14 of page 1, the relation to the insured. Inserting or moving
// a field among the first 15 of page 1, or on page 2, therefore needs the same change on page 3 or
// 4, or "SAME" fills the wrong fields.
const EntryPageTable& EntryPageTableOf(int page) {
  // Pages count from 1 and the array from 0, so page 1 is kPages[0] and page 8 is kPages[7]. The
  // caller must pass 1 to kEntryPageCount, since 0 or 9 would index outside the array. The order
  // of kPages is the page order: moving an entry also changes what the wrappers with fixed page
  // numbers show, which page gets the provider number (tied to page 1), and which tables the links
  // &kPages[0] and &kPages[1] reach.
  return kPages[page - 1];
}

}  // namespace patients
