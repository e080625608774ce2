// The printed forms byte for byte: each form for each fixture record against
// its golden .prn file and the page grid rendered from it (tests/golden/forms,
// NAME.prn and NAME.txt), the positions of the forms' line tables
// (tests/data/form_line_tables.tsv) against the rendered page, and the
// faults of the forms' older text that the goldens must not bring back.
//
// ZEB_UPDATE_GOLDENS=1 writes the golden files instead of comparing them;
// the normal run never writes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "patients/form_fixtures.h"
#include "patients/hcfa1500.h"
#include "patients/practice_state.h"
#include "patients/prn_file.h"
#include "patients/standard_claim.h"
#include "patients/statement.h"
#include "patients/text_helpers.h"
#include "patients/transaction_archive.h"
#include "platform/pc/dos_test_dir.h"
#include "platform/pc/headless.h"
#include "tools/prnpage/prn_golden.h"
#include "tools/prnpage/prn_page.h"

namespace patients {
namespace {

namespace fx = form_fixtures;

struct Form {
  const char* name;
  void (*print)();
};

constexpr Form kForms[] = {
    {"statement", PrintStatement},
    {"standard_claim", PrintStandardClaim},
    {"hcfa_old", PrintHcfa1500Old},
    {"hcfa_1290", PrintHcfa1500V1290},
};

// Each test in a folder of its own, which holds the print job's PRN.OUT and
// the ARCHIVE.DAT (none) that the statement's aging may look at.
class PrintedFormsTest : public pc::DosTestDir {
 protected:
  void SetUp() override {
    DosTestDir::SetUp();
    unsetenv("ZEB_PRN");
    AlignmentDone = true;
  }

  // The bytes `form` prints for the fixture.
  std::string Print(void (*form)(), const PatientRecord& patient, const ProviderRecord& provider) {
    CurrentPatient = patient;
    ActiveProvider = provider;
    std::filesystem::remove(Host("PRN.OUT"));
    EXPECT_TRUE(OpenPrnFile());
    form();
    EXPECT_TRUE(ClosePrnFile());
    return HostText("PRN.OUT");
  }

  // The first page of what `form` prints, as the printer makes it.
  std::vector<std::string> Page(void (*form)(), const PatientRecord& patient,
                                const ProviderRecord& provider = fx::OfficeProvider()) {
    const prnpage::Printout printout = prnpage::Render(Print(form, patient, provider));
    EXPECT_TRUE(printout.problems.empty() || form == PrintStatement || form == PrintStandardClaim);
    return printout.pages[0];
  }

