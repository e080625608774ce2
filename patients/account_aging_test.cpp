// The aging rules against hand-computed tables, and the archive that the
// aging reads backwards.
#include "patients/account_aging.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "patients/layout.h"
#include "patients/transaction_archive.h"
#include "platform/pc/dos_fault.h"
#include "platform/pc/dos_test_dir.h"

namespace patients {
namespace {

constexpr int32_t kPatient = 3001;

AccountTransaction Tx(int32_t patient, DayNumber day, const char* type, Cents amount) {
  AccountTransaction t;
  t.PatientNumber = patient;
  t.DayNumber = day;
  t.TransactionType.Assign(type);
  t.Amount = SixByteReal::FromCents(amount);
  return t;
}

// A record with `slots` (newest first) and the totals given.
PatientRecord Account(std::vector<AccountTransaction> slots, Cents credits, Cents debits) {
  PatientRecord r;
  r.PatientNumber = kPatient;
  for (size_t i = 0; i < slots.size(); ++i) r.Transactions[i] = slots[i];
  r.AccountTotals.Credits = SixByteReal::FromCents(credits);
  r.AccountTotals.Debits = SixByteReal::FromCents(debits);
  return r;
}

// ARCHIVE.DAT holding `records` (oldest first), written byte by byte here.
void WriteArchive(const std::vector<AccountTransaction>& records, std::string_view tail = {}) {
  std::ofstream out(std::string(kArchiveFileName), std::ios::binary | std::ios::trunc);
  for (const AccountTransaction& t : records) {
    const auto bytes = RecordBytes(t);
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
}

class AgingTest : public pc::DosTestDir {};

TEST_F(AgingTest, OneChargeOnEachSideOfEachBucketBoundary) {
  struct Case {
    int age;
    AccountDues dues;
  };
  const Case cases[] = {
      {0, {}},
      {30, {}},
      {31, {10000, 0, 0, 0}},
      {60, {10000, 0, 0, 0}},
      {61, {0, 10000, 0, 0}},
      {90, {0, 10000, 0, 0}},
      {91, {0, 0, 10000, 0}},
      {120, {0, 0, 10000, 0}},
      {121, {0, 0, 0, 10000}},
      {5000, {0, 0, 0, 10000}},
      {-1, {}},  // dated tomorrow: in no bucket
  };
  // A clock of the 1990s and one of this century, where a 16-bit age would
  // have wrapped.
  for (const DayNumber today : {DayNumberOf(1995, 3, 1), DayNumberOf(2026, 12, 26)}) {
    for (const char* type : {"D", "R"}) {
      for (const Case& c : cases) {
        const PatientRecord r = Account({Tx(kPatient, today - c.age, type, 10000)}, 0, 10000);
        EXPECT_EQ(AgeAsOf(r, today), c.dues) << "today " << today << " type " << type
                                             << " age " << c.age;
      }
    }
  }
  // No date at all is always over 120 days, also where today + 1 no longer
  // fits 16 bits.
  for (const DayNumber today :
       {DayNumberOf(1995, 3, 1), DayNumberOf(2026, 12, 26), DayNumberOf(2055, 1, 1)}) {
    EXPECT_EQ(AgeAsOf(Account({Tx(kPatient, kNoDay, "D", 10000)}, 0, 10000), today),
              (AccountDues{0, 0, 0, 10000}))
        << today;
  }
}

TEST_F(AgingTest, BalanceGoesToTheNewestDebitsFirst) {
  const DayNumber today = DayNumberOf(1996, 6, 15);
  struct Case {
    const char* what;
    PatientRecord record;
    AccountDues dues;
  };
  const Case cases[] = {
      {"60 at 10 days and 40 at 100 days",
       Account({Tx(kPatient, today - 10, "D", 6000), Tx(kPatient, today - 100, "D", 4000)}, 0,
               10000),
       {0, 0, 4000, 0}},
      {"a credit of 70 leaves 30 of the older debit",
       Account({Tx(kPatient, today - 1, "C", 7000), Tx(kPatient, today - 10, "D", 5000),
                Tx(kPatient, today - 100, "D", 10000)},
               7000, 15000),
       {0, 0, 3000, 0}},
      {"credits and removed debits do not age",
       Account({Tx(kPatient, today - 200, "C", 1000), Tx(kPatient, today - 200, "X", 1000),
                Tx(kPatient, today - 45, "D", 3000)},
               2000, 3000),
       {1000, 0, 0, 0}},
      {"a credit balance has no dues",
       Account({Tx(kPatient, today - 200, "D", 3000)}, 5000, 3000),
       {}},
      {"a zero balance has no dues",
       Account({Tx(kPatient, today - 200, "D", 3000), Tx(kPatient, today, "C", 3000)}, 3000, 3000),
       {}},
      {"a future debit explains nothing",
       Account({Tx(kPatient, today + 5, "D", 3000)}, 0, 3000),
       {}},
  };
  for (const Case& c : cases) EXPECT_EQ(AgeAsOf(c.record, today), c.dues) << c.what;
}

TEST_F(AgingTest, ArchiveFillsWhatTheSlotsDoNotExplain) {
  const DayNumber today = DayNumberOf(2026, 6, 15);
  // Oldest first. Read backwards: the "R" of 30.00 (70 days), the "X", the
  // "C" and the other patient's debit are passed over, then the "D" of 30.00
  // (200 days) completes the balance of 100.00 and the scan stops before the
  // oldest record.
  WriteArchive({Tx(kPatient, today - 400, "D", 99900), Tx(kPatient, today - 200, "D", 3000),
                Tx(3002, today - 10, "D", 50000), Tx(kPatient, today - 50, "C", 2000),
                Tx(kPatient, today - 5, "X", 1000), Tx(kPatient, today - 70, "R", 3000)});
  const PatientRecord r = Account({Tx(kPatient, today - 45, "D", 4000)}, 0, 10000);
  EXPECT_EQ(AgeAsOf(r, today), (AccountDues{4000, 3000, 0, 3000}));

  // The visit's pending records are newer than the file and come first.
  const AccountTransaction pending[] = {Tx(kPatient, today, "D", 1000)};
  const AgingOutcome with_pending = AgeRecord(r, today, pending);
  EXPECT_EQ(with_pending.archive_error, 0);
  EXPECT_EQ(with_pending.dues, (AccountDues{4000, 3000, 0, 2000}));

  // Slots that explain the balance leave the archive unread.
  pc::ResetDosCallCount();
  AgeAsOf(Account({Tx(kPatient, today - 45, "D", 4000)}, 0, 4000), today);
  EXPECT_EQ(pc::DosCallCount(), 0u);
}

TEST_F(AgingTest, AnAccountWithoutDebitsInItsSlotsAgesFromTheArchiveAlone) {
  const DayNumber today = DayNumberOf(1996, 6, 15);
  WriteArchive({Tx(kPatient, today - 100, "D", 2500)});
  const PatientRecord r = Account({Tx(kPatient, today, "C", 500)}, 500, 3000);
  EXPECT_EQ(AgeAsOf(r, today), (AccountDues{0, 0, 2500, 0}));
}

TEST_F(AgingTest, ArchiveThatCannotBeReadAgesFromTheSlots) {
  const DayNumber today = DayNumberOf(1996, 6, 15);
  const PatientRecord r = Account({Tx(kPatient, today - 45, "D", 4000)}, 0, 10000);
  const AgingOutcome missing = AgeRecord(r, today, {});
  EXPECT_EQ(missing.archive_error, pc::kDosFileNotFound);
  EXPECT_EQ(missing.dues, (AccountDues{4000, 0, 0, 0}));

  // A read that fails half-way counts nothing of what it read.
  WriteArchive(std::vector<AccountTransaction>(3000, Tx(kPatient, today - 200, "D", 1)));
  pc::ArmDosFault(4, pc::DosFault::kIoError);  // open, size, first block, second block
  const AgingOutcome failed = AgeRecord(r, today, {});
  EXPECT_TRUE(pc::DosFaultFired());
  EXPECT_EQ(failed.archive_error, pc::kDosGeneralFailure);
  EXPECT_EQ(failed.dues, (AccountDues{4000, 0, 0, 0}));
}

TEST_F(AgingTest, ArchiveIsReadBackwardsInLargeBlocks) {
  const DayNumber today = DayNumberOf(1996, 6, 15);
  // 5000 records of 0.01 and a torn tail: all of them are needed, and the
  // tail is no record.
  std::vector<AccountTransaction> records(5000, Tx(kPatient, today - 100, "D", 1));
  WriteArchive(records, "torn!");
  const PatientRecord r = Account({}, 0, 5000);
  pc::ResetDosCallCount();
  EXPECT_EQ(AgeAsOf(r, today), (AccountDues{0, 0, 5000, 0}));
  // Open, size, three blocks of at most 2048 records, close.
  EXPECT_EQ(pc::DosCallCount(), 6u);
}

TEST_F(AgingTest, AppendGoesAfterTheLastWholeRecordAndFailuresLeaveNothing) {
  WriteArchive({Tx(kPatient, 1, "D", 100)}, "torn");
  const AccountTransaction two[] = {Tx(kPatient, 2, "D", 200), Tx(kPatient, 3, "R", 300)};
  uint32_t former = 0;
  ASSERT_EQ(AppendArchiveRecords(two, former), 0);
  EXPECT_EQ(former, 32u);
  EXPECT_EQ(std::filesystem::file_size(std::string(kArchiveFileName)), 96u);
  std::vector<int32_t> days;
  ScanArchiveBackwards([&](const AccountTransaction& t) {
    days.push_back(t.DayNumber);
    return true;
  });
  EXPECT_EQ(days, (std::vector<int32_t>{3, 2, 1}));

  // A full disk at the write, or a failing commit: the file as it was.
  const std::pair<uint64_t, pc::DosFault> faults[] = {  // calls: open, size, write, commit
      {3, pc::DosFault::kShortWrite},
      {3, pc::DosFault::kIoError},
      {4, pc::DosFault::kIoError}};
  for (const auto& [call, fault] : faults) {
    pc::ArmDosFault(call, fault);
    EXPECT_NE(AppendArchiveRecords(two, former), 0) << call;
    EXPECT_TRUE(pc::DosFaultFired());
    EXPECT_EQ(former, 96u);
    EXPECT_EQ(std::filesystem::file_size(std::string(kArchiveFileName)), 96u) << call;
  }
  pc::ResetDosCallCount();
  ASSERT_EQ(CutArchiveBack(32), 0);
  EXPECT_EQ(std::filesystem::file_size(std::string(kArchiveFileName)), 32u);
}

}  // namespace
}  // namespace patients
