// kfutil rebuild against gen's files: the keys built from the record bytes
// are the ones gen inserted, and a rebuild killed at any moment leaves a file
// that is whole, or one that the next rebuild makes whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "platform/pc/dos_test_dir.h"
#include "tools/kfutil/gen.h"
#include "tools/kfutil/key_layout.h"
#include "tools/kfutil/kfcheck.h"
#include "tools/kfutil/kfsource.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class KfutilRebuildTest : public pc::DosTestDir {
 protected:
  // Runs `command` (kfutil's arguments, or a whole line with KFUTIL in it)
  // in the test folder; standard output in `out`, standard error in `err`.
  int Run(const std::string& args, std::string& out, std::string& err,
          const std::string& prefix = "") {
    const std::string command =
        prefix + std::string(KFUTIL_BINARY) + " " + args + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    out = HostText("out.txt");
    err = HostText("err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Run(const std::string& args, std::string& out) {
    std::string err;
    return Run(args, out, err);
  }

  // The checker's problems with PAT, and its live record count.
  static std::vector<std::string> Problems(int32_t& live) {
    kfcheck::OpenKeyedFiles open;
    uint16_t error = 0;
    if (!kfcheck::OpenFiles("PAT", open, error)) return {"cannot open PAT.DAT"};
    kfcheck::FileInfo info;
    std::vector<std::string> problems;
    kfcheck::ReadInfo(open.files(), info, problems);
    live = info.live();
    const std::vector<std::string> more = kfcheck::Verify(open.files());
    problems.insert(problems.end(), more.begin(), more.end());
    return problems;
  }

  static void Restore() {
    for (const char* ext : {".DAT", ".IX", ".SAV", ".MSG"}) fs::remove(std::string("PAT") + ext);
    fs::copy_file("ORIG.DAT", "PAT.DAT");
    fs::copy_file("ORIG.IX", "PAT.IX");
  }
};

// A generated file is of the patients layout: it builds gen's own keys.
TEST_F(KfutilRebuildTest, KeysFromTheRecordBytesAreGensKeys) {
  const int lengths[] = {30, 2};
  const kfcheck::KeyLayout* layout =
      kfcheck::FindKeyLayout(kfutil::kPatientRecordLength, 2, lengths);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->name, "patients");
  kfutil::PatientMaker maker(5);
  for (int i = 0; i < 200; ++i) {
    const kfutil::Patient p = maker.Next();
    const std::vector<uint8_t> record = kfutil::PatientRecord(p);
    EXPECT_EQ(layout->key_of(record, 1), p.name_key);
    EXPECT_EQ(layout->key_of(record, 2), p.provider);
  }
}

TEST_F(KfutilRebuildTest, RebuildsADamagedGenFileToTheSameKeys) {
  std::string out, err, key1, key2;
  ASSERT_EQ(Run("gen PAT 300 42", out), 0) << out;
  ASSERT_EQ(Run("dump PAT 1", key1), 0);
  ASSERT_EQ(Run("dump PAT 2", key2), 0);
  fs::resize_file("PAT.IX", 1000);
  EXPECT_EQ(Run("verify PAT", out), 1);

  ASSERT_EQ(Run("rebuild PAT", out, err), 0) << out;
  EXPECT_EQ(out, "");
  EXPECT_THAT(err, HasSubstr("\rWorking on key --> 0   records read --> 300   written --> 300"));
  EXPECT_THAT(err, HasSubstr("\rWorking on key --> 2   records read --> 300   written --> 300\n"));
  ASSERT_EQ(Run("verify PAT", out), 0) << out;
  ASSERT_EQ(Run("dump PAT 1", out), 0);
  EXPECT_EQ(out, key1);
  ASSERT_EQ(Run("dump PAT 2", out), 0);
  EXPECT_EQ(out, key2);
  EXPECT_FALSE(fs::exists(Host("PAT.SAV")));
}

// SIGKILL at random moments of a rebuild (timeout waits for the killed child,
// so its lock is gone before the next run): no exit step runs, so only the order
// of the writes on disk keeps the promise.
TEST_F(KfutilRebuildTest, KilledAtRandomMomentsNeverLeavesACleanShortFile) {
  constexpr int32_t kRecords = 4000;
  std::string out, err, key1;
  ASSERT_EQ(Run("gen PAT 4000 11", out), 0) << out;
  ASSERT_EQ(Run("dump PAT 1", key1), 0);
  fs::copy_file("PAT.DAT", "ORIG.DAT");
  fs::copy_file("PAT.IX", "ORIG.IX");

  // The kills are spread over the time a whole run takes here.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Run("rebuild PAT", out), 0) << out;
  const double whole =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::mt19937 random(2026);
  std::uniform_real_distribution<double> moment(0.0, whole * 1.1);
  int interrupted = 0;
  for (int i = 0; i < 16; ++i) {
    Restore();
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "timeout --foreground -s KILL %.4f ", moment(random));
    SCOPED_TRACE(prefix);
    const int code = Run("rebuild PAT", out, err, prefix);
    ASSERT_TRUE(code == 0 || code == 124 || code == 137) << code << out;  // 124, 137: killed
    int32_t live = 0;
    // A data file the engine opens: marked clean, with a record length (the
    // header the create has not filled yet is all 0, and is refused as unclean).
    const bool clean = fs::exists("PAT.DAT") && fs::file_size("PAT.DAT") > 20 && [] {
      std::ifstream in("PAT.DAT", std::ios::binary);
      char header[21];
      in.read(header, sizeof header);
      return header[20] == 0 && (header[12] | header[13] | header[14] | header[15]) != 0;
    }();
    if (clean) {
      // Before the save copy was taken, or after the last close: whole.
      EXPECT_FALSE(fs::exists("PAT.SAV"));
      EXPECT_EQ(Problems(live), std::vector<std::string>{});
      EXPECT_EQ(live, kRecords);
      continue;
    }
    ++interrupted;
    // A save copy, or a data file marked unclean: the next run makes it whole.
    ASSERT_EQ(Run("rebuild PAT", out), 0) << out;
    EXPECT_EQ(Problems(live), std::vector<std::string>{});
    EXPECT_EQ(live, kRecords);
    ASSERT_EQ(Run("dump PAT 1", out), 0);
    EXPECT_EQ(out, key1);
  }
  RecordProperty("interrupted", interrupted);
}

}  // namespace
