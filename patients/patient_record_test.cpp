// The patient record's layout against the tables of its file format, typed
// here from the format's description; an independent decoder of those tables
// against the production reader; the byte-exact round trip; the equality.
#include "patients/patient_record.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "patients/provider_record.h"

namespace patients {
namespace {

// name offset size kind: i LongInt, s CountedString (size - 1 characters),
// r 6-byte real, c char, and the nested tables' names.
constexpr const char* kRecordTable = R"(
RecordStatus 0 4 i
PatientNumber 4 4 i
ProvNum 8 3 s
FirstName 11 16 s
LastName 27 21 s
Address1 48 41 s
Address2 89 41 s
City 130 21 s
State 151 3 s
ZipCode 154 11 s
HomePhone 165 13 s
WorkPhone 178 13 s
MilitaryStatus 191 11 s
Employer 202 31 s
EmployeeNumber 233 11 s
SocialSecurityNumber 244 12 s
BirthDate 256 9 s
RelationToInsured 265 11 s
FirstTreatmentDate 276 9 s
InitialDiagnosis 285 21 s
InsuranceCarrier 306 21 s
CarrierAddress 327 41 s
CarrierCity 368 21 s
CarrierState 389 3 s
CarrierZipCode 392 11 s
GroupNumber 403 11 s
CoverageCode 414 11 s
PlanNumber 425 11 s
OtherCarrierName 436 16 s
CarrierPhone 452 13 s
HealthCareMgr 465 31 s
HealthCareMgrPhone 496 13 s
InsuredFirstName 509 16 s
InsuredLastName 525 21 s
InsuredAddress1 546 41 s
InsuredAddress2 587 41 s
InsuredCity 628 21 s
InsuredState 649 3 s
InsuredZipCode 652 11 s
InsuredHomePhone 663 13 s
InsuredWorkPhone 676 13 s
InsuredMilitaryStatus 689 11 s
InsuredEmployer 700 31 s
InsuredEmployeeNumber 731 11 s
InsuredSocialSecurityNumber 742 12 s
InsuredBirthDate 754 9 s
InsuredRelationToPatient 763 11 s
InsuredCarrier 774 21 s
InsuredCarrierAddress 795 41 s
InsuredCarrierCity 836 21 s
InsuredCarrierState 857 3 s
InsuredCarrierZipCode 860 11 s
InsuredGroupNumber 871 11 s
InsuredCoverageCode 882 11 s
InsuredPlanNumber 893 11 s
InsuredOtherCarrierName 904 16 s
InsuredCarrierPhone 920 13 s
InsuredHealthCareMgr 933 31 s
InsuredHealthCareMgrPhone 964 13 s
Transactions 977 320 Transactions
AccountTotals 1297 54 AccountTotals
SignatureCardComplete 1351 2 s
StatementWanted 1353 2 s
InsuranceBillingWanted 1355 2 s
HcfaFormat 1357 2 s
ChampusFormat 1359 2 s
ElectronicBilling 1361 2 s
PatientStatus 1363 2 s
IncludeInReports 1365 2 s
BillingMessage1 1367 41 s
BillingMessage2 1408 41 s
IncludeInPhoneDex 1449 2 s
IncludeInMailingLabels 1451 2 s
ChargeInterest 1453 2 s
InterestRate 1455 5 s
AccountsVisitFlag 1460 1 c
Gender 1461 2 s
EmploymentRelated 1463 2 s
AutoAccident 1465 2 s
FirstSymptomsDate 1467 9 s
SimilarSymptoms 1476 2 s
EmergencyTreatment 1478 2 s
ReturnToWorkDate 1480 9 s
TotalDisabilityFrom 1489 9 s
TotalDisabilityTo 1498 9 s
PartialDisabilityFrom 1507 9 s
PartialDisabilityTo 1516 9 s
ReferringDoctor 1525 21 s
HospitalAdmissionDate 1546 9 s
HospitalDischargeDate 1555 9 s
ServiceAddress1 1564 21 s
ServiceAddress2 1585 21 s
LabWorkDone 1606 2 s
LabCharges 1608 9 s
Epsdt 1617 2 s
FamilyPlanning 1619 2 s
PriorAuthorization 1621 2 s
SecondDiagnosis 1623 11 s
ThirdDiagnosis 1634 11 s
FourthDiagnosis 1645 11 s
AcceptAssignment 1656 2 s
AccountNumber 1658 9 s
BranchOfService 1667 9 s
InsuranceCode 1676 2 s
OtherAccident 1678 2 s
AccidentState 1680 3 s
MaritalStatus 1683 2 s
WorkSchoolStatus 1685 2 s
ReferringDoctorId 1687 13 s
ResubmissionCode 1700 13 s
OrigReference 1713 13 s
PriorAuthorizationNumber 1726 13 s
ProviderIdType 1739 2 s
ProviderPin 1741 13 s
HcfaGroupNumber 1754 13 s
Treatments 1767 480 Treatments
)";

// Offsets inside one of ten slots of 32 bytes.
constexpr const char* kTransactionTable = R"(
PatientNumber 0 4 i
DayNumber 4 4 i
TransactionType 8 2 s
PaidBy 10 2 s
ProvNum 12 3 s
CheckNumber 15 11 s
Amount 26 6 r
)";

