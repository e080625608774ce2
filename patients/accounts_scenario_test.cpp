// Account postings through the real screens on the headless machine: the
// treatment pages' charges and the accounting entry screen inside
// UpdatePatient, with the stored record and ARCHIVE.DAT read back as raw
// bytes by a decoder of the file layout written here.
#include <sys/wait.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "patients/account_bytes_decoder.h"
#include "patients/account_form_entries.h"
#include "patients/account_posting.h"
#include "patients/archive_intent.h"
#include "patients/patient_database.h"
#include "patients/patient_file.h"
#include "patients/patient_list_position.h"
#include "patients/practice_state.h"
#include "patients/sign_on.h"
#include "patients/store_fixture.h"
#include "patients/text_helpers.h"
#include "patients/update_patient.h"
#include "platform/pc/dos_fault.h"
#include "platform/pc/screen.h"

namespace patients {
namespace {

namespace key = pc::key;

constexpr int32_t kNumber = 3000;
constexpr size_t kRecordLength = 2247;

// --- the decoder -----------------------------------------------------------

using bytes_decoder::Counted;
using bytes_decoder::Le32;
using bytes_decoder::RealCents;

// One transaction as "patient day type paid-by prov check cents", the day
// counted from `today` ("T-14").
std::string TxText(const uint8_t* p, DayNumber today) {
  std::ostringstream s;
  const int32_t day = Le32(p + 4);
  s << Le32(p) << " T" << (day >= today ? "+" : "-") << std::abs(day - today) << " "
    << Counted(p + 8, 1) << " [" << Counted(p + 10, 1) << "] [" << Counted(p + 12, 2) << "] "
    << Counted(p + 15, 10) << " " << RealCents(p + 26);
  return s.str();
}

std::vector<uint8_t> FileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> ArchiveTexts(DayNumber today) {
  const std::vector<uint8_t> bytes = FileBytes("ARCHIVE.DAT");
  EXPECT_EQ(bytes.size() % 32, 0u);
  std::vector<std::string> texts;
  for (size_t at = 0; at + 32 <= bytes.size(); at += 32) texts.push_back(TxText(&bytes[at], today));
  return texts;
}

// Record `ref` of PATIENTS.DAT as stored (record n at n x 2247).
std::vector<uint8_t> StoredRecordBytes(int ref = 1) {
  const std::vector<uint8_t> file = FileBytes("PATIENTS.DAT");
  if (file.size() < (ref + 1) * kRecordLength) return {};
  return {file.begin() + ref * kRecordLength, file.begin() + (ref + 1) * kRecordLength};
}

std::vector<std::string> SlotTexts(const std::vector<uint8_t>& record, DayNumber today) {
  std::vector<std::string> texts;
  for (int k = 0; k < 10; ++k) {
    const uint8_t* slot = &record[977 + 32 * k];
    if (Le32(slot) != 0) texts.push_back(TxText(slot, today));
  }
  return texts;
}

// Credits, debits, cancelled credits, removed debits, balance, the four dues.
std::vector<int64_t> Totals(const std::vector<uint8_t>& record) {
  std::vector<int64_t> totals;
  for (int i = 0; i < 9; ++i) totals.push_back(RealCents(&record[1297 + 6 * i]));
  return totals;
}

// --- the fixture -----------------------------------------------------------

AccountTransaction Debit(DayNumber day, Cents amount) {
  AccountTransaction t;
  t.PatientNumber = kNumber;
  t.DayNumber = day;
  t.TransactionType.Assign("D");
  t.PaidBy.Assign("H");
  t.ProvNum.Assign("3 ");
  t.CheckNumber.Assign("NONE");
  t.Amount = SixByteReal::FromCents(amount);
  return t;
}

class Accounts : public StoreScenario {
 protected:
  void SetUp() override {
    StoreScenario::SetUp();
    machine_.SetStartTime(pc::MakeDateTime(1996, 6, 15, 9));
    today_ = DayNumberOf(1996, 6, 15);
    SetTodayStrings();
    EnsureArchiveFile();
    AccountsAndForms.UpdatePatient = UpdatePatient;
  }

