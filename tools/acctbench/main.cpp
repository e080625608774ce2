// acctbench: the cost of aging a patient's account and of posting and
// storing a visit, on an ARCHIVE.DAT of 10,000, 100,000 and 1,000,000
// transactions of a thousand patients, beside one plain sequential read of
// the whole file measured in the same run.
//
//   acctbench [RECORDS...]
//
// Two patients stand at the ends of what the archive can cost: "near",
// whose ten slots explain the whole debit balance (the archive is not
// read), and "far", whose balance only the first records of the file
// explain (every record is read, from the last back to the first). A visit
// is three postings (a debit, a credit, a treatment charge), each of which
// ages the account again, and the store's append of the records that left
// slot 9 (committed to the disk), cut back afterwards so that every run
// sees the same file. The columns: the reference read, the aging of each
// patient, the three postings of a visit (each aging again) and the append
// (with its commit), all medians in microseconds, and the ratios of the
// far aging and of the whole visit to the reference.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "patients/account_aging.h"
#include "patients/account_posting.h"
#include "patients/layout.h"
#include "patients/patient_record.h"
#include "patients/practice_state.h"
#include "patients/transaction_archive.h"

namespace {

using namespace patients;

constexpr int32_t kFarPatient = 5000, kNearPatient = 5001;
constexpr DayNumber kToday = 155000;  // in 2024

AccountTransaction Transaction(int32_t patient, DayNumber day, const char* type, Cents amount) {
  AccountTransaction t;
  t.PatientNumber = patient;
  t.DayNumber = day;
  t.TransactionType.Assign(type);
  t.PaidBy.Assign("X");
  t.ProvNum.Assign("3 ");
  t.CheckNumber.Assign("NONE");
  t.Amount = SixByteReal::FromCents(amount);
  return t;
}

// `records` transactions of patients 3000..3999 over five years, oldest
// first, with the far patient's four debits as the first records.
void WriteArchive(uint32_t records) {
  std::mt19937 rng(records);
  std::vector<uint8_t> bytes;
  bytes.reserve(size_t{records} * kArchiveRecordSize);
  const auto put = [&](const AccountTransaction& t) {
    const auto b = RecordBytes(t);
    bytes.insert(bytes.end(), b.begin(), b.end());
  };
  for (int i = 0; i < 4; ++i) put(Transaction(kFarPatient, kToday - 1900 + i, "D", 2500));
  static const char* kTypes[] = {"C", "D", "D", "R", "X"};
  for (uint32_t i = 4; i < records; ++i) {
    const DayNumber day = kToday - 1825 + static_cast<DayNumber>(1825ull * i / records);
    put(Transaction(3000 + static_cast<int32_t>(rng() % 1000), day, kTypes[rng() % 5],
                    100 + static_cast<Cents>(rng() % 20000)));
  }
  FILE* f = std::fopen(std::string(kArchiveFileName).c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f)) {
    std::perror("ARCHIVE.DAT");
    std::exit(1);
  }
}

// A record whose ten slots hold ten credits of 10.00 and a debit balance of
// 100.00 that only the far patient's four archived debits explain (far), or
// ten debits of 10.00 that explain the whole balance (near).
PatientRecord Patient(int32_t number) {
  const bool far = number == kFarPatient;
  PatientRecord r;
  ClearPatientRecord(r);
  r.PatientNumber = number;
  r.FirstName.Assign("Bench");
  r.LastName.Assign(far ? "Far" : "Near");
  for (int k = 0; k < 10; ++k)
    r.Transactions[k] = Transaction(number, kToday - 10 * k, far ? "C" : "D", 1000);
  r.AccountTotals.Credits = SixByteReal::FromCents(far ? 10000 : 0);
  r.AccountTotals.Debits = SixByteReal::FromCents(far ? 20000 : 10000);
  return r;
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
      .count();
}

// The median of `runs` timings of `f`, in microseconds.
double MedianMicros(int runs, const std::function<void()>& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    times.push_back(Since(start));
  }
  return Median(times);
}

// The reference: the whole file read once, front to back, in blocks of the
// size the archive scan reads, with nothing decoded.
void RawRead() {
  const int fd = open(std::string(kArchiveFileName).c_str(), O_RDONLY);
  std::vector<char> block(kArchiveBlockRecords * kArchiveRecordSize);
  volatile char sink = 0;
  for (ssize_t got; fd >= 0 && (got = read(fd, block.data(), block.size())) > 0;) sink = block[0];
  if (fd >= 0) close(fd);
  (void)sink;
}

// One visit of the far patient: three postings, each aging the account
// with the archive read back to its first record, then the store's append
// of the three records that left slot 9 (committed), cut back again.
// Prints the medians of the postings and of the append; returns the median
// of the whole visit.
double VisitMicros(int runs, const PatientRecord& far) {
  std::vector<double> postings, appends, visits;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    PatientEditCopy = far;
    BeginAccountVisit();
    ApplyPosting({.kind = PostingKind::kDebit, .amount = 6500, .day = kToday});
    ApplyPosting({.kind = PostingKind::kCredit,
                  .amount = 6500,
                  .day = kToday,
                  .paid_by = "I",
                  .check_number = "10442"});
    ApplyPosting({.kind = PostingKind::kTreatmentCharge, .amount = 6500, .day = kToday});
    postings.push_back(Since(start));
    const auto append_start = std::chrono::steady_clock::now();
    uint32_t former = 0;
    if (AppendPendingArchive(former) != 0) {
      std::fprintf(stderr, "ARCHIVE.DAT could not be appended to\n");
      std::exit(1);
    }
    appends.push_back(Since(append_start));
    visits.push_back(Since(start));
    CutArchiveBack(former);
  }
  std::printf(" %12.0f %12.0f", Median(postings), Median(appends));
  return Median(visits);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint32_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<uint32_t>(std::atol(argv[i])));
  if (sizes.empty()) sizes = {10'000, 100'000, 1'000'000};
  char dir[] = "/tmp/acctbench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::filesystem::current_path(dir);

  CurrentProvNum = "3 ";
  TodayDayNumber = kToday;
  std::printf("%10s %8s %12s %12s %12s %9s %12s %12s %12s\n", "records", "MB", "raw read us",
              "age near us", "age far us", "far/raw", "3 posts us", "append us", "visit/raw");
  for (uint32_t n : sizes) {
    WriteArchive(n);
    const int runs = std::max(5, static_cast<int>(2'000'000 / n));
    const PatientRecord far = Patient(kFarPatient), near = Patient(kNearPatient);
    RawRead();  // the file in the page cache for both sides
    const double raw = MedianMicros(runs, RawRead);
    AccountDues dues;
    const double age_near = MedianMicros(runs, [&] { dues = AgeAsOf(near, kToday); });
    const double age_far = MedianMicros(runs, [&] { dues = AgeAsOf(far, kToday); });
    if (dues.due120 != 10000) {
      std::fprintf(stderr, "far patient aged wrongly: %lld over 120\n",
                   static_cast<long long>(dues.due120));
      return 1;
    }
    std::printf("%10u %8.1f %12.0f %12.1f %12.0f %9.2f", n, n * 32.0 / 1e6, raw, age_near, age_far,
                age_far / raw);
    const double visit = VisitMicros(runs, far);
    std::printf(" %12.2f\n", visit / raw);
  }
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return 0;
}
