#include "platform/serial/transfer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/serial/testing/memory_line.h"
#include "platform/serial/testing/temp_dir.h"

namespace serial {
namespace {

using testing::TempDir;
using testing::WriteFile;

TEST(ExpandMask, DosWildcardsInTheLastComponent) {
  TempDir dir;
  for (const char* n : {"a.txt", "B.TXT", "c.bin", "ab.txt"}) WriteFile(dir / n, {1});
  ASSERT_EQ(mkdir((dir / "d.txt").c_str(), 0700), 0);  // a directory is never sent
  struct Case {
    std::string mask;
    std::vector<std::string> files;
  } cases[] = {
      {"*.txt", {"B.TXT", "a.txt", "ab.txt"}},
      {"?.TXT", {"B.TXT", "a.txt"}},
      {"*", {"B.TXT", "a.txt", "ab.txt", "c.bin"}},
      {"c.bin", {"c.bin"}},
      {"none.*", {}},
      {"missing", {}},
      {"d.txt", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> want;
    for (const auto& f : c.files) want.push_back(dir / f);
    EXPECT_EQ(ExpandMask(dir / c.mask), want) << c.mask;
  }
}

// A protocol that moves nothing, to see what the base does around it.
class NullTransfer : public Transfer {
 public:
  NullTransfer(Line& line, bool batch) : Transfer(line), batch_(batch) {}
  bool IsBatch() const override { return batch_; }
  std::string ProtocolName() const override { return "Null"; }
  using Transfer::HeaderName;
  std::vector<std::string> sent;
  std::string received;

 protected:
  int SendFiles(const std::vector<std::string>& paths) override {
    sent = paths;
    return kStatusOk;
  }
  int ReceiveFiles(const std::string& name) override {
    received = name;
    BeginFile("x", 1000);
    BlockDone(600);
    return kStatusTimeout;
  }

 private:
  bool batch_;
};

TEST(Transfer, HeaderNamesAreLowerCaseWithForwardSlashes) {
  testing::MemoryLinePair pair;
  NullTransfer t(pair.a(), true);
  EXPECT_EQ(t.HeaderName("Dir\\Sub/DATA.BIN"), "data.bin");
  t.OptionsOn(kOptionIncludeDirectory);
  EXPECT_EQ(t.HeaderName("Dir\\Sub/DATA.BIN"), "dir/sub/data.bin");
}

TEST(Transfer, MasksAndNamesAreCheckedBeforeTheProtocolRuns) {
  TempDir dir;
  WriteFile(dir / "a.txt", {1});
  testing::MemoryLinePair pair;
  NullTransfer single(pair.a(), false), batch(pair.a(), true);
  struct Case {
    NullTransfer* t;
    bool transmit;
    std::string arg;
    int status;
  } cases[] = {
      {&single, true, dir / "*.txt", kStatusBatchNotSupported},
      {&single, true, dir / "missing", kStatusFileOpenFailed},
      {&batch, true, dir / "*.none", kStatusNoFilesFound},
      {&single, false, "", kStatusNoFilename},
      {&single, true, dir / "a.txt", kStatusOk},
      {&batch, true, dir / "*.TXT", kStatusOk},
  };
  for (const auto& c : cases) {
    bool ok = c.transmit ? c.t->Transmit(c.arg) : c.t->Receive(c.arg);
    EXPECT_EQ(ok, c.status == kStatusOk) << c.arg;
    EXPECT_EQ(c.t->status_code(), c.status) << c.arg;
    EXPECT_EQ(StatusCode.load(), c.status) << c.arg;
  }
  EXPECT_EQ(batch.sent, std::vector<std::string>{dir / "a.txt"});
}

TEST(Transfer, StatusProcedureSeesStartProgressAndEnd) {
  testing::MemoryLinePair pair(2400);
  NullTransfer t(pair.a(), true);
  std::vector<std::string> calls;
  t.SetStatusProc([&](Transfer& x, bool starting, bool ending) {
    calls.push_back(std::string(starting ? "S"
                                : ending ? "E"
                                         : "P") +
                    ":" + std::to_string(x.bytes_done()) + "/" +
                    std::to_string(x.bytes_remaining()) + ":" + std::to_string(x.status_code()));
  });
  EXPECT_FALSE(t.Receive("ignored for a batch"));
  EXPECT_EQ(t.received, "");
  EXPECT_EQ(calls, (std::vector<std::string>{"S:0/0:0", "P:0/1000:0", "P:600/400:0",
                                             "E:600/400:" + std::to_string(kStatusTimeout)}));
  EXPECT_EQ(t.blocks_done(), 1u);
  EXPECT_EQ(t.EstimateSeconds(2400), 10u);  // 240 characters a second at 2400 bps
  t.SetLineSpeed(9600);
  EXPECT_EQ(t.EstimateSeconds(2400), 3u);
}

}  // namespace
}  // namespace serial