  // Ann Smith, number 3000: nine debits of 10.00 in slots 0..8, 40 + 30 k
  // days old, and two charged treatment lines; junk behind some lengths.
  PatientRecord Smith() {
    PatientRecord r = Patient("Smith", "Ann");
    r.PatientNumber = kNumber;
    for (int k = 0; k < 9; ++k) r.Transactions[k] = Debit(today_ - 40 - 30 * k, 1000);
    r.AccountTotals.Debits = SixByteReal::FromCents(9000);
    r.AccountTotals.Balance = SixByteReal::FromCents(9000);
    r.FirstName.bytes[10] = 'Z';
    r.BillingMessage1.bytes[30] = 0xFF;
    r.Treatments[0].TreatmentDate.Assign("06/01/96");
    r.Treatments[0].Charges = SixByteReal::FromCents(6500);
    r.Treatments[1].TreatmentDate.Assign("06/08/96");
    r.Treatments[1].Charges = SixByteReal::FromCents(4000);
    return r;
  }

  std::string Old(int k) const {
    return "3000 T-" + std::to_string(40 + 30 * k) + " D [H] [3 ] NONE 1000";
  }

  // The screen (CP437 rows) as it stood at the last "Store Changed data?".
  void KeepScreenAtStore() {
    machine_.on_wait = [this] {
      if (!pc::TheScreen().RowText(25).starts_with("Store Changed data?")) return;
      for (int row = 1; row <= 25; ++row) at_store_[row] = pc::TheScreen().RowText(row);
    };
  }
  std::string at_store_[26];

  // PATIENTS open on its first record as the list would leave it, and the
  // keys of an accounting visit that posts debits of 1.00 and 2.00 and quits;
  // UpdatePatient then runs it.
  bool StartAccountsVisit() {
    keyfile::InitKeyedFiles(false);
    keyfile::ReserveBufferPages(5000);
    if (!PatientFile.Open()) return false;
    PatientRecordBytes bytes{};
    keyfile::ReadRecord(PatientFile.Block(), 1, bytes);
    ReadPatientRecord(bytes, CurrentPatient);
    PatientListRef = 1;
    MenuAction = 10;
    Keys("d1\r\rd2\r\rq");
    return true;
  }