// Offsets from 1297 in the record.
constexpr const char* kTotalsTable = R"(
Credits 0 6 r
Debits 6 6 r
CancelledCredits 12 6 r
RemovedDebits 18 6 r
Balance 24 6 r
Due30 30 6 r
Due60 36 6 r
Due90 42 6 r
Due120 48 6 r
)";

// Offsets inside one of eight lines of 60 bytes.
constexpr const char* kTreatmentTable = R"(
TreatmentDate 0 9 s
Location 9 9 s
CodeType 18 7 s
ServiceCode 25 9 s
Description 34 18 s
DiagnosisCode 52 2 s
Charges 54 6 r
)";

// One line of a table. The offset counts from the start of the structure the table describes, so a
// row of a nested table needs the place of its slot or line added before it points into the
// record.
struct Row {
  std::string name;
  size_t offset, size;
  std::string kind;
};

// Splits a table at white space, so the line break that opens each raw string and the layout of
// the columns do not matter.
std::vector<Row> Rows(const char* table) {
  std::vector<Row> rows;
  std::istringstream in(table);
  // Four values make a row. The loop ends at the first row that cannot be read completely, so a
  // mistyped number would silently drop that row and all after it; the layout tests would then
  // fail on the shorter list.
  for (Row r; in >> r.name >> r.offset >> r.size >> r.kind;) rows.push_back(r);
  return rows;
}

// Leaves out the kind, because FieldPlace is built from name, offset and size only. A field whose
// type changed but not its size therefore passes the layout tests.
std::vector<FieldPlace> Places(const char* table) {
  std::vector<FieldPlace> places;
  for (const Row& r : Rows(table)) places.push_back({r.name, r.offset, r.size});
  return places;
}

// The lists are compared element by element, so names, order, offsets and sizes must all agree.
// City, for example, takes 21 bytes from 130, which puts State at 151; one byte more in City would
// move every later field. The nested structures need their own tables because the record's table
// shows each of them as a single row.
TEST(PatientRecordTest, LayoutTablesAreTheFormats) {
  EXPECT_EQ(FieldTable<PatientRecord>(), Places(kRecordTable));
  EXPECT_EQ(FieldTable<AccountTransaction>(), Places(kTransactionTable));
  EXPECT_EQ(FieldTable<AccountTotals>(), Places(kTotalsTable));
  EXPECT_EQ(FieldTable<TreatmentLine>(), Places(kTreatmentTable));
  EXPECT_EQ(kPatientRecordSize, 2247u);
}

