// The entry pages and the treatment pages on the headless screen: each page
// against its golden screen, and scripted passes that edit every field with
// the record's bytes checked field by field afterwards.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "patients/account_posting.h"
#include "patients/day_number.h"
#include "patients/entry_pages.h"
#include "patients/field_editor.h"
#include "patients/patient_list_position.h"
#include "patients/patient_record.h"
#include "patients/practice_screen.h"
#include "patients/provider_record.h"
#include "patients/treatment_pages.h"
#include "platform/pc/cp437.h"
#include "platform/pc/headless.h"
#include "platform/pc/screen.h"
#include "tests/shell/golden.h"

namespace patients {
namespace {

namespace key = pc::key;

// The fields of each entry page in editing order with their editing widths,
// as the page tables of the format give them.
struct Field {
  const char* name;
  int width;
};
const std::vector<std::vector<Field>> kPageFields = {
    {{"FirstName", 15},
     {"LastName", 20},
     {"Address1", 40},
     {"Address2", 40},
     {"City", 20},
     {"State", 2},
     {"ZipCode", 10},
     {"HomePhone", 12},
     {"WorkPhone", 12},
     {"MilitaryStatus", 10},
     {"Employer", 30},
     {"EmployeeNumber", 10},
     {"SocialSecurityNumber", 11},
     {"BirthDate", 8},
     {"RelationToInsured", 10},
     {"FirstTreatmentDate", 8},
     {"InitialDiagnosis", 20}},
    {{"InsuranceCarrier", 20},
     {"CarrierAddress", 40},
     {"CarrierCity", 20},
     {"CarrierState", 2},
     {"CarrierZipCode", 10},
     {"GroupNumber", 10},
     {"CoverageCode", 10},
     {"PlanNumber", 10},
     {"OtherCarrierName", 15},
     {"CarrierPhone", 12},
     {"HealthCareMgr", 30},
     {"HealthCareMgrPhone", 12}},
    {{"InsuredFirstName", 15},
     {"InsuredLastName", 20},
     {"InsuredAddress1", 40},
     {"InsuredAddress2", 40},
     {"InsuredCity", 20},
     {"InsuredState", 2},
     {"InsuredZipCode", 10},
     {"InsuredHomePhone", 12},
     {"InsuredWorkPhone", 12},
     {"InsuredMilitaryStatus", 10},
     {"InsuredEmployer", 30},
     {"InsuredEmployeeNumber", 10},
     {"InsuredSocialSecurityNumber", 11},
     {"InsuredBirthDate", 8},
     {"InsuredRelationToPatient", 10}},
    {{"InsuredCarrier", 20},
     {"InsuredCarrierAddress", 40},
     {"InsuredCarrierCity", 20},
     {"InsuredCarrierState", 2},
     {"InsuredCarrierZipCode", 10},
     {"InsuredGroupNumber", 10},
     {"InsuredCoverageCode", 10},
     {"InsuredPlanNumber", 10},
     {"InsuredOtherCarrierName", 15},
     {"InsuredCarrierPhone", 12},
     {"InsuredHealthCareMgr", 30},
     {"InsuredHealthCareMgrPhone", 12}},
    {{"SignatureCardComplete", 1},
     {"StatementWanted", 1},
     {"InsuranceBillingWanted", 1},
     {"HcfaFormat", 1},
     {"ChampusFormat", 1},
     {"ElectronicBilling", 1},
     {"PatientStatus", 1},
     {"IncludeInReports", 1},
     {"BillingMessage1", 40},
     {"BillingMessage2", 40},
     {"IncludeInPhoneDex", 1},
     {"IncludeInMailingLabels", 1},
     {"ChargeInterest", 1},
     {"InterestRate", 4}},
    {{"Gender", 1},
     {"EmploymentRelated", 1},
     {"AutoAccident", 1},
     {"FirstSymptomsDate", 8},
     {"SimilarSymptoms", 1},
     {"EmergencyTreatment", 1},
     {"ReturnToWorkDate", 8},
     {"TotalDisabilityFrom", 8},
     {"TotalDisabilityTo", 8},
     {"PartialDisabilityFrom", 8},
     {"PartialDisabilityTo", 8},
     {"ReferringDoctor", 20},
     {"HospitalAdmissionDate", 8},
     {"HospitalDischargeDate", 8}},
    {{"ServiceAddress1", 20},
     {"ServiceAddress2", 20},
     {"LabWorkDone", 1},
     {"LabCharges", 8},
     {"Epsdt", 1},
     {"FamilyPlanning", 1},
     {"PriorAuthorization", 1},
     {"AcceptAssignment", 1},
     {"AccountNumber", 8},
     {"BranchOfService", 8},
     {"SecondDiagnosis", 10},
     {"ThirdDiagnosis", 10},
     {"FourthDiagnosis", 10}},
    {{"InsuranceCode", 1},
     {"OtherAccident", 1},
     {"AccidentState", 2},
     {"MaritalStatus", 1},
     {"WorkSchoolStatus", 1},
     {"ReferringDoctorId", 12},
     {"ResubmissionCode", 12},
     {"OrigReference", 12},
     {"PriorAuthorizationNumber", 12},
     {"ProviderIdType", 1},
     {"ProviderPin", 12},
     {"HcfaGroupNumber", 12}},
};

// The record's bytes, field by field, by the layout table.
std::map<std::string, std::vector<uint8_t>> FieldBytes(const PatientRecord& record) {
  const PatientRecordBytes bytes = PatientRecordToBytes(record);
  std::map<std::string, std::vector<uint8_t>> fields;
  for (const FieldPlace& p : FieldTable<PatientRecord>())
    fields[p.name] =
        std::vector<uint8_t>(bytes.begin() + p.offset, bytes.begin() + p.offset + p.size);
  return fields;
}

// The bytes of a counted string of `capacity` holding `text` whose positions
// up to the capacity were last written by the field editor: the text, then
// blanks.
std::vector<uint8_t> Edited(const std::string& text, int capacity) {
  std::vector<uint8_t> b{static_cast<uint8_t>(text.size())};
  for (int i = 0; i < capacity; ++i)
    b.push_back(i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[i]) : ' ');
  return b;
}

class PagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PatientColours = ColoursForVideoMode(3);
    PatientListRef = 1234;
    PatientListKeyNumber = 1;
  }

  std::string Golden() { return shell_test::GoldenOf(machine.DumpText(), machine.DumpAttrs()); }
  // Row `row` of a dump in CP437, one byte a column.
  std::string DumpRow(size_t dump, int row) {
    const std::string& d = machine.Dumps().at(dump);
    size_t at = 0;
    for (int r = 1; r < row; ++r) at = d.find('\n', at) + 1;
    return pc::Utf8ToCp437(d.substr(at, d.find('\n', at) - at));
  }
  void Type(const std::string& text) { machine.PushKeys(text); }
  void Key(pc::KeyWord k) { machine.PushKey(k); }

  pc::Headless machine;
};

