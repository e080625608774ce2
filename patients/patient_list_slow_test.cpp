// A benchmark, not a timed test: the patient list on practices of 1,000,
// 10,000 and 100,000 patients made through the store layer, with the time
// of each step a user takes printed: opening the list, a page down, the last
// and the first entry, and a name search. Nothing here asserts a time; the
// figures are for reading side by side (their cost should grow with the
// logarithm of the file, not with its size).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <random>

#include "keyfile/status.h"
#include "patients/patient_database.h"
#include "patients/patient_file.h"
#include "patients/patient_list_position.h"
#include "patients/practice_state.h"
#include "platform/pc/headless.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"

namespace patients {
namespace {

namespace key = pc::key;
using Clock = std::chrono::steady_clock;

// The real time at each wait for input that follows a step used up.
class TimedMachine : public pc::Headless {
 public:
  std::vector<Clock::time_point> ready;
  void WaitInput(int timeout_ms, bool must, int extra_fd) override {
    if (PendingSteps() != last_pending_ || ready.empty()) {
      last_pending_ = PendingSteps();
      ready.push_back(Clock::now());
    }
    Headless::WaitInput(timeout_ms, must, extra_fd);
  }

 private:
  size_t last_pending_ = ~size_t{0};
};

std::string Letters(std::mt19937& random, int min, int max) {
  std::string text(std::uniform_int_distribution<int>(min, max)(random), ' ');
  for (char& c : text) c = static_cast<char>(std::uniform_int_distribution<int>('A', 'Z')(random));
  for (size_t i = 1; i < text.size(); ++i) text[i] = static_cast<char>(text[i] - 'A' + 'a');
  return text;
}

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

class PatientListBenchmark : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    char pattern[] = "/tmp/zeb-bench-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
    machine_.SetMousePresent(false);
    CurrentProvNum = "3 ";
  }
  void TearDown() override {
    pc::SetBreakCheck(false);
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(dir_);
  }
  TimedMachine machine_;
  std::filesystem::path dir_, old_cwd_;
};

PatientRecord Patient(const std::string& last, const std::string& first, const char* prov) {
  PatientRecord p;
  ClearPatientRecord(p);
  p.LastName.Assign(last);
  p.FirstName.Assign(first);
  p.ProvNum.Assign(prov);
  return p;
}

TEST_F(PatientListBenchmark, StepsOfTheListByPracticeSize) {
  std::printf("%9s %9s %9s %9s %9s %9s %9s\n", "patients", "make s", "open ms", "pgdn ms",
              "last ms", "first ms", "search ms");
  int32_t made = 0;
  std::mt19937 random(7);
  keyfile::InitKeyedFiles(false);
  keyfile::ReserveBufferPages(5000);
  ASSERT_TRUE(PatientFile.Create());
  ASSERT_TRUE(PatientFile.Close());
  for (int32_t size : {1'000, 10'000, 100'000}) {
    // The practice grows to `size` through the store layer.
    const auto make_start = Clock::now();
    ASSERT_TRUE(PatientFile.Open());
    std::string sought;
    while (made < size) {
      PatientRecord p = Patient(Letters(random, 3, 18), Letters(random, 2, 9),
                                made % 8 == 0 ? "5 " : "3 ");
      p.PatientNumber = 3000 + made;
      keyfile::RecordRef ref = 0;
      keyfile::BeginUpdateLock();
      if (PatientFile.StoreNew(PatientRecordToBytes(p), PatientKeys(p), ref)) ++made;
      keyfile::EndUpdateLock();
      if (made == size / 2) sought = p.LastName.Str();
    }
    ASSERT_TRUE(PatientFile.Close());
    keyfile::ReleaseBufferPages();
    const double make_s = Ms(make_start, Clock::now()) / 1000;

    // List, page down, last, first, then a search for a name of the middle.
    TimedMachine& machine = machine_;
    machine.ready.clear();
    MenuAction = 4;
    MenuActionDetail = 11;
    machine.PushKey(key::kPgDn);
    machine.PushKey(key::kCtrlPgDn);
    machine.PushKey(key::kCtrlPgUp);
    machine.PushKey(key::kEnter);
    machine.PushKeys(sought.substr(0, 3));
    machine.PushKey(key::kEnter);
    machine.PushKey(key::kEsc);
    const auto start = Clock::now();
    PatientDatabase();
    const auto& r = machine.ready;
    ASSERT_GE(r.size(), 8u);
    // r[0] the list shown; r[1] after PgDn; r[2] after the last; r[3] after
    // the first; r[4] the search box; r[4 + n] after the search's Enter.
    const size_t typed = sought.substr(0, 3).size();
    std::printf("%9d %9.1f %9.2f %9.2f %9.2f %9.2f %9.2f\n", size, make_s, Ms(start, r[0]),
                Ms(r[0], r[1]), Ms(r[1], r[2]), Ms(r[2], r[3]), Ms(r[4 + typed], r[5 + typed]));
    // The search found the name: the list stands on it.
    std::string prefix = sought.substr(0, 3);
    for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(PatientListKey.view().starts_with(prefix)) << PatientListKey.str();
    keyfile::InitKeyedFiles(false);
    keyfile::ReserveBufferPages(5000);
  }
  keyfile::ReleaseBufferPages();
}

}  // namespace
}  // namespace patients
