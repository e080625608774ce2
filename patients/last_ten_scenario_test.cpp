// The last-ten view: its three balance cases against golden screens (text
// and colours), the rows of unusual slots, and the serial run through the
// patient module, in which the view waits for no key.
#include <gtest/gtest.h>

#include <string>

#include "patients/account_form_entries.h"
#include "patients/amount.h"
#include "patients/day_number.h"
#include "patients/last_ten_view.h"
#include "patients/patient_database.h"
#include "patients/patient_record.h"
#include "patients/practice_state.h"
#include "patients/store_fixture.h"
#include "platform/pc/headless.h"
#include "platform/pc/text_window.h"
#include "tests/shell/golden.h"

namespace patients {
namespace {

AccountTransaction Slot(int32_t patient, DayNumber day, std::string_view type,
                        std::string_view paid_by, std::string_view check, Cents amount) {
  AccountTransaction t;
  t.PatientNumber = patient;
  t.DayNumber = day;
  t.TransactionType.Assign(type);
  t.PaidBy.Assign(paid_by);
  t.ProvNum.Assign("3 ");
  t.CheckNumber.Assign(check);
  t.Amount = SixByteReal::FromCents(amount);
  return t;
}

void SetTotals(PatientRecord& r, Cents credits, Cents debits) {
  r.AccountTotals.Credits = SixByteReal::FromCents(credits);
  r.AccountTotals.Debits = SixByteReal::FromCents(debits);
}

const DayNumber kJan2 = DayNumberOf(1996, 1, 2);

class LastTenView : public ::testing::Test {
 protected:
  void SetUp() override {
    AccountViewRun = false;
    ClearPatientRecord(CurrentPatient);
    CurrentPatient.FirstName.Assign("Ann");
    CurrentPatient.LastName.Assign("Smith");
  }
  // The view with its key wait answered; the screen as it stood at the wait.
  std::string Shown() {
    machine.PushDump();
    machine.PushKeys(" ");
    ShowLastTenTransactions();
    EXPECT_EQ(machine.PendingSteps(), 0u);
    EXPECT_EQ(machine.Dumps().size(), 1u);
    return machine.Dumps().empty() ? std::string() : machine.Dumps()[0];
  }
  std::string Golden() { return shell_test::GoldenOf(machine.DumpText(), machine.DumpAttrs()); }

