// The random-money check of the accounts: random visits of random postings
// on a few patients, held against a model of the accounts in integer cents
// written here from the rules, with ARCHIVE.DAT and the record's account
// decoded from their bytes here too.
//
// The model keeps each patient's whole history of stored transactions; the
// slots are its ten newest, the archive must hold the rest (all patients
// mixed, in the order they left slot 9), and the aging attributes the debit
// balance to the history's debit-like transactions newest first: all ten
// slots, then older ones for as long as the balance is not explained.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "patients/account_aging.h"
#include "patients/account_bytes_decoder.h"
#include "patients/account_posting.h"
#include "patients/day_number.h"
#include "patients/layout.h"
#include "patients/patient_record.h"
#include "patients/practice_state.h"
#include "patients/transaction_archive.h"
#include "platform/pc/dos_test_dir.h"

namespace patients::model {

// --- the bytes, decoded by the layout of the format -------------------------

using bytes_decoder::Counted;
using bytes_decoder::Le32;
using bytes_decoder::RealCents;

// Dues as 30+, 60+, 90+ and 120+, in a form the test's messages print.
using Dues = std::array<Cents, 4>;
inline Dues DuesOf(const AccountDues& d) {
  return {d.due30, d.due60, d.due90, d.due120};
}

struct Tx {
  int32_t patient = 0;
  DayNumber day = 0;
  std::string type, paid_by, prov, check;
  Cents amount = 0;
  friend bool operator==(const Tx&, const Tx&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Tx& t) {
  return out << "{" << t.patient << " day " << t.day << " " << t.type << " paid '" << t.paid_by
             << "' prov '" << t.prov << "' check '" << t.check << "' " << t.amount << "}";
}

inline Tx DecodeTransaction(const uint8_t* p) {
  return {Le32(p),
          Le32(p + 4),
          Counted(p + 8, 1),
          Counted(p + 10, 1),
          Counted(p + 12, 2),
          Counted(p + 15, 10),
          RealCents(p + 26)};
}

inline std::vector<uint8_t> ArchiveBytes() {
  std::ifstream in(std::string(kArchiveFileName), std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// The account of a record's bytes: slots at 977 + 32 k, totals from 1297.
struct RecordAccount {
  std::vector<Tx> slots;  // the used ones, newest first
  Cents credits, debits, cancelled, removed, balance, due30, due60, due90, due120;
};

inline RecordAccount DecodeAccount(const PatientRecord& record) {
  const auto bytes = RecordBytes(record);
  RecordAccount a{};
  for (int k = 0; k < 10; ++k) {
    const Tx t = DecodeTransaction(&bytes[977 + 32 * k]);
    if (t.patient != 0 || t.amount != 0) a.slots.push_back(t);
  }
  Cents* totals[] = {&a.credits, &a.debits, &a.cancelled, &a.removed, &a.balance,
                     &a.due30,   &a.due60,  &a.due90,     &a.due120};
  for (int i = 0; i < 9; ++i) *totals[i] = RealCents(&bytes[1297 + 6 * i]);
  return a;
}

// --- the model --------------------------------------------------------------

struct Account {
  Cents credits = 0, debits = 0, cancelled = 0, removed = 0;
  std::vector<Tx> history;  // every stored transaction, oldest first
};

// The dues of `a` as of `today`.
inline AccountDues AgeModel(const Account& a, DayNumber today) {
  const Cents balance = a.debits - a.credits;
  if (balance <= 0) return {};
  Cents buckets[5] = {};
  Cents explained = 0;
  for (size_t n = 0; n < a.history.size(); ++n) {
    const Tx& t = a.history[a.history.size() - 1 - n];
    if (n >= 10 && explained >= balance) break;
    if (t.type != "D" && t.type != "R") continue;
    const int64_t age = int64_t{today} - t.day;
    if (age < 0) continue;
    buckets[age <= 30 ? 0 : age <= 60 ? 1 : age <= 90 ? 2 : age <= 120 ? 3 : 4] += t.amount;
    explained += t.amount;
  }
  // Newest first; once a bucket takes the rest, the older ones are 0 (also
  // one that a negative amount made negative).
  Cents left = balance;
  bool spent = false;
  for (Cents& b : buckets) {
    if (spent) {
      b = 0;
    } else if (b >= left) {
      b = left;
      spent = true;
    } else {
      left -= b;
    }
  }
  return {buckets[1], buckets[2], buckets[3], buckets[4]};
}

inline void ExpectRecordMatches(const PatientRecord& record, const Account& a, DayNumber today,
                                const std::string& where) {
  SCOPED_TRACE(where);
  const RecordAccount r = DecodeAccount(record);
  EXPECT_EQ(r.credits, a.credits);
  EXPECT_EQ(r.debits, a.debits);
  EXPECT_EQ(r.cancelled, a.cancelled);
  EXPECT_EQ(r.removed, a.removed);
  EXPECT_EQ(r.balance, a.debits > a.credits ? a.debits - a.credits : a.credits - a.debits);
  EXPECT_EQ((Dues{r.due30, r.due60, r.due90, r.due120}), DuesOf(AgeModel(a, today)));
  std::vector<Tx> newest(a.history.rbegin(),
                         a.history.rbegin() + std::min<size_t>(10, a.history.size()));
  EXPECT_EQ(r.slots, newest);
}

// Runs `visits` random visits from `seed`; each ends stored or thrown away.
// Checks after every posting (the working copy), after every visit (the
// archive's bytes) and as the clock moves on (the stored records' aging).
inline void RunRandomVisits(uint32_t seed, int visits) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  std::ofstream(std::string(kArchiveFileName), std::ios::binary);
  CurrentProvNum = "3 ";

  const int32_t numbers[] = {3000, 3001, 3002, 123456};
  std::map<int32_t, PatientRecord> stored;
  std::map<int32_t, Account> accounts;
  for (int32_t n : numbers) {
    ClearPatientRecord(stored[n]);
    stored[n].PatientNumber = n;
    accounts[n] = {};
  }
  std::vector<Tx> archive;
  std::vector<uint8_t> checked_bytes;  // the archive as last checked
  // A clock that starts in the 1980s, the 1990s, the 2020s or the 2060s
  // (where a 16-bit age of an undated transaction would go negative) and
  // moves forward by up to 20 days a visit.
  static const int kEras[] = {1980, 1995, 2024, 2060};
  DayNumber today = DayNumberOf(kEras[seed % 4] + pick(5), 1 + pick(12), 1 + pick(28));

  const auto amount = [&]() -> Cents {
    const int r = pick(100);
    if (r < 5) return 0;
    if (r < 10) return -1 - pick(5000);
    if (r < 15) return 1 + pick(10'000'000);
    return 1 + pick(30000);
  };
  static const char* kPaidBy[] = {"I", "P", "G", "O", "\r", "z"};

  for (int v = 0; v < visits; ++v) {
    const std::string where = "visit " + std::to_string(v);
    today += pick(21);
    TodayDayNumber = today;
    const int32_t number = numbers[pick(4)];
    PatientEditCopy = stored[number];
    Account visit = accounts[number];
    BeginAccountVisit();
    const int postings = 1 + pick(6);
    for (int i = 0; i < postings; ++i) {
      Posting p;
      p.kind = static_cast<PostingKind>(pick(5));
      p.amount = amount();
      const int d = pick(100);
      p.day = d < 5 ? kNoDay : d < 8 ? today + 1 + pick(10) : today - pick(400);
      Tx t{number, p.day, "", "", "3 ", "", p.amount};
      switch (p.kind) {
        case PostingKind::kCredit:
          p.paid_by = kPaidBy[pick(6)];
          p.check_number = std::to_string(rng()) + std::to_string(rng());  // cut to 10
          t.type = "C", t.paid_by = p.paid_by, t.check = p.check_number.substr(0, 10);
          visit.credits += p.amount;
          break;
        case PostingKind::kDebit:
          t.type = "D", t.paid_by = "X", t.check = "NONE";
          visit.debits += p.amount;
          break;
        case PostingKind::kCancelCredit:
          t.type = "R", t.paid_by = " ", t.check = "NONE";
          visit.debits += p.amount, visit.cancelled += p.amount;
          break;
        case PostingKind::kRemoveDebit:
          t.type = "X", t.paid_by = " ", t.check = "RDEBIT";
          visit.credits += p.amount, visit.removed += p.amount;
          break;
        case PostingKind::kTreatmentCharge:
          t.type = "D", t.paid_by = "H", t.check = "NONE";
          visit.debits += p.amount;
          break;
      }
      visit.history.push_back(t);
      ASSERT_EQ(ApplyPosting(p), 0) << where;
      // The working copy ages with the visit's pending records as the newest
      // archived ones.
      ExpectRecordMatches(PatientEditCopy, visit, today, where + " posting " + std::to_string(i));
      if (::testing::Test::HasFailure()) return;
    }
    if (pick(10) < 3) continue;  // thrown away: nothing of the visit stays

    const size_t before = accounts[number].history.size();
    uint32_t former_size = 0;
    ASSERT_EQ(AppendPendingArchive(former_size), 0) << where;
    ASSERT_EQ(former_size, archive.size() * 32) << where;
    for (size_t i = before < 10 ? 0 : before - 10; i + 10 < visit.history.size(); ++i)
      archive.push_back(visit.history[i]);
    stored[number] = PatientEditCopy;
    accounts[number] = visit;

    // The archive's bytes: what was checked before stays as it was, and the
    // records after it are the ones that left the slots.
    const std::vector<uint8_t> bytes = ArchiveBytes();
    ASSERT_EQ(bytes.size(), archive.size() * 32) << where;
    ASSERT_TRUE(std::equal(checked_bytes.begin(), checked_bytes.end(), bytes.begin())) << where;
    for (size_t i = checked_bytes.size() / 32; i < archive.size(); ++i)
      ASSERT_EQ(DecodeTransaction(&bytes[32 * i]), archive[i]) << where << " record " << i;
    checked_bytes = bytes;

    // The stored accounts (this one and one other) aged as the clock moves
    // on, without storing anything.
    for (int32_t n : {number, numbers[pick(4)]}) {
      for (DayNumber later : {today + pick(31), today + 31 + pick(100), today + 400}) {
        ASSERT_EQ(DuesOf(AgeAsOf(stored[n], later)), DuesOf(AgeModel(accounts[n], later)))
            << where << " patient " << n << " as of " << later;
      }
    }
  }
}

}  // namespace patients::model
