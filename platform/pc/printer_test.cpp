#include "platform/pc/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/pc/dos_test_dir.h"

namespace pc {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PrinterTest : public DosTestDir {};

const std::string kJob("LINE 1\r\n\r     col 6\x1a\x00\x0c", 21);

TEST_F(PrinterTest, FileGetsEveryJobAppendedRawAndOwnerOnly) {
  Printer p("PRN.OUT");
  EXPECT_EQ(p.Status(), 0x90);
  EXPECT_FALSE(p.IsOpen());  // nothing before the first byte
  EXPECT_FALSE(std::filesystem::exists("PRN.OUT"));
  EXPECT_EQ(p.Write(kJob), 0);
  EXPECT_EQ(p.Close(), 0);
  EXPECT_EQ(p.Write("second"), 0);
  EXPECT_EQ(p.Close(), 0);
  EXPECT_EQ(ReadAll("PRN.OUT"), kJob + "second");
  struct stat st;
  ASSERT_EQ(stat("PRN.OUT", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PrinterTest, CommandGetsTheJobOnStandardInputWithoutAShell) {
  // The argument is not a shell word: "$HOME;x" stays a file name.
  Printer p("|tee out$HOME;x");
  EXPECT_EQ(p.Status(), 0x90);
  EXPECT_EQ(p.Write(kJob), 0);
  EXPECT_EQ(p.Close(), 0);
  EXPECT_EQ(ReadAll("out$HOME;x"), kJob);
  EXPECT_EQ(p.Write("two"), 0);  // each job a new run
  EXPECT_EQ(p.Close(), 0);
  EXPECT_EQ(ReadAll("out$HOME;x"), "two");
}

TEST_F(PrinterTest, FailuresAreReportedNotFatal) {
  Printer failing("|false");
  failing.Write("x");  // may already meet the ended command
  EXPECT_EQ(failing.Close(), kDosGeneralFailure);

  Printer gone("|true");  // stops reading at once
  std::string big(1 << 20, 'x');
  EXPECT_NE(gone.Write(big), 0);
  gone.Close();

  Printer missing("|no-such-printer-program");
  EXPECT_EQ(missing.Status(), 0x08);
  EXPECT_EQ(missing.Write("x"), kDosFileNotFound);

  Printer nowhere(dir_ + "/no/such/dir/PRN.OUT");
  EXPECT_EQ(nowhere.Status(), 0x08);
  EXPECT_NE(nowhere.Write("x"), 0);

  EXPECT_EQ(Printer("|").Status(), 0x08);
}

TEST_F(PrinterTest, OnlyLpt1Exists) {
  EXPECT_EQ(PrinterStatus(2), 0x00);
  EXPECT_EQ(PrinterStatus(3), 0x00);
}

}  // namespace
}  // namespace pc