// Field k of a page filled to its width with the k-th letter.
PatientRecord LetteredRecord() {
  PatientRecord record;
  record.ProvNum.Assign("3 ");
  for (int page = 1; page <= kEntryPageCount; ++page) {
    const EntryPageTable& t = EntryPageTableOf(page);
    for (size_t k = 0; k < t.fields.size(); ++k)
      t.fields[k].field.edit(record).Assign(
          std::string(t.fields[k].width, static_cast<char>('a' + k)));
  }
  return record;
}

TEST_F(PagesTest, EntryPagesMatchTheirGoldens) {
  const PatientRecord record = LetteredRecord();
  for (int page = 1; page <= kEntryPageCount; ++page) {
    DrawEntryPage(page);
    ShowEntryPage(page, record);
    const std::string diff =
        shell_test::CheckGolden("entry_page_" + std::to_string(page), Golden());
    EXPECT_TRUE(diff.empty()) << diff;
  }
}

PatientRecord TreatedRecord() {
  PatientRecord record;
  record.FirstName.Assign("Ann");
  record.LastName.Assign("Smith");
  for (int i = 0; i < 8; ++i) {
    TreatmentLine& line = record.Treatments[i];
    const std::string n = std::to_string(i + 1);
    line.TreatmentDate.Assign("01/0" + n + "/96");
    line.Location.Assign("OFFICE" + n);
    line.CodeType.Assign("CPT");
    line.ServiceCode.Assign("9080" + n);
    line.Description.Assign("Psychotherapy 4" + n);
    line.DiagnosisCode.Assign(n);
    line.Charges = SixByteReal::FromCents(i == 3 ? 0 : i == 7 ? 9999999 : 1250 * (i + 1));
  }
  return record;
}

