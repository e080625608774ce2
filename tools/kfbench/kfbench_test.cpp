// kfbench runs on a small size and prints its table (the figures are not
// judged: tests do not measure speed).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "platform/pc/dos_test_dir.h"

namespace {

using ::testing::HasSubstr;

// The shell started by each test inherits the current folder, so out.txt and the tool's own files
// land where HostText and Host look.
class KfbenchTest : public pc::DosTestDir {};

TEST_F(KfbenchTest, PrintsItsTable) {
  // The second size keeps the save-mode set short: left out, it would be min(300, 5000) = 300
  // patients, with every operation forced to the disk.
  const std::string command = std::string(KFBENCH_BINARY) + " 300 40 >out.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << HostText("out.txt");
  const std::string out = HostText("out.txt");
  EXPECT_THAT(out, HasSubstr("kfbench: 300 patients of 2247 bytes"));
  EXPECT_THAT(out, HasSubstr("SQLite locking_mode=EXCLUSIVE, journal_mode=MEMORY, synchronous=OFF"));
  EXPECT_THAT(out, HasSubstr("WAL s"));
  EXPECT_THAT(out, HasSubstr("8 KiB pages s"));
  // This title is printed only after the normal-mode set has succeeded, and its 40 comes from the
  // second argument.
  EXPECT_THAT(out, HasSubstr("synchronous=FULL, rollback journal (40 patients)"));
  for (const char* phase :
       {"insert (record + 2 keys)", "find by key 1, read record", "step through key 1 (one pass)",
        "step through provider \"3 \" (pass)", "rewrite every record",
        "remove half the patients, close", "reference: SQLite insert, 1 transaction"}) {
    EXPECT_THAT(out, HasSubstr(phase));
  }
  EXPECT_THAT(out, HasSubstr("ratio: SQLite's time over the engine's"));
  EXPECT_THAT(out, HasSubstr("user: the share of the engine's time spent in its own code"));
  // It leaves no files behind.
  EXPECT_FALSE(std::filesystem::exists(Host("KFBENCH.DAT")));
  // The one-transaction reference run leaves its database behind; the save-mode run after it
  // replaces that file and removes it at the end.
  EXPECT_FALSE(std::filesystem::exists(Host("kfbench.sqlite")));
  EXPECT_FALSE(std::filesystem::exists(Host("kfbench.sqlite-wal")));
}

// A count whose data file would pass 2 GiB is refused before any file is made.
TEST_F(KfbenchTest, RefusesACountBeyondTheFileSizeLimit) {
  // With the header record, 955711 patients need 955712 * 2247 = 2147484864 bytes, past 2^31 - 1.
  // The second case passes a valid first count, so DURABLE_PATIENTS must be refused.
  for (const char* args : {"955711", "100 955711"}) {
    const std::string command = std::string(KFBENCH_BINARY) + " " + args + " >out.txt 2>&1";
    const int status = std::system(command.c_str());
    // std::system gives a wait status, whose exit code means something only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status)) << args;
    EXPECT_EQ(WEXITSTATUS(status), 2) << args;
    EXPECT_THAT(HostText("out.txt"),
                HasSubstr("955711 would make a data file larger than the 2 GiB a DOS file can hold: "
                          "at most 955710 patients of 2247 bytes"));
    EXPECT_FALSE(std::filesystem::exists(Host("KFBENCH.DAT"))) << args;
  }
}

}  // namespace