// The provider record is held to its format the same way, with the tables written in place because
// no other test here uses them.
TEST(ProviderRecordTest, LayoutTableIsTheFormat) {
  EXPECT_EQ(FieldTable<ProviderRecord>(), Places(R"(
RecordStatus 0 4 i
FirstName 4 16 s
LastName 20 16 s
Title 36 11 s
Address 47 26 s
City 73 16 s
State 89 3 s
ZipCode 92 11 s
ProvNum 103 3 s
TaxId 106 16 s
EmployerIrsNumber 122 16 s
Telephone 138 13 s
LicenseNumber 151 11 s
Macros 162 156 m
)"));
  // The last macro field ends at 43 + 9 = 52, so the 156 bytes of Macros above have room for three
  // macros.
  EXPECT_EQ(FieldTable<ProviderMacro>(), Places(R"(
CodeType 0 7 s
ServiceCode 7 9 s
Service 16 18 s
Location 34 9 s
Charges 43 9 s
)"));
}

// A record with every text at its full length, a distinct character in each
// position, every number distinct and non-zero; made from the tables alone.
PatientRecordBytes FullFixture() {
  // Starts at zero, so a byte that no table row covers would stay 0. The rows do cover all of it:
  // the last one begins at 1767 and takes 480 bytes, ending at 2247.
  PatientRecordBytes b{};
  // Runs on from field to field, so neighbouring fields get different bytes and a read that is one
  // place off shows up.
  uint8_t next = 0x21;
  auto fill = [&](size_t at, const Row& r) {
    // A text gets its full capacity as length byte, then that many characters. The length byte
    // does not advance the sequence.
    if (r.kind == "s") {
      b[at] = static_cast<uint8_t>(r.size - 1);
      // The step runs through 1 to 254 and back to 1 (254 % 254 + 1), so it never yields 0. The
      // longest text has 40 characters, far fewer than the cycle, so no character repeats within a
      // text.
      for (size_t i = 1; i < r.size; ++i) b[at + i] = next = static_cast<uint8_t>(next % 0xFE + 1);
    } else {
      for (size_t i = 0; i < r.size; ++i) b[at + i] = next = static_cast<uint8_t>(next % 0xFE + 1);
      if (r.kind == "r") b[at] |= 0x80;  // a non-zero exponent
    }
  };
  for (const Row& r : Rows(kRecordTable)) {
    if (r.kind == "Transactions") {
      // The offsets add up as record + slot + field: Amount in slot 9 is at 977 + 288 + 26 = 1291
      // and ends at 1297, where the totals begin.
      for (size_t slot = 0; slot < 10; ++slot)
        for (const Row& t : Rows(kTransactionTable)) fill(r.offset + 32 * slot + t.offset, t);
    } else if (r.kind == "AccountTotals") {
      for (const Row& t : Rows(kTotalsTable)) fill(r.offset + t.offset, t);
    } else if (r.kind == "Treatments") {
      for (size_t line = 0; line < 8; ++line)
        for (const Row& t : Rows(kTreatmentTable)) fill(r.offset + 60 * line + t.offset, t);
    } else {
      fill(r.offset, r);
    }
  }
  return b;
}

// The independent decoder: each field's bytes by the tables, named as
// "Field", "Transactions[k].Field", "AccountTotals.Field", "Treatments[k].Field".
std::map<std::string, std::vector<uint8_t>> DecodeByTables(const PatientRecordBytes& b) {
  std::map<std::string, std::vector<uint8_t>> fields;
  // Copies the raw bytes, length byte and tail included, without interpreting them. The names must
  // be unique, as a second field of the same name would replace the first.
  auto take = [&](const std::string& name, size_t at, size_t size) {
    fields[name] = std::vector<uint8_t>(b.begin() + at, b.begin() + at + size);
  };
  for (const Row& r : Rows(kRecordTable)) {
    if (r.kind == "Transactions" || r.kind == "Treatments") {
      // Both arrays share one loop; this flag picks the count, the table and the stride. Charges
      // of Treatments[7] is at 1767 + 420 + 54 = 2241, the last six bytes of the record.
      const bool slots = r.kind == "Transactions";
      for (size_t k = 0; k < (slots ? 10u : 8u); ++k)
        for (const Row& t : Rows(slots ? kTransactionTable : kTreatmentTable))
          take(r.name + "[" + std::to_string(k) + "]." + t.name,
               r.offset + (slots ? 32 : 60) * k + t.offset, t.size);
    } else if (r.kind == "AccountTotals") {
      for (const Row& t : Rows(kTotalsTable))
        take(r.name + "." + t.name, r.offset + t.offset, t.size);
    } else {
      take(r.name, r.offset, r.size);
    }
  }
  return fields;
}

// The production record's fields as bytes, named as above; integers by
// value, written out least significant byte first.
struct Flatten {
  // A reference, so the visitors made for nested structures all fill the same map while each
  // carries its own prefix.
  std::map<std::string, std::vector<uint8_t>>& out;
  std::string prefix;
  void operator()(std::string_view name, const int32_t& v) const {
    // Shifting the unsigned value gives the same bytes whatever the byte order of the machine. The
    // fixture's RecordStatus is stored as 22 23 24 25 in hex and must therefore be read as
    // 0x25242322.
    const auto u = static_cast<uint32_t>(v);
    out[prefix + std::string(name)] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                                       static_cast<uint8_t>(u >> 16),
                                       static_cast<uint8_t>(u >> 24)};
  }
  void operator()(std::string_view name, const uint8_t& v) const {
    out[prefix + std::string(name)] = {v};
  }
  template <class T>
  void operator()(std::string_view name, const T& v) const {
    // A structure with its own Fields is walked by a new visitor whose prefix ends in a dot, which
    // turns "Treatments[7]" and "Charges" into "Treatments[7].Charges".
    if constexpr (RecordLayout<T>) {
      T::Fields(Flatten{out, prefix + std::string(name) + "."}, v);
    } else if constexpr (requires {
                           v.size();
                           v[0];
                         }) {
      // Array elements come back through this operator under an indexed name, and being structures
      // they then take the branch above.
      for (size_t k = 0; k < v.size(); ++k)
        (*this)(std::string(name) + "[" + std::to_string(k) + "]", v[k]);
    } else {
      // What remains are texts and 6-byte reals, taken with all their stored bytes, so differences
      // behind a text's length count too.
      out[prefix + std::string(name)] = std::vector<uint8_t>(v.bytes.begin(), v.bytes.end());
    }
  }
};

// The round trip alone would not notice a reader and a writer that share the same mistake.
// Comparing the fields by name with the table decoder does, and it also catches a field that is
// missing, extra or swapped with another.
TEST(PatientRecordTest, ReaderAgreesWithAnIndependentDecoderOnAFullRecord) {
  const PatientRecordBytes bytes = FullFixture();
  PatientRecord record;
  ReadPatientRecord(bytes, record);
  std::map<std::string, std::vector<uint8_t>> read;
  PatientRecord::Fields(Flatten{read, ""}, record);
  EXPECT_EQ(read, DecodeByTables(bytes));
  EXPECT_EQ(record.FirstName.Length(), 15);
  EXPECT_EQ(record.HcfaGroupNumber.Length(), 12);
  EXPECT_EQ(PatientRecordToBytes(record), bytes);
}

// Reading must not repair what it finds: junk behind a text and impossible lengths have to survive
// being read and written back.
TEST(PatientRecordTest, RoundTripKeepsTailsAndDamagedLengths) {
  PatientRecordBytes bytes;
  // As 37 is odd, any 256 bytes in a row take every value once, 0 and 0xFF included. Many length
  // bytes become impossible this way: that of LastName, at 27, is 27 * 37 + 11 = 1010, which is
  // 242 in a byte, against a capacity of 20.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  bytes[11] = 3;    // FirstName "..." with 12 tail bytes of junk
  bytes[8] = 0xFF;  // a ProvNum length past its capacity: read as 2
  PatientRecord record;
  ReadPatientRecord(bytes, record);
  EXPECT_EQ(record.FirstName.View(),
            std::string_view(reinterpret_cast<const char*>(&bytes[12]), 3));
  EXPECT_EQ(record.ProvNum.Length(), 2);
  // Length() gives 2 for the ProvNum above, yet the byte written back must still be 0xFF, so the
  // limit may apply only when the length is asked for.
  EXPECT_EQ(PatientRecordToBytes(record), bytes);
}

TEST(PatientRecordTest, ClearedRecordIsAllZeroBytes) {
  PatientRecord record;
  // Every byte of the fixture is non-zero, so any byte that clearing missed would show in the
  // comparison.
  ReadPatientRecord(FullFixture(), record);
  ClearPatientRecord(record);
  EXPECT_EQ(PatientRecordToBytes(record), PatientRecordBytes{});
}

TEST(PatientRecordTest, Equality) {
  using Change = void (*)(PatientRecord&);
  // Each case makes one change to a copy of the base record and says whether the two still count
  // as equal; `what` names the case when it fails.
  struct Case {
    const char* what;
    Change change;
    bool equal;
  };
  // The changes expected to be equal touch the skipped fields or bytes that carry no value.
  // "Smith" fills bytes 1 to 5 behind its length, so byte 10 is tail; the changed charge keeps a
  // zero exponent byte, so it is still zero.
  const Case cases[] = {
      {"nothing", [](PatientRecord&) {}, true},
      {"PatientNumber", [](PatientRecord& r) { r.PatientNumber = 3001; }, true},
      {"a transaction slot",
       [](PatientRecord& r) { r.Transactions[4].Amount = SixByteReal::FromCents(500); }, true},
      {"a tail behind a text", [](PatientRecord& r) { r.LastName.bytes[10] = 'x'; }, true},
      {"a zero charge with another sign",
       [](PatientRecord& r) { r.Treatments[2].Charges.bytes[5] = 0x80; }, true},
      {"RecordStatus", [](PatientRecord& r) { r.RecordStatus = -1; }, false},
      {"ProvNum", [](PatientRecord& r) { r.ProvNum.Assign("3 "); }, false},
      {"the case of a name", [](PatientRecord& r) { r.LastName.Assign("SMITH"); }, false},
      {"a page-7 field", [](PatientRecord& r) { r.AccountNumber.Assign("A1"); }, false},
      {"the charges of one line",
       [](PatientRecord& r) { r.Treatments[7].Charges = SixByteReal::FromCents(1); }, false},
      {"a treatment text", [](PatientRecord& r) { r.Treatments[0].DiagnosisCode.Assign("3"); },
       false},
      {"a total", [](PatientRecord& r) { r.AccountTotals.Due120 = SixByteReal::FromCents(-1); },
       false},
      {"AccountsVisitFlag", [](PatientRecord& r) { r.AccountsVisitFlag = 'N'; }, false},
  };
  PatientRecord base;
  // Gives the tail case a text to stand behind, and the case "SMITH" a name that differs only in
  // its capitals.
  base.LastName.Assign("Smith");
  for (const Case& c : cases) {
    PatientRecord other = base;
    c.change(other);
    EXPECT_EQ(PatientRecordsEqual(base, other), c.equal) << c.what;
    // Asked both ways round, since the answer must not depend on which record comes first.
    EXPECT_EQ(PatientRecordsEqual(other, base), c.equal) << c.what;
  }
  PatientRecord a, b;
  EXPECT_TRUE(PatientRecordsEqual(a, b));  // two cleared records
  // Cutting "Annabel" to three characters leaves "abel" behind the text in b, where a holds zeros.
  a.FirstName.Assign("Ann");
  b.FirstName.Assign("Annabel");
  b.FirstName.Ref().SetLength(3);  // same three characters, other tail
  EXPECT_TRUE(PatientRecordsEqual(a, b));
}

}  // namespace
}  // namespace patients