TEST_F(PagesTest, TreatmentPagesMatchTheirGoldens) {
  const PatientRecord record = TreatedRecord();
  for (int part = 1; part <= 2; ++part) {
    DrawTreatmentPage(part);
    ShowTreatmentPage(part, record);
    const std::string diff =
        shell_test::CheckGolden("treatment_page_" + std::to_string(part), Golden());
    EXPECT_TRUE(diff.empty()) << diff;
  }
  EXPECT_EQ(TreatmentChargeTexts[0], "12.50");
  EXPECT_EQ(TreatmentChargeTexts[3], " 0.00");
  EXPECT_EQ(TreatmentChargeTexts[7], "99999.99");
}

TEST_F(PagesTest, RecordTextReachesTheScreenOnlyAsGlyphs) {
  PatientRecord record;
  record.FirstName.Assign("\x1b[2J\x07\r");
  DrawDemographicPage();
  ShowDemographicPage(record);
  EXPECT_EQ(pc::TheScreen().Get(3, 15).ch, 0x1B);
  const std::string row = machine.Row(3);
  EXPECT_NE(row.find("\u2190[2J\u2022\u266a"), std::string::npos) << row;  // ←[2J•♪
  EXPECT_EQ(row.find('\x1b'), std::string::npos);
}

// A value of `width` for field k of a page: full width or short, distinct.
std::string ValueFor(int page, size_t k, int width) {
  if (width == 1) return std::string(1, static_cast<char>('A' + (page * 5 + k) % 26));
  std::string v = "P" + std::to_string(page) + static_cast<char>('a' + k) +
                  "-MixedCase.0123456789.abcdefghijklmnopqrstuvwxyz";
  return v.substr(0, k % 2 == 0 ? width : std::min(width, 5));
}

TEST_F(PagesTest, ScriptedPassEditsEveryFieldOfTheEightPages) {
  PatientRecord record;
  record.PatientNumber = 3000;
  record.ProvNum.Assign("3 ");
  record.Transactions[0].Amount = SixByteReal::FromCents(4500);
  record.AccountsVisitFlag = 'Y';
  const auto before = FieldBytes(record);

  std::map<std::string, std::string> typed;
  for (int page = 1; page <= kEntryPageCount; ++page) {
    const auto& fields = kPageFields[page - 1];
    const size_t n = fields.size();
    if (page == 2) {  // Esc edits the same field again
      Type("x");
      Key(key::kEsc);
    }
    if (page == 5) Key(key::kUp);  // from the first field to the last
    for (size_t i = 0; i < n; ++i) {
      const size_t k = page == 5 ? (i + n - 1) % n : i;
      std::string v = ValueFor(page, k, fields[k].width);
      if (std::string(fields[k].name) == "SocialSecurityNumber") {
        Type("123-45-67890");  // the 12th character overwrites the 11th
        v = "123-45-6780";
      } else {
        Type(v);
      }
      Key(k + 1 == n && page != 5 ? key::kDown : key::kEnter);
      typed[fields[k].name] = v;
    }
    if (page == 5) {  // back to page 4, which shows what was typed there
      Key(key::kPgUp);
      machine.PushDump();
    }
    Key(key::kPgDn);
    if (page == 5) Key(key::kPgDn);
  }

  EXPECT_TRUE(EditEntryPages(record));
  EXPECT_EQ(EditExitKey, key::kPgDn);
  EXPECT_EQ(machine.PendingSteps(), 0u);
  ASSERT_EQ(machine.Dumps().size(), 1u);
  EXPECT_EQ(DumpRow(0, 3).substr(21, 20),
            typed["InsuredCarrier"] + std::string(20 - typed["InsuredCarrier"].size(), ' '));
  EXPECT_EQ(DumpRow(0, 25).substr(0, 53), "<PgUp> or <PgDn> exits this page  <End> Aborts Editor");

  auto want = before;
  for (const auto& fields : kPageFields)
    for (const Field& f : fields) want[f.name] = Edited(typed[f.name], f.width);
  const auto got = FieldBytes(record);
  for (const auto& [name, bytes] : want) EXPECT_EQ(got.at(name), bytes) << name;
}