  pc::Headless machine;
};

// Line `line` of `page` from column `column` on (empty past its end).
std::string From(const std::vector<std::string>& page, int line, int column) {
  if (line > static_cast<int>(page.size())) return {};
  const std::string& text = page[line - 1];
  return column - 1 < static_cast<int>(text.size()) ? text.substr(column - 1) : std::string();
}

// The `length` characters at `column` of line `line`.
std::string At(const std::vector<std::string>& page, int line, int column, int length) {
  return From(page, line, column).substr(0, length);
}

TEST_F(PrintedFormsTest, EveryFormOfEveryFixtureMatchesItsGolden) {
  for (const fx::Fixture& fixture : fx::AllFixtures()) {
    for (const Form& form : kForms) {
      const std::string name = std::string(form.name) + "_" + fixture.name;
      SCOPED_TRACE(name);
      if (HasChargesBeyondForm(fixture.patient)) machine.PushKeys(" ");
      const std::string got = Print(form.print, fixture.patient, fixture.provider);
      EXPECT_EQ(prnpage::CheckPrintedGolden(ZEB_PRINT_GOLDEN_DIR, name, got), "");
      const prnpage::Printout page = prnpage::Render(got);
      // One page, and nothing struck over or past the edge but the rules of
      // the letterhead, whose line the statement and the standard claim
      // carry on past column 80.
      EXPECT_EQ(page.pages.size(), 1u);
      for (const prnpage::Problem& problem : page.problems) {
        const bool rule_line = problem.kind == prnpage::Problem::kPastColumn80 &&
                               problem.line == 5 &&
                               (form.print == PrintStatement || form.print == PrintStandardClaim);
        EXPECT_TRUE(rule_line) << prnpage::Describe(problem);
      }
    }
  }
}

// Only the 12/90 form prints the kind of insurance: its golden for every
// code the entry page takes, and for a code it does not know.
TEST_F(PrintedFormsTest, Hcfa1290OfEveryInsuranceCodeMatchesItsGolden) {
  for (const char* code : {"1", "2", "3", "4", "5", "6", "7", "9", "A", ""}) {
    const std::string name = std::string("hcfa_1290_insurance_code_") + (*code ? code : "empty");
    SCOPED_TRACE(name);
    PatientRecord r = fx::Office();
    r.InsuranceCode.Assign(code);
    EXPECT_EQ(prnpage::CheckPrintedGolden(ZEB_PRINT_GOLDEN_DIR, name,
                                          Print(PrintHcfa1500V1290, r, fx::OfficeProvider())),
              "");
  }
}

// The forms' line tables, transcribed for the office fixture: every item at
// its line and column, and nothing else on the page.
TEST_F(PrintedFormsTest, OfficeFormsStandWhereTheLineTablesPutThem) {
  std::map<std::string, std::vector<std::string>> expected;
  std::ifstream table(std::string(ZEB_FORMS_DATA_DIR) + "/form_line_tables.tsv");
  ASSERT_TRUE(table);
  std::string row;
  while (std::getline(table, row)) {
    if (row.empty() || row[0] == '#') continue;
    std::istringstream fields(row);
    std::string form, line, column, text;
    std::getline(fields, form, '\t');
    std::getline(fields, line, '\t');
    std::getline(fields, column, '\t');
    std::getline(fields, text);
    std::vector<std::string>& page = expected[form];
    const size_t l = std::stoul(line), c = std::stoul(column);
    if (page.size() < l) page.resize(l);
    std::string& printed = page[l - 1];
    if (printed.size() < c - 1 + text.size()) printed.resize(c - 1 + text.size(), ' ');
    printed.replace(c - 1, text.size(), text);
  }
  ASSERT_EQ(expected.size(), std::size(kForms));
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    const prnpage::Printout page =
        prnpage::Render(Print(form.print, fx::Office(), fx::OfficeProvider()));
    ASSERT_EQ(page.pages.size(), 1u);
    const std::vector<std::string>& want = expected[form.name];
    std::vector<std::string> got = page.pages[0];
    while (got.size() > want.size() && got.back().empty()) got.pop_back();
    ASSERT_EQ(got.size(), want.size());
    for (size_t l = 0; l < want.size(); ++l) EXPECT_EQ(got[l], want[l]) << "line " << l + 1;
  }
}

// The statement's balances by the side of the account (the office fixture's
// lines: Amount Due on 25, the totals on 38, Current Bal on 42). A credit
// balance is owed to the patient, so nothing is due.
TEST_F(PrintedFormsTest, StatementBalancesFollowTheSideOfTheAccount) {
  struct Case {
    const char* name;
    PatientRecord record;
    const char *due, *totals, *current;
  } cases[] = {
      {"debit", fx::Office(), "190.00", "DEBIT BAL OF 190.00", "190.00"},
      {"credit", fx::CreditBalance(), "0.00", "CREDIT BAL OF 35.00", "35.00"},
      {"settled, stale 10.00", fx::CreditsEqualDebits(), "0.00", "ZERO BAL 0.00", "0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> page = Page(PrintStatement, c.record);
    EXPECT_EQ(From(page, 25, 58), std::string("Amount Due:  ") + c.due);
    EXPECT_EQ(From(page, 38, 39), std::string("Balance: ") + c.totals);
    EXPECT_EQ(From(page, 42, 58), c.current);
  }
}

// The aging row is the account aged as of the billing date, whatever the
// record's stored dues say, and printing it stores nothing.
TEST_F(PrintedFormsTest, StatementAgesTheAccountAsOfTheBillingDate) {
  const PatientRecord office = fx::Office();
  std::vector<std::string> page = Page(PrintStatement, office);
  EXPECT_EQ(From(page, 42, 1), "      0.00        105.00      0.00        0.00           190.00");

  machine.SetStartTime(pc::MakeDateTime(1996, 3, 1, 9));
  page = Page(PrintStatement, office);
  EXPECT_EQ(At(page, 25, 15, 10), "03/01/1996");
  EXPECT_EQ(From(page, 42, 1), "      0.00        85.00       0.00        105.00         190.00");
  EXPECT_EQ(PatientRecordToBytes(CurrentPatient), PatientRecordToBytes(office));
}

// The aging reads on into ARCHIVE.DAT where the slots do not explain the
// balance: the 205.00 charge of 10/30/95 has left the record's slots.
TEST_F(PrintedFormsTest, StatementAgesFromTheArchiveToo) {
  PatientRecord r = fx::Office();
  const AccountTransaction archived = r.Transactions[2];
  r.Transactions[2] = AccountTransaction{};
  std::vector<std::string> page = Page(PrintStatement, r);
  EXPECT_EQ(From(page, 42, 1), "      0.00        0.00        0.00        0.00           190.00");

  HostFile("ARCHIVE.DAT");
  uint32_t former_size = 0;
  ASSERT_EQ(AppendArchiveRecords(std::span(&archived, 1), former_size), 0);
  page = Page(PrintStatement, r);
  EXPECT_EQ(From(page, 42, 1), "      0.00        105.00      0.00        0.00           190.00");
}

// Item 11a of the 12/90 form, the insured's sex: X at 69 male, 76 female.
TEST_F(PrintedFormsTest, Hcfa1290MarksTheInsuredsSex) {
  struct Case {
    const char* name;
    PatientRecord record;
    int column;
  } cases[] = {
      {"self-insured male", fx::SelfInsured("M"), 69},
      {"self-insured female", fx::SelfInsured("F"), 76},
      {"self-insured, no sex given", fx::SelfInsured(""), 76},
      {"wife insured through her husband", fx::Office(), 69},
      {"husband insured through his wife",
       [] {
         PatientRecord r = fx::Office();
         r.Gender.Assign("m");
         return r;
       }(),
       76},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> page = Page(PrintHcfa1500V1290, c.record);
    EXPECT_EQ(From(page, 15, 69), c.column == 69 ? "X" : "       X");
  }
}

// A self-insured patient's own data fill the insured's items; when the
// record names another insured person, items 9 to 9d show that person.
TEST_F(PrintedFormsTest, Hcfa1290SelfInsuredAndOtherInsuredItems) {
  PatientRecord self = fx::SelfInsured("M");
  self.LastName.Assign("Vanderhoeven-Smith");
  self.FirstName.Assign("Christopher");
  self.InsuredLastName.Assign(self.LastName.View());
  self.InsuredFirstName.Assign(self.FirstName.View());
  std::vector<std::string> page = Page(PrintHcfa1500V1290, self);
  EXPECT_EQ(From(page, 3, 53), "318-44-9021");  // 1a: the patient's own number
  // Item 4 is item 2's text, cut to 26 as item 2 is.
  EXPECT_EQ(From(page, 5, 53), "Vanderhoeven-Smith, Christ");
  EXPECT_EQ(From(page, 11, 53), "62704        217-555-0142");
  EXPECT_EQ(From(page, 13, 1), std::string(52, ' ') + "GR-4410");  // no item 9
  EXPECT_EQ(From(page, 15, 55), "04/12/58      X");
  EXPECT_EQ(From(page, 17, 53), "Lincoln Library");
  EXPECT_EQ(From(page, 19, 53), "PL-77");

  page = Page(PrintHcfa1500V1290, fx::OtherInsured());
  EXPECT_EQ(At(page, 13, 3, 15), "Ellison, Robert");
  EXPECT_EQ(At(page, 15, 3, 9), "GRP-22817");
  // 9b: the record holds no sex of the other insured; the spouse test can
  // never hold for a self-insured patient, so the X is the male box.
  EXPECT_EQ(At(page, 17, 3, 17), "09/30/55        X");
  EXPECT_EQ(At(page, 19, 3, 15), "Capitol Freight");
  EXPECT_EQ(From(page, 21, 1), "  PPO-2" + std::string(45, ' ') + "X");  // 11d: other carrier
}

// Empty service lines leave their rows of the 12/90 form blank (no date, no
// zero charge, no EPSDT mark); a line without a date but with a charge still
// prints. The older layout prints every line as stored.
TEST_F(PrintedFormsTest, Hcfa1290LeavesEmptyServiceLinesBlank) {
  PatientRecord r = fx::Office();
  r.Epsdt.Assign("y");
  fx::SetTreatment(r.Treatments[3], "  /  /  ", "OFFICE", "CPT", "90844", "Psychotherapy", "1",
                   4000);
  r.Treatments[4].TreatmentDate.Assign("  /  /  ");
  std::vector<std::string> page = Page(PrintHcfa1500V1290, r);
  EXPECT_EQ(From(page, 43, 53), "120.00    X");
  EXPECT_EQ(From(page, 45, 1),
            std::string(19, ' ') + "O      CPT 90844        1        40.00     X");
  for (int line = 46; line <= 50; ++line) EXPECT_EQ(From(page, line, 1), "") << line;

  page = Page(PrintHcfa1500Old, r);
  EXPECT_EQ(At(page, 41, 5, 8), "  /  /  ");
  EXPECT_EQ(From(page, 41, 60), "40.00");
  EXPECT_EQ(At(page, 43, 5, 8), "  /  /  ");
  EXPECT_EQ(From(page, 43, 60), "0.00");
  EXPECT_EQ(From(page, 45, 1), "    00/00/00" + std::string(47, ' ') + "0.00");
}

// The HCFA forms show six service lines; their total is of those six, and
// charges on lines 7 and 8 are named on the screen before the form prints.
TEST_F(PrintedFormsTest, HcfaTotalIsOfThePrintedLines) {
  PatientRecord r = fx::Office();
  fx::SetTreatment(r.Treatments[6], "12/20/95", "OFFICE", "CPT", "90844", "Psychotherapy", "1",
                   5000);
  fx::SetTreatment(r.Treatments[7], "12/22/95", "OFFICE", "CPT", "90844", "Psychotherapy", "1",
                   5000);
  const std::string warning =
      " Lines 7-8 hold charges not on this claim: Ellison, Margaret.  Press any key.";
  machine.PushKeys(" ");
  std::vector<std::string> page = Page(PrintHcfa1500Old, r);
  EXPECT_EQ(At(page, 47, 59, 6), "290.00");
  EXPECT_EQ(machine.Row(25).substr(0, warning.size()), warning);

  machine.PushKeys(" ");
  page = Page(PrintHcfa1500V1290, r);
  EXPECT_EQ(At(page, 51, 52, 6), "290.00");
  EXPECT_EQ(machine.PendingSteps(), 0u);

  // The standard claim has room for all eight.
  page = Page(PrintStandardClaim, r);
  EXPECT_EQ(From(page, 49, 71), "390.00");
}

// The HCFA balance: what the patient owes, 0.00 for a credit balance or a
// settled account.
TEST_F(PrintedFormsTest, HcfaBalanceIsZeroUnlessThePatientOwes) {
  struct Case {
    const char* name;
    PatientRecord record;
    const char* balance;
  } cases[] = {
      {"debit", fx::Office(), "190.00"},
      {"credit", fx::CreditBalance(), "0.00"},
      {"settled, stale 10.00", fx::CreditsEqualDebits(), "0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(From(Page(PrintHcfa1500Old, c.record), 47, 74), c.balance);
    EXPECT_EQ(From(Page(PrintHcfa1500V1290, c.record), 51, 73), c.balance);
  }
}

// Items at their full width are cut to their room: the next item's column,
// column 80, the box. A check box bounds the item before it also when it
// stays empty, so no text runs into it as a false mark. An amount is never
// cut into another sum.
TEST_F(PrintedFormsTest, ItemsAreCutToTheirRoom) {
  PatientRecord r = fx::Widest();
  machine.PushKeys("   ");  // each HCFA form names the charges of lines 7 and 8
  std::vector<std::string> page = Page(PrintStandardClaim, r, fx::WidestProvider());
  EXPECT_EQ(At(page, 7, 1, 39), "FIRSTNAMEFIRST# LASTNAMELASTNAMBIRTHDA#");
  EXPECT_EQ(From(page, 15, 53), "INSUREDADDRESS1INSUREDADDRES");
  EXPECT_EQ(From(page, 53, 51), "FIRSTNAMEFIRST# LASTNAMELASTNA");

  page = Page(PrintHcfa1500Old, r, fx::WidestProvider());
  // A female patient's address stops short of the empty male box at 41.
  EXPECT_EQ(At(page, 3, 5, 42), "ADDRESS1ADDRESS1ADDRESS1ADDRESS1ADDR     X");
  EXPECT_EQ(At(page, 35, 16, 15), "LOCATIOSERVICE#");
  EXPECT_EQ(From(page, 47, 74), "*******");  // 123456.78 has no room at 74

  // The tax ID stops short of the SSN box at 17, marked or not.
  for (const char* id_type : {"S", "E"}) {
    SCOPED_TRACE(id_type);
    r.ProviderIdType.Assign(id_type);
    page = Page(PrintHcfa1500V1290, r, fx::WidestProvider());
    EXPECT_EQ(At(page, 33, 53, 22), "RESUBMISSIORIGREFEREN#");
    EXPECT_EQ(At(page, 51, 3, 18),
              std::string("TAXIDTAXIDTAXI") + (*id_type == 'S' ? "X   " : "   X"));
  }
}

// Item 1, the kind of insurance, and item 27, accept assignment.
TEST_F(PrintedFormsTest, Hcfa1290InsuranceCodeAndAssignmentBoxes) {
  struct Code {
    const char* code;
    int column;  // 0: no box
  } codes[] = {{"1", 2},  {"2", 9},  {"3", 16}, {"4", 25}, {"5", 32},
               {"6", 40}, {"7", 46}, {"9", 0},  {"A", 0},  {"", 0}};
  for (const Code& c : codes) {
    SCOPED_TRACE(c.code);
    PatientRecord r = fx::Office();
    r.InsuranceCode.Assign(c.code);
    const std::string line = From(Page(PrintHcfa1500V1290, r), 3, 1);
    std::string want(52, ' ');
    if (c.column > 0) want[c.column - 1] = 'X';
    EXPECT_EQ(line, want + "318-44-7310");
  }
  struct Assignment {
    const char* accept;
    const char* boxes;  // columns 39 to 44
  } assignments[] = {
      {"Y", "X     "}, {"y", "X     "}, {"N", "     X"}, {"", "      "}, {"?", "      "}};
  for (const Assignment& a : assignments) {
    SCOPED_TRACE(a.accept);
    PatientRecord r = fx::Office();
    r.AcceptAssignment.Assign(a.accept);
    EXPECT_EQ(At(Page(PrintHcfa1500V1290, r), 51, 39, 6), a.boxes);
  }
}

// The alignment test: a mark on one printed line for the key that starts it
// and each key but Esc, the reminder to reset the printer, and once a run.
TEST_F(PrintedFormsTest, Hcfa1290AlignmentTestRunsOnceARun) {
  const std::string mark = std::string(77, ' ') + "*\r .\r";
  const std::string form = Print(PrintHcfa1500V1290, fx::Office(), fx::OfficeProvider());

  AlignmentDone = false;
  machine.PushDump();
  machine.PushKeys("T");
  machine.PushKey(pc::key::kF1);  // an extended key is two keys: two marks
  machine.PushDump();
  machine.PushKeys("\x1b");
  machine.PushDump();
  machine.PushKeys(" ");
  EXPECT_EQ(Print(PrintHcfa1500V1290, fx::Office(), fx::OfficeProvider()),
            mark + mark + mark + form);
  EXPECT_TRUE(AlignmentDone);
  ASSERT_EQ(machine.Dumps().size(), 3u);
  const auto row = [&](int dump, int row) {
    std::istringstream lines(machine.Dumps()[dump]);
    std::string line;
    for (int i = 0; i < row; ++i) std::getline(lines, line);
    return TrimRight(line);
  };
  EXPECT_EQ(row(0, 2), std::string(14, ' ') + "* HCFA-1500 v. 12/90 Printer Alignment Procedure *");
  EXPECT_EQ(row(0, 5), "    Press \"T\" to TEST Your Printer Alignment for HCFA-1500 v 12/90 Form");
  EXPECT_EQ(row(0, 6), "    and Press the ESC Key When the \"*\" Symbol Prints in the FAR, RIGHT");
  EXPECT_EQ(row(0, 7), "    CORNER BOX:     ┌───┬───┬───┐");
  EXPECT_EQ(row(0, 8), std::string(20, ' ') + "│ * │   │   │");
  EXPECT_EQ(row(0, 9), std::string(18, ' ') + "──┴───┴───┴───┤");
  EXPECT_EQ(row(2, 5), "    Now that your alignment is correct, TURN YOUR PRINTER OFF and BACK ON");
  EXPECT_EQ(row(2, 6), "    AGAIN, so that it will properly RESET to your TOP OF PAGE...");
  EXPECT_EQ(row(2, 9), "    After you have accomplished this, Press Any Key...");

  // The next form of the run, and the older layout always, print at once.
  EXPECT_EQ(Print(PrintHcfa1500V1290, fx::Office(), fx::OfficeProvider()), form);
  AlignmentDone = false;
  Print(PrintHcfa1500Old, fx::Office(), fx::OfficeProvider());
  EXPECT_FALSE(AlignmentDone);
}

// Only a text's value prints: what earlier editing left behind its length
// byte never reaches the paper.
TEST_F(PrintedFormsTest, BytesBehindATextsLengthAreNotPrinted) {
  const auto fill_tail = [](std::string_view, TextRef text) {
    const int length = text.Length();
    text.Assign(text.Str() + std::string(text.Capacity() - length, 'Z'));
    text.SetLength(length);
  };
  PatientRecord junk = fx::Office();
  fx::ForEachText(junk, fill_tail);
  ASSERT_NE(PatientRecordToBytes(junk), PatientRecordToBytes(fx::Office()));
  ProviderRecord provider = fx::OfficeProvider();
  fx::ForEachText(provider, fill_tail);
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    EXPECT_EQ(Print(form.print, junk, provider),
              Print(form.print, fx::Office(), fx::OfficeProvider()));
  }
}

}  // namespace
}  // namespace patients