  pc::Headless machine;
};

// Ten used slots of a 6-digit patient: every kind, a treatment charge (paid
// by H), a credit paid by Enter, a slot without a date, a negative amount.
TEST_F(LastTenView, DebitBalanceWithTenSlotsMatchesItsGolden) {
  const int32_t n = 123456;
  auto& s = CurrentPatient.Transactions;
  s[0] = Slot(n, kJan2, "D", "H", "NONE", 6500);
  s[1] = Slot(n, kJan2 - 3, "C", "I", "CHK0012345", 4000);
  s[2] = Slot(n, kJan2 - 40, "R", " ", "NONE", 1250);
  s[3] = Slot(n, kJan2 - 41, "X", " ", "RDEBIT", 500);
  s[4] = Slot(n, kJan2 - 70, "C", "P", "881", 2000);
  s[5] = Slot(n, kJan2 - 95, "C", "\r", "", 1000);
  s[6] = Slot(n, kNoDay, "D", "X", "NONE", 9999999);
  s[7] = Slot(n, DayNumberOf(1991, 12, 31), "C", "G", "77", -325);
  s[8] = Slot(n, DayNumberOf(2000, 2, 29), "C", "O", "1", 1);
  s[9] = Slot(n, kJan2 - 400, "D", "X", "NONE", 0);
  SetTotals(CurrentPatient, 12345, 10081749);
  Shown();
  const std::string diff = shell_test::CheckGolden("last_ten_debit", Golden());
  EXPECT_TRUE(diff.empty()) << diff;
  EXPECT_EQ(machine.Row(6), std::string(76, '-') + "    ");
  EXPECT_EQ(machine.Row(7).substr(0, 5), "12345");
  EXPECT_EQ(machine.Row(16).substr(0, 5), "12345");
  EXPECT_EQ(machine.Row(17), std::string(80, ' '));
  EXPECT_EQ(pc::TextAttr(), 0x1B);
}

// A credit balance whose total needs more than 10 characters, and a slot
// left empty between two used ones.
TEST_F(LastTenView, CreditBalanceWithALongTotalMatchesItsGolden) {
  auto& s = CurrentPatient.Transactions;
  s[0] = Slot(3000, kJan2, "C", "I", "INS-77", 1234567890);
  s[2] = Slot(3000, kJan2 - 10, "D", "X", "NONE", 4500);
  SetTotals(CurrentPatient, 1234567890, 4500);
  Shown();
  const std::string diff = shell_test::CheckGolden("last_ten_credit", Golden());
  EXPECT_TRUE(diff.empty()) << diff;
}

TEST_F(LastTenView, ZeroBalanceMatchesItsGolden) {
  auto& s = CurrentPatient.Transactions;
  s[0] = Slot(3000, kJan2, "C", "P", "1001", 5000);
  s[1] = Slot(3000, kJan2 - 31, "D", "H", "NONE", 5000);
  SetTotals(CurrentPatient, 5000, 5000);
  // A stored balance left over is not what the view shows: it compares the
  // totals.
  CurrentPatient.AccountTotals.Balance = SixByteReal::FromCents(1000);
  Shown();
  const std::string diff = shell_test::CheckGolden("last_ten_zero", Golden());
  EXPECT_TRUE(diff.empty()) << diff;
}

TEST_F(LastTenView, NoPostingsShowsTheHeadersAndAZeroBalance) {
  const PatientRecord before = CurrentPatient;
  Shown();
  EXPECT_EQ(machine.Row(3).substr(17, 40), "Last TEN (10) Patient Transactions Below");
  EXPECT_EQ(machine.Row(5).substr(0, 4), "Rec#");
  EXPECT_EQ(machine.Row(6), std::string(76, '-') + "    ");
  for (int row = 7; row <= 17; ++row) EXPECT_EQ(machine.Row(row), std::string(80, ' ')) << row;
  EXPECT_EQ(machine.Row(18).substr(0, 31), "     Total Credits =       0.00");
  EXPECT_EQ(machine.Row(19).substr(0, 31), "     Total Debits  =       0.00");
  EXPECT_EQ(machine.Row(21).substr(0, 32), "    ZERO BALANCE at current time");
  EXPECT_EQ(machine.Row(23).substr(0, 28), "Press Any Key to Continue...");
  EXPECT_EQ(RecordBytes(CurrentPatient), RecordBytes(before));
}

TEST_F(LastTenView, RowsOfUnusualSlots) {
  struct Case {
    AccountTransaction slot;
    const char* row;
  };
  const Case cases[] = {
      {Slot(123456, kJan2, "D", "H", "NONE", 6500),
       "12345 01/02/96  Debit Entered                Provider 3        NONE  65.00"},
      {Slot(7, kNoDay, "C", "\r", "", 5),
       "    7   /  /    Credit Entered               Provider 3               0.05"},
      {Slot(-42, 0, "Q", "i", "\x1b[2J", 1234567),
       "  -42 01/01/00                  Provider 3        \x1b[2J 12345.67"},
  };
  for (const Case& c : cases) EXPECT_EQ(TransactionRow(c.slot), c.row);
  // Record bytes stay glyphs on the screen: the ESC of a check number is a
  // cell, not a control sequence.
  CurrentPatient.Transactions[0] = cases[2].slot;
  Shown();
  EXPECT_EQ(pc::TheScreen().Get(7, 51).ch, 0x1B);
}

// The serial runs through the patient module: each patient's view comes
// with the run's question on the message line and no key wait of its own.
class LastTenSerialRun : public StoreScenario {
 protected:
  void SetUp() override {
    StoreScenario::SetUp();
    AccountsAndForms.ShowLastTenTransactions = ShowLastTenTransactions;
    PatientRecord adams = Patient("Adams", "Al");
    adams.PatientNumber = 3000;
    adams.Transactions[0] = Slot(3000, kJan2, "D", "H", "NONE", 6500);
    SetTotals(adams, 0, 6500);
    PatientRecord brown = Patient("Brown", "Bo", "3 ", "i");
    brown.PatientNumber = 3001;
    PatientRecord clark = Patient("Clark", "Cy", "5 ", "a");
    clark.PatientNumber = 3002;
    clark.Transactions[0] = Slot(3002, kJan2, "C", "I", "A1", 2500);
    SetTotals(clark, 2500, 0);
    MakePatients({adams, brown, clark});
  }
};

TEST_F(LastTenSerialRun, ActiveOrAllPatientsEachWithTheQuestion) {
  struct Case {
    int16_t action;
    std::vector<std::string> shown;  // row 1 at each question
  };
  const Case cases[] = {
      {24, {"Patient: Al Adams", "Patient: Cy Clark"}},
      {25, {"Patient: Al Adams", "Patient: Bo Brown", "Patient: Cy Clark"}},
  };
  const auto before = StoredPatients();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    AccountViewRun = true;
    MenuAction = c.action;
    const size_t dumps = machine_.Dumps().size();
    Key(pc::key::kEnter);
    for (size_t i = 0; i < c.shown.size(); ++i) {
      machine_.PushDump();
      Answer('y');
    }
    Key(pc::key::kEsc);
    PatientDatabase();
    EXPECT_EQ(machine_.PendingSteps(), 0u);
    ASSERT_EQ(machine_.Dumps().size(), dumps + c.shown.size());
    for (size_t i = 0; i < c.shown.size(); ++i) {
      const std::string& d = machine_.Dumps()[dumps + i];
      EXPECT_TRUE(d.starts_with(c.shown[i] + " ")) << d;
      EXPECT_NE(d.find("Continue Serial Editing of Records? (Y/N)"), std::string::npos) << d;
      EXPECT_EQ(d.find("Press Any Key"), std::string::npos) << d;
    }
    EXPECT_EQ(MenuAction, c.action);
  }
  // Clark's credit balance, seen on the last screen of the run.
  EXPECT_NE(machine_.Dumps().back().find("CREDIT BALANCE:       25.00"), std::string::npos);
  const auto after = StoredPatients();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i)
    EXPECT_EQ(RecordBytes(after[i]), RecordBytes(before[i]));
}

// A single patient from the list (MenuAction 95) waits for its key.
TEST_F(LastTenSerialRun, TheHighlightedPatientWaitsForAKey) {
  AccountViewRun = false;
  MenuAction = 95;
  Key(pc::key::kEnter);
  machine_.PushDump();
  Key(pc::key::kSpace);
  Key(pc::key::kEsc);
  PatientDatabase();
  EXPECT_EQ(machine_.PendingSteps(), 0u);
  ASSERT_EQ(machine_.Dumps().size(), 1u);
  const std::string& d = machine_.Dumps()[0];
  EXPECT_TRUE(d.starts_with("Patient: Al Adams ")) << d;
  EXPECT_NE(d.find("Press Any Key to Continue..."), std::string::npos) << d;
  EXPECT_NE(d.find("DEBIT BALANCE:        65.00"), std::string::npos) << d;
}

}  // namespace
}  // namespace patients