  DayNumber today_ = 0;
};

TEST_F(Accounts, VisitOfChargesThenCreditCancelAndRemoval) {
  const PatientRecord smith = Smith();
  MakePatients({smith});

  // The treatment pages, both left with PgDn; the two charges posted.
  MenuAction = 5;
  Key(key::kEnter);
  Key(key::kPgDn);
  Key(key::kPgDn);
  Answer('y');  // Update Patient Financial Record?
  Answer('y');  // Store Changed data?
  Key(key::kEsc);
  PatientDatabase();
  EXPECT_TRUE(Showed("Store Changed data? (Y/N)")) << Bottoms();
  // The second charge pushed the oldest debit out.
  EXPECT_EQ(ArchiveTexts(today_), (std::vector<std::string>{Old(8)}));

  // The accounting screen: a credit by insurance, a cancelled credit, a
  // removed debit dated 06/10/96, and a debit given up with Esc.
  MenuAction = 10;
  Key(key::kEnter);
  Keys("c50\r1234\ri\r");
  Keys("x5\r\r");
  Keys("r10\r06/10/96\r");
  Keys("d");
  Key(key::kEsc);
  Keys("q");
  KeepScreenAtStore();
  Answer('y');  // Store Changed data?
  Key(key::kEsc);
  PatientDatabase();

  const std::vector<uint8_t> record = StoredRecordBytes();
  ASSERT_EQ(record.size(), kRecordLength);
  EXPECT_EQ(SlotTexts(record, today_), (std::vector<std::string>{
                                           "3000 T-5 X [ ] [3 ] RDEBIT 1000",
                                           "3000 T+0 R [ ] [3 ] NONE 500",
                                           "3000 T+0 C [I] [3 ] 1234 5000",
                                           "3000 T-7 D [H] [3 ] NONE 4000",
                                           "3000 T-14 D [H] [3 ] NONE 6500",
                                           Old(0),
                                           Old(1),
                                           Old(2),
                                           Old(3),
                                           Old(4),
                                       }));
  // 140.00 owed: 110.00 of it current, the rest from the oldest debits left.
  EXPECT_EQ(Totals(record),
            (std::vector<int64_t>{6000, 20000, 500, 1000, 14000, 1000, 1000, 1000, 0}));
  EXPECT_EQ(ArchiveTexts(today_), (std::vector<std::string>{Old(8), Old(7), Old(6), Old(5)}));
  EXPECT_EQ(record[1460], 'N');  // the visit flag, flipped from none to Y to N
  // Every byte outside the account, the visit flag and the treatment lines
  // (whose first field on each page the pages' editor visited) is as it was.
  const PatientRecordBytes before = PatientRecordToBytes(smith);
  for (size_t i = 0; i < 1767; ++i) {
    if ((i >= 977 && i < 1351) || i == 1460) continue;
    ASSERT_EQ(record[i], before[i]) << "byte " << i;
  }

  // The screen as Q left it: the balance and the dues after the last posting.
  EXPECT_EQ(at_store_[13].substr(22, 35), "Current Balance: 140.00  DEBIT BAL ");
  EXPECT_EQ(at_store_[9].substr(22, 21), "Due 30+ Days : 10.00 ");
  EXPECT_EQ(at_store_[12].substr(22, 21), "Due 120+ Days:  0.00 ");
  EXPECT_EQ(at_store_[6].substr(22, 26), "Enter Debit  :" + std::string(12, ' '));
  EXPECT_EQ(at_store_[4].substr(22, 22), "Last Posting :06/08/96");  // as the screen opened
}

// Ten used slots, 45 days old, for visits whose postings archive at once:
// slot 9 holds a zero amount and slot 8 a negative one.
PatientRecord FullAccount(DayNumber today) {
  PatientRecord r = Patient("Smith", "Ann");
  r.PatientNumber = kNumber;
  for (int k = 0; k < 10; ++k) r.Transactions[k] = Debit(today - 45, 100);
  r.Transactions[8].Amount = SixByteReal::FromCents(-500);
  r.Transactions[9].Amount = SixByteReal{};
  r.AccountTotals.Debits = SixByteReal::FromCents(300);
  r.AccountTotals.Balance = SixByteReal::FromCents(300);
  return r;
}

// The practice of FullAccount alone, made afresh.
void FreshFullAccount(const std::filesystem::path& dir, DayNumber today,
                      const std::function<void(const std::vector<PatientRecord>&)>& make) {
  for (const char* name : {"PATIENTS.DAT", "PATIENTS.IX", "ARCHIVE.DAT", "ARCHIVE.PND"})
    std::filesystem::remove(dir / name);
  EnsureArchiveFile();
  make({FullAccount(today)});
}

// After a store of the debits 1.00 and 2.00 on FullAccount: whether the
// record holds them; ARCHIVE.DAT must hold the two slots they pushed out
// exactly then.
bool StoredAndArchiveAgrees(DayNumber today, const std::string& context) {
  const std::vector<uint8_t> record = StoredRecordBytes();
  EXPECT_EQ(record.size(), kRecordLength) << context;
  if (record.size() != kRecordLength) return false;
  const bool stored = SlotTexts(record, today)[0] == "3000 T+0 D [X] [3 ] NONE 200";
  const std::vector<std::string> want =
      stored ? std::vector<std::string>{"3000 T-45 D [H] [3 ] NONE 0",
                                        "3000 T-45 D [H] [3 ] NONE -500"}
             : std::vector<std::string>{};
  EXPECT_EQ(ArchiveTexts(today), want) << context;
  return stored;
}

TEST_F(Accounts, OnlyAStoredVisitArchivesAndEveryUsedSlotGoes) {
  MakePatients({FullAccount(today_)});
  MenuAction = 10;
  // A debit, then the visit thrown away: the archive stays empty.
  Key(key::kEnter);
  Keys("d1\r\rq");
  Answer('n');  // Store Changed data?
  // Two debits stored: the zero and the negative slot are archived.
  Key(key::kEnter);
  Keys("d1\r\rd2\r\rq");
  Answer('y');
  Key(key::kEsc);
  PatientDatabase();
  const std::string zero = "3000 T-45 D [H] [3 ] NONE 0";
  const std::string negative = "3000 T-45 D [H] [3 ] NONE -500";
  EXPECT_EQ(ArchiveTexts(today_), (std::vector<std::string>{zero, negative}));
  EXPECT_EQ(Totals(StoredRecordBytes())[1], 600);
}

TEST_F(Accounts, AnArchiveThatCannotBeOpenedIsReportedAndTheVisitGoesOn) {
  // 100.00 owed, 40.00 of it explained by the one debit in the slots.
  PatientRecord r = Patient("Smith", "Ann");
  r.PatientNumber = kNumber;
  r.Transactions[0] = Debit(today_ - 45, 4000);
  r.AccountTotals.Debits = SixByteReal::FromCents(10000);
  r.AccountTotals.Balance = SixByteReal::FromCents(10000);
  MakePatients({r});
  std::filesystem::remove(dir_ / "ARCHIVE.DAT");
  std::string trouble[4];
  machine_.on_wait = [&] {
    if (pc::TheScreen().RowText(2).find("Error in opening") == std::string::npos) return;
    for (int row = 2; row <= 4; ++row) trouble[row - 1] = pc::TheScreen().RowText(row);
  };
  MenuAction = 10;
  Key(key::kEnter);
  Keys("d1\r\r");
  Key(key::kSpace);  // the key after the message
  Keys("q");
  Answer('y');
  Key(key::kEsc);
  PatientDatabase();
  EXPECT_EQ(TrimRight(trouble[1].substr(19, 41)), "Error in opening Archive.dat = 2");
  // The second line wraps in the window's 41 columns.
  EXPECT_EQ(trouble[2].substr(19, 41), "Error reported in Patients - Call for ass");
  EXPECT_EQ(TrimRight(trouble[3].substr(19, 41)), "istance");
  // Aged from the slots alone: 40.00 over 30 days, the rest unexplained.
  EXPECT_EQ(Totals(StoredRecordBytes()),
            (std::vector<int64_t>{0, 10100, 0, 0, 10100, 4000, 0, 0, 0}));
}

TEST_F(Accounts, TryAgainAtAnEmptyFirstDateReopensThePagesAndPostsNothingTwice) {
  PatientRecord r = Smith();
  r.Transactions = {};
  r.AccountTotals = {};
  r.Treatments[0].TreatmentDate.Assign("00/00/00");
  r.Treatments[0].Charges = SixByteReal{};
  MakePatients({r});
  MenuAction = 5;
  Key(key::kEnter);
  Key(key::kPgDn);
  Key(key::kPgDn);
  Answer('y');  // Update Patient Financial Record? The charge of line 2.
  Answer('n');  // 1st Treatment date must not be empty: try again
  Keys("06/01/96\r\r\r\r\r\r");
  Key(key::kF9);
  Keys("25\r");  // line 1 now charged too
  Key(key::kPgDn);
  Key(key::kPgDn);
  Answer('y');  // posts line 1; line 2 was posted before
  Answer('y');  // Store Changed data?
  Key(key::kEsc);
  PatientDatabase();
  EXPECT_TRUE(Showed("1st Treatment date must not be empty. Abort=(Y)  Try again=(N) (Y/N)"));
  const std::vector<uint8_t> record = StoredRecordBytes();
  ASSERT_EQ(record.size(), kRecordLength);
  EXPECT_EQ(SlotTexts(record, today_), (std::vector<std::string>{
                                           "3000 T-14 D [H] [3 ] NONE 2500",
                                           "3000 T-7 D [H] [3 ] NONE 4000",
                                       }));
  EXPECT_EQ(Totals(record)[1], 6500);
  EXPECT_EQ(Counted(&record[1767], 8), "06/01/96");
}

// A credit that pays the whole debit balance: "Zero Bal" over the whole
// label, the dues of the older balance cleared on screen and in the record.
TEST_F(Accounts, ACreditThatPaysTheBalanceShowsZeroBal) {
  PatientRecord r = Patient("Smith", "Ann");
  r.PatientNumber = kNumber;
  r.Transactions[0] = Debit(today_ - 45, 5000);
  r.AccountTotals.Debits = SixByteReal::FromCents(5000);
  r.AccountTotals.Balance = SixByteReal::FromCents(5000);
  r.AccountTotals.Due30 = SixByteReal::FromCents(5000);
  MakePatients({r});
  MenuAction = 10;
  Key(key::kEnter);
  Keys("c50\r\rp\rq");
  KeepScreenAtStore();
  Answer('y');
  Key(key::kEsc);
  PatientDatabase();
  EXPECT_EQ(at_store_[13].substr(22, 35), "Current Balance:  0.00   Zero Bal  ");
  EXPECT_EQ(at_store_[9].substr(22, 24), "Due 30+ Days :  0.00    ");
  const std::vector<uint8_t> record = StoredRecordBytes();
  ASSERT_EQ(record.size(), kRecordLength);
  EXPECT_EQ(Totals(record), (std::vector<int64_t>{5000, 5000, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(SlotTexts(record, today_)[0], "3000 T+0 C [P] [3 ]  5000");
}

// The update's ends without a write: pages left unchanged, and a record
// that another station changed while the question was open.
TEST_F(Accounts, AnUnchangedOrMeanwhileChangedRecordIsNotWritten) {
  PatientRecord r = Patient("Smith", "Ann");
  r.PatientNumber = kNumber;
  for (TreatmentLine& line : r.Treatments) line.TreatmentDate.Assign("00/00/00");
  r.Treatments[0].TreatmentDate.Assign("06/01/96");
  MakePatients({r});
  const std::vector<uint8_t> before = StoredRecordBytes();
  MenuAction = 5;
  Key(key::kEnter);
  Key(key::kPgDn);
  Key(key::kPgDn);
  Answer('n');  // Update Patient Financial Record?
  Key(key::kEsc);
  PatientDatabase();
  EXPECT_TRUE(Showed("Files not changed.")) << Bottoms();
  MenuAction = 10;
  Key(key::kEnter);
  Keys("d1\r\rq");
  machine_.on_wait = [] {
    if (pc::TheScreen().RowText(25).starts_with("Store Changed data?")) {
      CurrentPatient.AccountsVisitFlag = 'Q';  // as if read before another's store
    }
  };
  Answer('y');
  Key(key::kEsc);
  PatientDatabase();
  EXPECT_TRUE(Showed("The record has been changed in the meantime.")) << Bottoms();
  EXPECT_EQ(StoredRecordBytes(), before);
}

// The entry date: a date of fewer than 6 characters keeps the one before,
// within a visit of the screen; a shorter form is written out in full; a
// new visit starts from today again.
TEST_F(Accounts, AnEntryDateTooShortKeepsTheDateBefore) {
  PatientRecord r = Patient("Smith", "Ann");
  r.PatientNumber = kNumber;
  MakePatients({r});
  MenuAction = 10;
  Key(key::kEnter);
  Keys("d1\r06/10/96\rq");
  Answer('y');
  // The next visit starts from today.
  Key(key::kEnter);
  Keys("d2\r");
  Key(key::kF9);  // the field cleared
  Keys("\rd3\r06/10/96\rd4\r");
  Key(key::kF9);
  Keys("06/1\rd5\r");
  Key(key::kF9);
  Keys("6/1/96\rq");
  KeepScreenAtStore();
  Answer('y');
  Key(key::kEsc);
  PatientDatabase();
  EXPECT_EQ(SlotTexts(StoredRecordBytes(), today_), (std::vector<std::string>{
                                                        "3000 T-14 D [X] [3 ] NONE 500",
                                                        "3000 T-5 D [X] [3 ] NONE 400",
                                                        "3000 T-5 D [X] [3 ] NONE 300",
                                                        "3000 T+0 D [X] [3 ] NONE 200",
                                                        "3000 T-5 D [X] [3 ] NONE 100",
                                                    }));
  EXPECT_EQ(at_store_[14].substr(22, 21), "Entry Date = 06/01/96");
}

// A name that is taken, answered "try again" in treatment mode: the update
// goes back to the first-date test and the store question, not to the pages.
// (Neither screen edits the name; the test renames the working copy.)
TEST_F(Accounts, TryAgainAtATakenNameInTreatmentModeAsksTheStoreAgain) {
  PatientRecord jones = Patient("Jones", "Bob");
  jones.Treatments[0].TreatmentDate.Assign("06/01/96");
  MakePatients({jones, Patient("Smith", "Ann")});
  const std::string page_one = "<PgDn> exits this page  <End> Aborts Editor";
  machine_.on_wait = [&] {
    if (PatientEditCopy.LastName.View() != "Jones" ||
        !pc::TheScreen().RowText(25).starts_with(page_one)) {
      return;
    }
    PatientEditCopy.LastName.Assign("Smith");
    PatientEditCopy.FirstName.Assign("Ann");
  };
  MenuAction = 5;
  Key(key::kEnter);
  Key(key::kPgDn);
  Key(key::kPgDn);
  Answer('n');  // Update Patient Financial Record?
  Answer('y');  // Store Changed data?
  Answer('n');  // Patient Name ALREADY exists: try again
  Answer('n');  // Store Changed data?
  Key(key::kEsc);
  PatientDatabase();
  EXPECT_TRUE(Showed("Patient Name ALREADY exists! Press Y=ABORT <or> N=TRY AGAIN")) << Bottoms();
  const auto times = [&](std::string_view text) {
    return std::count_if(machine_.bottom.begin(), machine_.bottom.end(),
                         [&](const std::string& row) { return row.starts_with(text); });
  };
  EXPECT_EQ(times("Store Changed data?"), 2) << Bottoms();
  EXPECT_EQ(times(page_one), 1) << Bottoms();
  EXPECT_EQ(StoredPatients()[0].LastName.View(), "Jones");
}

// The accounting screen of a credit balance as it opens, texts and colours
// by window position, and its dues after a posting that keeps the balance
// on the credit side.
TEST_F(Accounts, TheScreenOfACreditBalanceAsItOpensAndAfterAPosting) {
  PatientRecord r = Patient("Smith", "Ann");
  r.PatientNumber = kNumber;
  r.AccountTotals.Credits = SixByteReal::FromCents(5000);
  r.AccountTotals.Debits = SixByteReal::FromCents(2000);
  r.AccountTotals.Balance = SixByteReal::FromCents(3000);
  MakePatients({r});
  std::vector<pc::Cell> opened[26];
  machine_.on_wait = [&] {
    if (!opened[2].empty() || pc::TheScreen().RowText(2).find("ACCOUNTING") == std::string::npos) {
      return;
    }
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) opened[row].push_back(pc::TheScreen().Get(row, col));
    }
  };
  MenuAction = 10;
  Key(key::kEnter);
  Keys("d1\r\rq");
  std::string stored[26];
  const auto previous = machine_.on_wait;
  machine_.on_wait = [&] {
    previous();
    if (!pc::TheScreen().RowText(25).starts_with("Store Changed data?")) return;
    for (int row = 1; row <= 25; ++row) stored[row] = pc::TheScreen().RowText(row);
  };
  Answer('n');
  Key(key::kEsc);
  PatientDatabase();
  ASSERT_FALSE(opened[2].empty());

  // Text and colour at window column and row (the window's 1,1 is the
  // screen's column 20, row 2).
  const auto text_at = [&](int column, int row, size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i)
      text += static_cast<char>(opened[row + 1][column + 18 + i].ch);
    return text;
  };
  const auto attr_at = [&](int column, int row) { return opened[row + 1][column + 18].attr; };
  struct Expected {
    int column, row;
    std::string text;
    uint8_t attr;
  };
  const Expected table[] = {
      {11, 1, "ACCOUNTING ENTRY SCREEN", 0x1E},
      {4, 2, "Patient: Ann Smith", 0x1E},
      {4, 3, "Last Posting :", 0x1F},
      {18, 3, "NONE YET", 0x1F},
      {4, 4, "Enter Credit :", 0x1F},
      {4, 5, "Enter Debit  :", 0x1F},
      {4, 6, "Cancel Credit:", 0x1F},
      {4, 7, "Remove Debit :", 0x1F},
      {4, 8, "Due 30+ Days :  0.00    ", 0x1A},
      {4, 9, "Due 60+ Days :  0.00     ", 0x1A},
      {4, 10, "Due 90+ Days :  0.00      ", 0x1A},
      {4, 11, "Due 120+ Days:  0.00     ", 0x1A},
      {4, 12, "Current Balance: 30.00   CREDIT BAL", 0x1A},
      {29, 12, "CREDIT BAL", 0x1A},
      {4, 13, "Entry Date = 06/15/96", 0x1A},
      {3, 14, "      <C>redit  <X>Cancel Credit", 0x1C},
      {1, 15, "<D>ebit  <R>emove Debit  <Esc> or <Q>uit", 0x1C},
      {4, 17, "Check #:", 0x1F},
      {4, 18, "Paid By:", 0x1F},
      {3, 20, "I=nsurance P=atient G=uardian O=ther", 0x1F},
  };
  for (const Expected& e : table) {
    EXPECT_EQ(text_at(e.column, e.row, e.text.size()), e.text) << e.column << "," << e.row;
    EXPECT_EQ(attr_at(e.column, e.row), e.attr) << e.column << "," << e.row;
  }
  // The single-line box in light cyan on blue around the window.
  EXPECT_EQ(opened[1][18], (pc::Cell{0xDA, 0x1B}));
  EXPECT_EQ(opened[23][60], (pc::Cell{0xD9, 0x1B}));
  EXPECT_EQ(opened[12][18], (pc::Cell{0xB3, 0x1B}));

  // After the debit the credit side still leads: "00.00" on each due row.
  for (int row = 8; row <= 11; ++row) EXPECT_EQ(stored[row + 1].substr(37, 6), "00.00 ") << row;
  EXPECT_EQ(stored[13].substr(22, 35), "Current Balance: 29.00   CREDIT BAL");
}

TEST_F(Accounts, EntryOfAmountCheckNumberAndPaidBy) {
  PatientRecord r = Patient("Smith", "Ann");
  r.PatientNumber = kNumber;
  MakePatients({r});
  MenuAction = 10;
  Key(key::kEnter);
  Keys("c\r");  // an empty amount gives up
  Keys("c");
  Key(key::kEsc);  // so does Esc
  Keys("cabc\r");  // no amount: a beep, and the field again
  Key(key::kEsc);
  // The check number stops at 10 characters; Up is no paid-by key.
  Keys("c12.5\rABCDEFGHIJKL\r");
  Key(key::kUp);
  Keys("p\rq");
  KeepScreenAtStore();
  Answer('y');
  Key(key::kEsc);
  PatientDatabase();
  EXPECT_EQ(machine_.Beeps().size(), 2u);
  EXPECT_EQ(SlotTexts(StoredRecordBytes(), today_),
            (std::vector<std::string>{"3000 T+0 C [P] [3 ] ABCDEFGHIL 1250"}));
  EXPECT_EQ(at_store_[18].substr(22, 20), "Check #: ABCDEFGHIL ");
  EXPECT_EQ(at_store_[19].substr(22, 11), "Paid By: P ");
  EXPECT_EQ(at_store_[14].substr(22, 21), "Entry Date = 06/15/96");
}

// The store with a DOS failure at each of its calls in turn, a full disk
// included: afterwards the stored record and ARCHIVE.DAT agree, whether
// the visit was stored or not.
TEST_F(Accounts, AFailureAnywhereInTheStoreLeavesRecordAndArchiveAgreeing) {
  const std::pair<pc::DosFault, uint64_t> first[] = {{pc::DosFault::kShortWrite, 1},
                                                     {pc::DosFault::kIoError, 1}};
  int stored_runs = 0, lost_runs = 0;
  for (const auto& [fault, from] : first) {
    for (uint64_t call = from;; ++call) {
      keyfile::CloseAllKeyedFiles();
      PatientFile.Block() = nullptr;
      keyfile::ReleaseBufferPages();
      FreshFullAccount(dir_, today_, [this](const auto& r) { MakePatients(r); });
      ASSERT_TRUE(StartAccountsVisit());
      bool armed = false;
      machine_.on_wait = [&, fault = fault, call = call] {
        if (machine_.PendingSteps() != 0) return;
        const std::string row = pc::TheScreen().RowText(25);
        // Each answer after a wait: a question drops the keys typed ahead.
        const auto answer = [&](const char* key) {
          machine_.PushWait(0);
          machine_.PushKeys(key);
        };
        if (row.starts_with("Store Changed data?") && !armed) {
          pc::ArmDosFault(call, fault);
          armed = true;
          answer("y");
        } else if (row.starts_with("Archive.dat could not be written")) {
          answer("n");
        } else if (row.find("Press any key") != std::string::npos) {
          answer(" ");
        }
      };
      UpdatePatient();
      const bool fired = pc::DosFaultFired();
      pc::ResetDosCallCount();
      machine_.on_wait = nullptr;

      const bool stored =
          StoredAndArchiveAgrees(today_, "fault " + std::to_string(static_cast<int>(fault)) +
                                             " at call " + std::to_string(call));
      (stored ? stored_runs : lost_runs)++;
      if (!fired) break;
    }
  }
  EXPECT_GT(stored_runs, 0);
  EXPECT_GT(lost_runs, 0);
}

TEST_F(Accounts, ATwoDigitYearOnThisCenturysClockAgesFromIt) {
  machine_.SetStartTime(pc::MakeDateTime(2026, 6, 15, 9));
  SetTodayStrings();
  today_ = DayNumberOf(2026, 6, 15);
  PatientRecord r = Patient("Smith", "Ann");
  r.PatientNumber = kNumber;
  MakePatients({r});
  MenuAction = 10;
  Key(key::kEnter);
  Keys("d80\r05/01/26\rd20\r\rq");  // 45 days old, and today
  Answer('y');
  Key(key::kEsc);
  PatientDatabase();
  const std::vector<uint8_t> record = StoredRecordBytes();
  ASSERT_EQ(record.size(), kRecordLength);
  EXPECT_EQ(SlotTexts(record, today_), (std::vector<std::string>{
                                           "3000 T+0 D [X] [3 ] NONE 2000",
                                           "3000 T-45 D [X] [3 ] NONE 8000",
                                       }));
  EXPECT_EQ(Totals(record), (std::vector<int64_t>{0, 10000, 0, 0, 10000, 8000, 0, 0, 0}));
}

// kill -9 at each DOS call of the store in turn, then what the next run
// does first (the rebuild an unclean file asks for, the intent settled):
// the stored record and ARCHIVE.DAT agree, and no intent is left.
TEST_F(Accounts, AKillAtAnyStepOfTheStoreIsSettledByTheNextRun) {
  int stored_runs = 0, lost_runs = 0;
  for (uint64_t call = 1;; ++call) {
    FreshFullAccount(dir_, today_, [this](const auto& r) { MakePatients(r); });
    int status = 0;
    EXPECT_EXIT(
        {
          if (!StartAccountsVisit()) std::_Exit(5);
          machine_.on_wait = [&] {
            if (machine_.PendingSteps() != 0) return;
            if (!pc::TheScreen().RowText(25).starts_with("Store Changed data?")) return;
            pc::ArmDosFault(call, pc::DosFault::kKill);
            machine_.PushWait(0);
            machine_.PushKeys("y");
          };
          UpdatePatient();
          std::_Exit(3);  // the store ended before call `call`
        },
        [&status](int s) {
          status = s;
          return true;
        },
        "");
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 3);
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    keyfile::InitKeyedFiles(false);
    keyfile::ReserveBufferPages(5000);
    keyfile::OpenKeyedFile(PatientFile.Block(), "PATIENTS");
    if (!keyfile::IsamSuccess) {
      ASSERT_TRUE(PatientFile.Rebuild()) << call;
      keyfile::OpenKeyedFile(PatientFile.Block(), "PATIENTS");
    }
    ASSERT_TRUE(keyfile::IsamSuccess) << keyfile::IsamError << " after call " << call;
    SettleArchiveIntent();
    keyfile::CloseKeyedFile(PatientFile.Block());
    keyfile::ReleaseBufferPages();

    const bool stored = StoredAndArchiveAgrees(today_, "killed at call " + std::to_string(call));
    (stored ? stored_runs : lost_runs)++;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "ARCHIVE.PND")) << call;
  }
  EXPECT_GT(stored_runs, 0);
  EXPECT_GT(lost_runs, 0);
}

}  // namespace
}  // namespace patients
