// The crash harness: a child process runs a workload on a keyed file and is
// killed (SIGKILL) at 50 random moments. Normal mode: the reopen reports
// 10010 unless the kill came after a clean close. Save mode: the reopen
// replays the journal, the checker finds the files sound, and each call is
// either whole or absent.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "keyfile/test_support.h"
#include "tests/keyfile/workload.h"
#include "tools/kfutil/kfsource.h"

namespace kftest {
namespace {

using namespace keyfile;

constexpr uint32_t kSeed = 21;

struct Crash {
  const char* name;
  bool save_mode;
  long calls;  // calls the child makes after the starting file's
  int buffers;
};

class CrashTest : public EngineTest, public ::testing::WithParamInterface<Crash> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    FileBlock* block = nullptr;
    CreateKeyedFile(block, "BASE", kRecordLength, kKeys, WorkloadKeys());
    ASSERT_TRUE(IsamSuccess);
    Workload workload(kSeed);
    while (base_calls_ < 1500 || !workload.AtBoundary()) {
      ASSERT_EQ(Perform(block, workload.Next()), "");
      ++base_calls_;
    }
    CloseKeyedFile(block);
    ASSERT_TRUE(IsamSuccess);
  }

  // Runs the child on a fresh copy of the starting file, killed after
  // `seconds` (none when 0); returns the time it ran.
  double RunChild(double seconds) {
    for (const char* ext : {".DAT", ".IX"}) {
      std::filesystem::copy_file(Host(std::string("BASE") + ext), Host(std::string("CRASH") + ext),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::remove(Host("CRASH.DIA"));
    std::filesystem::remove(Host("CRASH.LOG"));
    const Crash& c = GetParam();
    const std::string kill =
        seconds > 0 ? "timeout --foreground -s KILL " + std::to_string(seconds) + " " : "";
    char command[512];
    std::snprintf(command, sizeof command, "%s%s %s %u %ld %ld %d", kill.c_str(), KFCRASH_CHILD,
                  c.save_mode ? "save" : "normal", kSeed, base_calls_, base_calls_ + c.calls,
                  c.buffers);
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command);
    if (seconds <= 0) {
      EXPECT_EQ(status, 0) << command;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  // From the child's log: the calls that returned, and whether the close did.
  void ReadLog(long& returned, bool& closed) {
    std::ifstream log(Host("CRASH.LOG"));
    returned = 0;
    closed = false;
    for (std::string line; std::getline(log, line);) {
      if (line == "closed") {
        closed = true;
      } else if (line != "opened") {
        returned = std::stol(line) - base_calls_ + 1;
      }
    }
  }

  // The model after the starting file's calls and `n` more; whether that
  // ends a logical operation.
  Model ModelAfter(long n, bool& boundary) {
    Workload workload(kSeed);
    Model model;
    for (long i = 0; i < base_calls_ + n; ++i) model.Apply(workload.Next());
    boundary = workload.AtBoundary();
    return model;
  }

  long base_calls_ = 0;
};

TEST_P(CrashTest, KilledAtFiftyMoments) {
  const Crash& c = GetParam();
  const double whole = RunChild(0);
  std::mt19937 random(99);
  int unclean = 0, replayed_whole = 0, after_close = 0;
  for (int trial = 0; trial < 50; ++trial) {
    // Moments from the child's start-up to a little after its exit.
    const double at = 0.001 + whole * 1.1 * (random() % 1000) / 1000.0;
    SCOPED_TRACE("killed after " + std::to_string(at) + " s");
    RunChild(at);
    long returned = 0;
    bool closed = false;
    ReadLog(returned, closed);
    const bool journal_left = std::filesystem::exists(Host("CRASH.DIA")) &&
                              std::filesystem::file_size(Host("CRASH.DIA")) > 1;
    FileBlock* block = nullptr;
    OpenKeyedFile(block, "CRASH");
    const int16_t opened = IsamError;
    if (opened == 0) CloseKeyedFile(block);
    ASSERT_TRUE(IsamSuccess || opened != 0) << IsamError;
    if (!c.save_mode) {
      if (closed) {
        ASSERT_EQ(opened, 0);
        ++after_close;
      }
      if (opened == kErrUnclean) {
        ++unclean;
        continue;
      }
      ASSERT_EQ(opened, 0);
      // Open and clean: the kill came before the first change reached the
      // disk, or after the close had finished.
      bool boundary = false;
      const std::string before = CompareWithModel("CRASH", ModelAfter(0, boundary), true);
      const Model all = ModelAfter(c.calls, boundary);
      const std::string after = CompareWithModel("CRASH", all, boundary);
      ASSERT_TRUE(before.empty() || (after.empty() && returned == c.calls))
          << "returned " << returned << ": " << before << " / " << after;
      continue;
    }
    ASSERT_EQ(opened, 0) << "the replay must restore a save-mode file";
    replayed_whole += journal_left;
    bool boundary = false;
    const Model without = ModelAfter(returned, boundary);
    const std::string absent = CompareWithModel("CRASH", without, boundary);
    if (absent.empty() || returned == c.calls) {
      ASSERT_EQ(absent, "") << "returned " << returned;
      continue;
    }
    const Model with = ModelAfter(returned + 1, boundary);
    const std::string whole_call = CompareWithModel("CRASH", with, boundary);
    ASSERT_EQ(whole_call, "") << "returned " << returned << "; as absent: " << absent;
  }
  // The moments reached the middle of the run, not only its ends.
  if (!c.save_mode) {
    EXPECT_GT(unclean, 0);
  } else {
    EXPECT_GT(replayed_whole, 0);
  }
  std::printf("%s: %d unclean, %d after the close, %d journals replayed\n", c.name, unclean,
              after_close, replayed_whole);
}

// A second process cannot open a file that a block holds open: the lock
// class (retry), so the program asks its lock question.
TEST_P(CrashTest, SecondProcessIsLockedOut) {
  RunChild(0);  // makes CRASH from the starting file
  FileBlock* block = nullptr;
  OpenKeyedFile(block, "CRASH");
  ASSERT_TRUE(IsamSuccess) << IsamError;
  const std::string command = std::string(KFCRASH_CHILD) + " normal 21 0 0 8";
  EXPECT_NE(std::system(command.c_str()), 0);
  std::ifstream log(Host("CRASH.LOG"));
  std::string line;
  std::getline(log, line);
  EXPECT_EQ(line, "open failed 10330");
  EXPECT_EQ(ErrorClassOf(kErrLocked), 2);
  CloseKeyedFile(block);
  ASSERT_TRUE(IsamSuccess);
  EXPECT_EQ(std::system(command.c_str()), 0);
}

int32_t Le32(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

// The journals that killed save-mode children leave behind, read by the
// independent checker: well formed, and holding the state before the call in
// flight, as the model knows it (data header, entry counts, and page items
// that are all entries of the tree before the call, in order).
class JournalCrashTest : public CrashTest {};

TEST_P(JournalCrashTest, LeftJournalsHoldTheStateBeforeTheCall) {
  const double whole = RunChild(0);
  std::mt19937 random(5);
  int journals = 0;
  for (int trial = 0; trial < 25; ++trial) {
    const double at = 0.001 + whole * (random() % 1000) / 1000.0;
    SCOPED_TRACE("killed after " + std::to_string(at) + " s");
    RunChild(at);
    if (!std::filesystem::exists(Host("CRASH.DIA")) ||
        std::filesystem::file_size(Host("CRASH.DIA")) <= 1) {
      continue;
    }
    ++journals;
    long returned = 0;
    bool closed = false;
    ReadLog(returned, closed);
    bool boundary = false;
    const Model before = ModelAfter(returned, boundary);
    Workload workload(kSeed);
    for (long i = 0; i < base_calls_ + returned; ++i) workload.Next();
    const Call in_flight = workload.Next();
    kfcheck::OpenKeyedFiles open;
    uint16_t error = 0;
    ASSERT_TRUE(kfcheck::OpenFiles("CRASH", open, error));
    kfcheck::FileInfo info;
    std::vector<std::string> problems;
    ASSERT_TRUE(kfcheck::ReadInfo(open.files(), info, problems)) << problems[0];
    std::vector<kfcheck::JournalEntry> entries;
    ASSERT_TRUE(kfcheck::ReadJournal(*open.journal, info, entries, problems)) << problems[0];
    ASSERT_FALSE(entries.empty());
    for (const kfcheck::JournalEntry& e : entries) {
      ASSERT_NE(e.kind, kfcheck::JournalEntry::kEnd) << "no operation writes the end mark";
      if (e.kind == kfcheck::JournalEntry::kHeader && e.key == 0) {
        EXPECT_EQ(Le32(&e.body[0]), before.free.empty() ? -1 : before.free.back());
        EXPECT_EQ(Le32(&e.body[4]), static_cast<int32_t>(before.free.size()));
        EXPECT_EQ(Le32(&e.body[8]), before.record_count);
        EXPECT_EQ(Le32(&e.body[12]), kRecordLength);
        EXPECT_EQ(Le32(&e.body[16]), kKeys);
        // A record removal names its record in the five bytes after the 0
        // byte: 52h, then the number.
        if (in_flight.kind == Call::kRemoveRecord) {
          EXPECT_EQ(e.body[21], 0x52);
          EXPECT_EQ(Le32(&e.body[22]), in_flight.ref);
        } else {
          EXPECT_NE(e.body[21], 0x52);
        }
      } else if (e.kind == kfcheck::JournalEntry::kHeader) {
        EXPECT_EQ(Le32(&e.body[22]), static_cast<int32_t>(before.keys[e.key - 1].size()));
      } else {
        const int item = static_cast<int>(e.body.size()) / e.items;
        std::pair<std::string, int32_t> last;
        for (int i = 0; i < e.items; ++i) {
          const uint8_t* p = &e.body[static_cast<size_t>(i * item)];
          const std::pair<std::string, int32_t> entry(
              std::string(reinterpret_cast<const char*>(p + 9), p[8]), Le32(p));
          EXPECT_TRUE(before.keys[e.key - 1].count(entry)) << "key " << e.key << " item " << i;
          if (i > 0) {
            EXPECT_LT(last, entry);
          }
          last = entry;
        }
      }
    }
  }
  EXPECT_GT(journals, 0);
}

const Crash kModes[] = {{"normal", false, 6000, 8}, {"save", true, 200, 8}};
const Crash kSave[] = {kModes[1]};

auto CrashName = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Modes, CrashTest, ::testing::ValuesIn(kModes), CrashName);
INSTANTIATE_TEST_SUITE_P(SaveMode, JournalCrashTest, ::testing::ValuesIn(kSave), CrashName);

}  // namespace
}  // namespace kftest
