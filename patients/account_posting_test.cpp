// The postings on PatientEditCopy without a screen: totals in whole cents,
// the balance rule, the slots and the visit's pending archive records.
#include "patients/account_posting.h"

#include <gtest/gtest.h>

#include "patients/patient_record.h"
#include "patients/practice_state.h"
#include "platform/pc/dos_test_dir.h"

namespace patients {
namespace {

class PostingTest : public pc::DosTestDir {
 protected:
  void SetUp() override {
    DosTestDir::SetUp();
    ClearPatientRecord(PatientEditCopy);
    PatientEditCopy.PatientNumber = 3000;
    CurrentProvNum = "3 ";
    TodayDayNumber = DayNumberOf(1996, 6, 15);
    BeginAccountVisit();
  }
  static uint16_t Post(PostingKind kind, Cents amount) {
    return ApplyPosting({.kind = kind, .amount = amount, .day = TodayDayNumber});
  }
};

TEST_F(PostingTest, CentsThatBalanceGiveAZeroBalance) {
  // 0.10 + 0.20 is not 0.30 in binary fractions; in cents it is.
  Post(PostingKind::kDebit, 10);
  Post(PostingKind::kDebit, 20);
  EXPECT_EQ(PatientEditCopy.AccountTotals.Due30.ToCents(), 0);
  Post(PostingKind::kCredit, 30);
  const AccountTotals& t = PatientEditCopy.AccountTotals;
  EXPECT_EQ(t.Credits.bytes, t.Debits.bytes);
  EXPECT_TRUE(t.Balance.IsZero());
  EXPECT_EQ(t.Balance.bytes, SixByteReal{}.bytes);
}

TEST_F(PostingTest, EachKindItsTotalsAndSlot) {
  struct Case {
    PostingKind kind;
    const char* type;
    const char* paid_by;
    const char* check;
    // Credits, debits, cancelled credits, removed debits after 5.00.
    Cents credits, debits, cancelled, removed;
  };
  const Case cases[] = {
      {PostingKind::kCredit, "C", "I", "77", 500, 0, 0, 0},
      {PostingKind::kDebit, "D", "X", "NONE", 0, 500, 0, 0},
      {PostingKind::kCancelCredit, "R", " ", "NONE", 0, 500, 500, 0},
      {PostingKind::kRemoveDebit, "X", " ", "RDEBIT", 500, 0, 0, 500},
      {PostingKind::kTreatmentCharge, "D", "H", "NONE", 0, 500, 0, 0},
  };
  for (const Case& c : cases) {
    ClearPatientRecord(PatientEditCopy);
    PatientEditCopy.PatientNumber = 3000;
    ApplyPosting({.kind = c.kind,
                  .amount = 500,
                  .day = 5,
                  .paid_by = "I",
                  .check_number = "77"});
    const AccountTotals& t = PatientEditCopy.AccountTotals;
    EXPECT_EQ(t.Credits.ToCents(), c.credits) << c.type;
    EXPECT_EQ(t.Debits.ToCents(), c.debits) << c.type;
    EXPECT_EQ(t.CancelledCredits.ToCents(), c.cancelled) << c.type;
    EXPECT_EQ(t.RemovedDebits.ToCents(), c.removed) << c.type;
    EXPECT_EQ(t.Balance.ToCents(), 500) << c.type;
    const AccountTransaction& s = PatientEditCopy.Transactions[0];
    EXPECT_EQ(s.PatientNumber, 3000);
    EXPECT_EQ(s.DayNumber, 5);
    EXPECT_EQ(s.TransactionType.View(), c.type);
    EXPECT_EQ(s.PaidBy.View(), c.paid_by);
    EXPECT_EQ(s.ProvNum.View(), "3 ");
    EXPECT_EQ(s.CheckNumber.View(), c.check);
    EXPECT_EQ(s.Amount.ToCents(), 500);
  }
}

TEST_F(PostingTest, TotalsKeepTheirBytesUnlessTheirValueChanges) {
  // A stored total whose bytes no encoder here writes (a stray low bit).
  SixByteReal odd = SixByteReal::FromCents(500);
  odd.bytes[1] ^= 1;
  ASSERT_EQ(odd.ToCents(), 500);
  PatientEditCopy.AccountTotals.RemovedDebits = odd;
  PatientEditCopy.AccountTotals.CancelledCredits = odd;
  PatientEditCopy.AccountTotals.Debits = odd;
  Post(PostingKind::kCancelCredit, 0);  // adds nothing anywhere
  Post(PostingKind::kCredit, 100);
  EXPECT_EQ(PatientEditCopy.AccountTotals.RemovedDebits.bytes, odd.bytes);
  EXPECT_EQ(PatientEditCopy.AccountTotals.CancelledCredits.bytes, odd.bytes);
  EXPECT_EQ(PatientEditCopy.AccountTotals.Debits.bytes, odd.bytes);
  EXPECT_EQ(PatientEditCopy.AccountTotals.Credits.ToCents(), 100);
}

TEST_F(PostingTest, EveryUsedSlotLeavesAsAPendingArchiveRecord) {
  // Ten postings fill the slots; the eleventh is the first to archive.
  for (int i = 1; i <= 10; ++i) Post(PostingKind::kDebit, i * 100);
  EXPECT_TRUE(PendingArchive().empty());
  // Slot 9 (the first posting) after a zero and a negative amount.
  Post(PostingKind::kDebit, 0);
  Post(PostingKind::kCredit, -700);
  Post(PostingKind::kDebit, 100);
  ASSERT_EQ(PendingArchive().size(), 3u);
  EXPECT_EQ(PendingArchive()[0].Amount.ToCents(), 100);
  EXPECT_EQ(PendingArchive()[1].Amount.ToCents(), 200);
  EXPECT_EQ(PendingArchive()[2].Amount.ToCents(), 300);
  // The zero and the negative amount leave in their turn too.
  for (int i = 0; i < 9; ++i) Post(PostingKind::kDebit, 1);
  ASSERT_EQ(PendingArchive().size(), 12u);
  EXPECT_EQ(PendingArchive()[10].Amount.ToCents(), 0);
  EXPECT_EQ(PendingArchive()[11].Amount.ToCents(), -700);
  // Nothing reached the disk; a new visit forgets them.
  EXPECT_FALSE(std::filesystem::exists("ARCHIVE.DAT"));
  BeginAccountVisit();
  EXPECT_TRUE(PendingArchive().empty());
}

}  // namespace
}  // namespace patients