TEST_F(PagesTest, EndAbandonsTheSequenceAndPageOneHasNoPgUp) {
  PatientRecord record;
  Type("Ann");
  Key(key::kPgUp);  // page 1: not an exit key, it blanks the field
  Type("Bo");
  Key(key::kPgDn);
  Key(key::kEnd);  // page 2
  EXPECT_FALSE(EditEntryPages(record));
  EXPECT_EQ(EditExitKey, key::kEnd);
  EXPECT_EQ(record.FirstName.View(), "Bo");
  EXPECT_EQ(machine.Row(25), std::string(80, ' '));
}

TEST_F(PagesTest, SameCopiesThePatientsFieldsIntoTheInsureds) {
  PatientRecord record = LetteredRecord();
  record.FirstName.Assign("Al");  // shorter than "SAME"
  record.InsuredLastName.Assign("Other");

  // Page 3: Up leaves the word; Enter on it copies all fifteen and goes on.
  DrawInsuredPage();
  ShowInsuredPage(record);
  Key(key::kF9);  // blanks the field (PgUp leaves pages 2 to 8)
  Type("same");
  Key(key::kUp);
  machine.PushDump();
  Key(key::kDown);  // the last field, back to the first
  Key(key::kEnter);
  machine.PushDump();
  Key(key::kPgDn);
  EditInsuredPage(record);
  EXPECT_EQ(record.InsuredFirstName.View(), "Al");
  EXPECT_EQ(record.InsuredLastName.View(), record.LastName.View());
  EXPECT_EQ(record.InsuredRelationToPatient.View(), record.RelationToInsured.View());
  EXPECT_EQ(record.InsuredBirthDate.View(), record.BirthDate.View());
  EXPECT_EQ(DumpRow(0, 4).substr(14, 5), "Other");  // Up copied nothing
  // Shown again, and the copy did not stand over the rest of "SAME".
  EXPECT_EQ(DumpRow(1, 3).substr(14, 15), "Al" + std::string(13, ' '));
  EXPECT_EQ(DumpRow(1, 4).substr(14, 20), record.LastName.Str());

  // Page 4: Down copies the twelve insurance fields.
  record.InsuranceCarrier.Assign("Blue Cross");
  DrawInsuredInsurancePage();
  ShowInsuredInsurancePage(record);
  Key(key::kF9);
  Type("SaMe");
  Key(key::kDown);
  Key(key::kPgDn);
  EditInsuredInsurancePage(record);
  EXPECT_EQ(record.InsuredCarrier.View(), "Blue Cross");
  EXPECT_EQ(record.InsuredHealthCareMgr.View(), record.HealthCareMgr.View());
  EXPECT_EQ(record.InsuredHealthCareMgrPhone.View(), record.HealthCareMgrPhone.View());

  // On page 1 the word is only a name.
  DrawDemographicPage();
  Key(key::kPgUp);
  Type("same\r");
  Key(key::kPgDn);
  EditDemographicPage(record);
  EXPECT_EQ(record.FirstName.View(), "same");
  EXPECT_EQ(record.InsuredFirstName.View(), "Al");
}

// The bytes of one treatment line field by field: (name, bytes).
std::map<std::string, std::vector<uint8_t>> LineBytes(const PatientRecord& record, int line) {
  std::map<std::string, std::vector<uint8_t>> fields;
  const auto all = FieldBytes(record).at("Treatments");
  size_t offset = 60 * line;
  for (const FieldPlace& p : FieldTable<TreatmentLine>()) {
    fields[p.name] = std::vector<uint8_t>(all.begin() + offset + p.offset,
                                          all.begin() + offset + p.offset + p.size);
  }
  return fields;
}

struct LineWant {
  const char* date;
  const char* location;
  const char* code_type;
  const char* service_code;
  const char* description;
  const char* diagnosis;
  Cents charges;
};

