// kfbench runs on a small size and prints its table (the figures are not
// judged: tests do not measure speed).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/pc/dos_test_dir.h"

namespace {

using ::testing::HasSubstr;

class KfbenchTest : public pc::DosTestDir {};

TEST_F(KfbenchTest, PrintsItsTable) {
  const std::string command = std::string(KFBENCH_BINARY) + " 300 40 >out.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << HostText("out.txt");
  const std::string out = HostText("out.txt");
  EXPECT_THAT(out, HasSubstr("kfbench: 300 patients of 2247 bytes"));
  EXPECT_THAT(out, HasSubstr("SQLite one transaction per patient, synchronous=OFF"));
  EXPECT_THAT(out, HasSubstr("SQLite synchronous=FULL, rollback journal (40 patients)"));
  for (const char* phase :
       {"insert (record + 2 keys)", "find by key 1, read record", "step through key 1",
        "step through provider \"3 \"", "rewrite every record", "remove half the patients", "close",
        "reference: insert, 1 transaction"}) {
    EXPECT_THAT(out, HasSubstr(phase));
  }
  EXPECT_THAT(out, HasSubstr("SQLite/engine"));
  // It leaves no files behind.
  EXPECT_FALSE(std::filesystem::exists(Host("KFBENCH.DAT")));
  EXPECT_FALSE(std::filesystem::exists(Host("kfbench.sqlite")));
}

}  // namespace
