// The fault sweep: a workload repeated with its n-th DOS call failing, for
// every n. Afterwards, in normal mode, the file is either marked unclean or
// holds exactly the calls that succeeded, and verifies; in save mode every
// failed operation was undone and the file always verifies and holds exactly
// the calls that succeeded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "keyfile/test_support.h"
#include "platform/pc/dos_error.h"
#include "platform/pc/dos_fault.h"
#include "tests/keyfile/workload.h"
#include "tools/kfutil/kfsource.h"

namespace kftest {
namespace {

using namespace keyfile;

struct Sweep {
  const char* name;
  bool save_mode;
  pc::DosFault fault;
  int calls;  // at least this many calls after the open, ending a logical operation
};

struct Outcome {
  bool opened = false;
  bool failed = false;  // a call failed
  int16_t error = 0;    // its code
  Call failed_call{};
  Model model;  // the calls that succeeded
  bool at_boundary = true;
};

class FaultSweepTest : public EngineTest, public ::testing::WithParamInterface<Sweep> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Reserve(8);
    // The starting file: enough records for two-level trees, closed cleanly.
    FileBlock* block = nullptr;
    CreateKeyedFile(block, "BASE", kRecordLength, kKeys, WorkloadKeys());
    ASSERT_TRUE(IsamSuccess);
    while (base_model_.records.size() < 300 || !workload_.AtBoundary()) {
      const Call c = workload_.Next();
      ASSERT_EQ(Perform(block, c), "");
      base_model_.Apply(c);
    }
    CloseKeyedFile(block);
    ASSERT_TRUE(IsamSuccess);
  }

  Outcome Run(const Sweep& s, uint64_t n) {
    for (const char* ext : {".DAT", ".IX"}) {
      std::filesystem::copy_file(Host(std::string("BASE") + ext), Host(std::string("RUN") + ext),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::remove(Host("RUN.DIA"));
    Outcome out;
    out.model = base_model_;
    Workload workload = workload_;
    if (n > 0) {
      pc::ArmDosFault(n, s.fault);
    } else {
      pc::ResetDosCallCount();
    }
    FileBlock* block = nullptr;
    if (s.save_mode) {
      OpenKeyedFileJournaled(block, "RUN");
    } else {
      OpenKeyedFile(block, "RUN");
    }
    out.opened = IsamSuccess;
    for (int i = 0; out.opened && (i < s.calls || !workload.AtBoundary()); ++i) {
      const Call c = workload.Next();
      if (Perform(block, c) != "") {
        out.failed = true;
        out.error = IsamError;
        out.failed_call = c;
        break;
      }
      out.model.Apply(c);
    }
    out.at_boundary = !out.failed && workload.AtBoundary();
    if (out.opened) {
      CloseKeyedFile(block);
      if (IsamError == kErrDriveNotReady) CloseKeyedFile(block);  // the block stays open: retry
    }
    calls_ = pc::DosCallCount();
    pc::ResetDosCallCount();
    pc::TakeDriveNotReady();
    CloseAllKeyedFiles();
    return out;
  }

  Workload workload_{5};
  Model base_model_;
  uint64_t calls_ = 0;
};

TEST_P(FaultSweepTest, NeverCleanAndDamaged) {
  const Sweep& s = GetParam();
  Outcome clean = Run(s, 0);
  ASSERT_TRUE(clean.opened && !clean.failed);
  ASSERT_EQ(CompareWithModel("RUN", clean.model, true), "");
  const uint64_t total = calls_;
  int failures = 0, marked = 0;
  for (uint64_t n = 1; n <= total; ++n) {
    SCOPED_TRACE("fault at DOS call " + std::to_string(n) + " of " + std::to_string(total));
    Outcome out = Run(s, n);
    failures += out.failed;
    if (!out.opened) {
      // Nothing was changed by an open that failed (a replay has nothing to do).
      ASSERT_EQ(CompareWithModel("RUN", base_model_, true), "");
      continue;
    }
    if (s.save_mode && out.failed && out.failed_call.kind != Call::kWriteRecord) {
      const int16_t undone = out.failed_call.kind == Call::kInsertRecord   ? kErrUndoneInsertRecord
                             : out.failed_call.kind == Call::kRemoveRecord ? kErrUndoneRemoveRecord
                             : out.failed_call.kind == Call::kInsertKey    ? kErrUndoneInsertKey
                                                                           : kErrUndoneRemoveKey;
      ASSERT_EQ(out.error, undone) << "failed call kind " << out.failed_call.kind;
    }
    if (out.failed && out.failed_call.kind == Call::kWriteRecord) {
      // A record write is not journaled: a failed one may have reached the
      // disk whole, in part (a short write) or not at all.
      std::vector<uint8_t> now(kRecordLength);
      std::ifstream in(Host("RUN.DAT"), std::ios::binary);
      in.seekg(static_cast<std::streamoff>(out.failed_call.ref) * kRecordLength);
      in.read(reinterpret_cast<char*>(now.data()), kRecordLength);
      const std::vector<uint8_t>& old = out.model.records[out.failed_call.ref];
      const std::vector<uint8_t>& written = out.failed_call.record;
      size_t split = 0;
      while (split < now.size() && now[split] == written[split]) ++split;
      ASSERT_TRUE(std::equal(now.begin() + split, now.end(), old.begin() + split));
      out.model.records[out.failed_call.ref] = now;
    }
    std::vector<std::string> problems;
    kfcheck::OpenKeyedFiles open;
    uint16_t error = 0;
    ASSERT_TRUE(kfcheck::OpenFiles("RUN", open, error));
    kfcheck::FileInfo info;
    kfcheck::ReadInfo(open.files(), info, problems);
    if (info.unclean == 1) {
      ASSERT_FALSE(s.save_mode) << "save mode never marks a file unclean";
      ++marked;
      continue;
    }
    ASSERT_EQ(CompareWithModel(open.files(), out.model, out.at_boundary), "")
        << "failed call: " << out.failed << " kind " << out.failed_call.kind << " error "
        << out.error;
  }
  // The sweep reached the calls of the workload, not only the open and close.
  EXPECT_GT(failures, 0);
  if (!s.save_mode) {
    EXPECT_GT(marked, 0);
  }
}

const Sweep kNormalSweeps[] = {
    {"io_error", false, pc::DosFault::kIoError, 120},
    {"short_write", false, pc::DosFault::kShortWrite, 120},
    {"drive_not_ready", false, pc::DosFault::kDriveNotReady, 120},
};
const Sweep kSaveSweeps[] = {
    {"io_error", true, pc::DosFault::kIoError, 14},
    {"short_write", true, pc::DosFault::kShortWrite, 14},
    {"drive_not_ready", true, pc::DosFault::kDriveNotReady, 14},
};

auto SweepName = [](const auto& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(NormalMode, FaultSweepTest, ::testing::ValuesIn(kNormalSweeps), SweepName);
INSTANTIATE_TEST_SUITE_P(SaveMode, FaultSweepTest, ::testing::ValuesIn(kSaveSweeps), SweepName);

}  // namespace
}  // namespace kftest