std::map<std::string, std::vector<uint8_t>> Expected(const LineWant& w) {
  auto charges = SixByteReal::FromCents(w.charges).bytes;
  return {{"TreatmentDate", Edited(w.date, 8)},
          {"Location", Edited(w.location, 8)},
          {"CodeType", Edited(w.code_type, 6)},
          {"ServiceCode", Edited(w.service_code, 8)},
          {"Description", Edited(w.description, 17)},
          {"DiagnosisCode", Edited(w.diagnosis, 1)},
          {"Charges", std::vector<uint8_t>(charges.begin(), charges.end())}};
}

// The treatment charges in the slots of PatientEditCopy, oldest first.
using Charge = std::pair<Cents, DayNumber>;
std::vector<Charge> PostedCharges() {
  std::vector<Charge> charges;
  for (const AccountTransaction& t : PatientEditCopy.Transactions) {
    if (t.PatientNumber == 0) continue;
    EXPECT_EQ(t.TransactionType.View(), "D");
    EXPECT_EQ(t.PaidBy.View(), "H");
    charges.insert(charges.begin(), {t.Amount.ToCents(), t.DayNumber});
  }
  return charges;
}

void SetMacro(ProviderMacro& m, const char* code_type, const char* service_code,
              const char* service, const char* location, const char* charges) {
  m.CodeType.Assign(code_type);
  m.ServiceCode.Assign(service_code);
  m.Service.Assign(service);
  m.Location.Assign(location);
  m.Charges.Assign(charges);
}

TEST_F(PagesTest, ScriptedPassEditsEveryFieldOfBothTreatmentPages) {
  SetMacro(ActiveProvider.Macros[0], "CPT", "90806", "Psychotherapy 45", "OFFICE", "65.00");
  SetMacro(ActiveProvider.Macros[1], "CPT", "90801", "Intake", "HOME", " 120");
  SetMacro(ActiveProvider.Macros[2], "HCPCS", "H0004", "Counselling", "CLINIC", "abc");
  // The charges go to the account of the visit's copy, aged as of a day
  // after all of them.
  ClearPatientRecord(PatientEditCopy);
  PatientEditCopy.PatientNumber = 3000;
  BeginAccountVisit();
  TodayDayNumber = DayNumberOf(1996, 6, 1);
  PatientRecord record;
  record.FirstName.Assign("Ann");
  record.LastName.Assign("Smith");
  const auto before = FieldBytes(record);
  const auto enter = [&](int times) {
    for (int i = 0; i < times; ++i) Key(key::kEnter);
  };

  // Page I. Line 1: typed, the charge field blanked with PgUp (no exit key
  // on page I) and typed anew.
  Type("1/5/91\rROOM1\rCPT\r90806\rTherapy\r1\r");
  Key(key::kPgUp);
  Type("12.5\r");
  // Line 2: F2 on its date field fills line 2 (not line 1); F1 on its
  // location field fills it again from the first macro.
  Type("12-31-91");
  Key(key::kF2);
  enter(1);
  Key(key::kF1);
  enter(6);
  // Line 3: F4 on its code type clears the whole line.
  Type("3:4:92\rX\r");
  Key(key::kF4);
  machine.PushDump();
  enter(5);
  // Line 4: a date without a day, and a charge that is not an amount.
  Type("1/5\rL4\rT4\rS4\rD4\r4\r");
  Key(key::kPgUp);
  Type("abc\r");
  // On field 1 again: Up to field 28, Esc stays there, PgDn leaves.
  Key(key::kUp);
  Key(key::kEsc);
  Key(key::kPgDn);
  DrawTreatmentPage1();
  ShowTreatmentPage1(record);
  EditTreatmentPage1(record);
  EXPECT_EQ(EditExitKey, key::kPgDn);
  EXPECT_EQ(machine.PendingSteps(), 0u);
  ASSERT_EQ(machine.Dumps().size(), 1u);
  EXPECT_EQ(DumpRow(0, 3).substr(61, 8), "00/00/00");  // line 3, cleared and shown again
  EXPECT_EQ(DumpRow(0, 4).substr(61, 8), std::string(8, ' '));
  EXPECT_EQ(DumpRow(0, 9).substr(61, 8), " 0.00   ");
  EXPECT_TRUE(PostedCharges().empty());

  // Page II. Line 5 typed; line 6 from the third macro (its charges are not
  // an amount); line 7 only passed through; line 8 with a date that does not
  // exist. PgDn and Y post the charged lines.
  Type("2/1/96\rOFFICE\rCPT\r90806\rSession\r2\r");
  Key(key::kF9);  // blanks the charge field (PgUp leaves page II)
  Type("45\r");
  Key(key::kF3);
  enter(7);
  enter(7);
  Type("13/45/96\rL8\rT8\rS8\rD8\r8\r");
  Key(key::kF9);
  Type("10\r");
  Key(key::kPgDn);
  machine.PushWait(0);  // nothing typed ahead of the question
  Type("y");
  DrawTreatmentPage2();
  ShowTreatmentPage2(record);
  EditTreatmentPage2(record);
  EXPECT_EQ(EditExitKey, key::kPgDn);
  EXPECT_EQ(machine.PendingSteps(), 0u);

  const LineWant want[8] = {
      {"01/05/91", "ROOM1", "CPT", "90806", "Therapy", "1", 1250},
      {"12/31/91", "OFFICE", "CPT", "90806", "Psychotherapy 45", "", 6500},
      {"00/00/00", "        ", "", "", "", "", 0},
      {"01/00/05", "L4", "T4", "S4", "D4", "4", 0},
      {"02/01/96", "OFFICE", "CPT", "90806", "Session", "2", 4500},
      // Its empty date became "  /  /  " on leaving it for the macro, and
      // "00/00/00" on the second visit, which reads it without its trailing
      // blanks: both are no date.
      {"00/00/00", "CLINIC", "HCPCS", "H0004", "Counselling", "", 0},
      {"  /  /  ", "", "", "", "", "", 0},
      {"13/45/96", "L8", "T8", "S8", "D8", "8", 1000},
  };
  for (int line = 0; line < 8; ++line) {
    const auto got = LineBytes(record, line);
    for (const auto& [name, bytes] : Expected(want[line]))
      EXPECT_EQ(got.at(name), bytes) << "line " << line + 1 << " " << name;
  }
  // Nothing else of the record changed.
  auto rest = FieldBytes(record);
  rest.erase("Treatments");
  auto rest_before = before;
  rest_before.erase("Treatments");
  EXPECT_EQ(rest, rest_before);

  EXPECT_EQ(PostedCharges(), (std::vector<Charge>{{1250, DayNumberOf(1991, 1, 5)},
                                                  {6500, DayNumberOf(1991, 12, 31)},
                                                  {4500, DayNumberOf(1996, 2, 1)},
                                                  {1000, kNoDay}}));
  EXPECT_EQ(PatientEditCopy.AccountTotals.Debits.ToCents(), 13250);
  EXPECT_EQ(DebitAmount, 1000);
  EXPECT_EQ(EntryDayNumber, kNoDay);
}

TEST_F(PagesTest, NoPostingOnNoOrWithoutCharges) {
  ClearPatientRecord(PatientEditCopy);
  BeginAccountVisit();
  ChargesPosted = false;
  PatientRecord record;
  record.Treatments[6].Charges = SixByteReal::FromCents(2000);
  record.Treatments[7].Charges = SixByteReal::FromCents(-500);
  for (bool with_charge : {true, false}) {
    if (!with_charge) record.Treatments[6].Charges = SixByteReal{};
    Key(key::kPgDn);
    machine.PushWait(0);
    Type(with_charge ? "n" : "y");
    DrawTreatmentPage2();
    ShowTreatmentPage2(record);
    EditTreatmentPage2(record);
  }
  EXPECT_TRUE(PostedCharges().empty());
  EXPECT_FALSE(ChargesPosted);
  // Page II may be left back to page I without the question.
  Key(key::kPgUp);
  EditTreatmentPage2(record);
  EXPECT_EQ(EditExitKey, key::kPgUp);
  EXPECT_EQ(machine.PendingSteps(), 0u);
}

}  // namespace
}  // namespace patients
