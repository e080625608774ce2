#include "platform/pc/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/pc/dos_error.h"
#include "platform/pc/dos_fault.h"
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

  // A command that ends without reading the job has not printed it, however
  // small the job and whenever it ends.
  Printer deaf("|true");
  EXPECT_EQ(deaf.Write("x"), 0);
  EXPECT_EQ(deaf.Close(), kDosGeneralFailure);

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

TEST_F(PrinterTest, DevicesAndReadOnlyFilesThatCannotTakeAJob) {
  // A printer device that is not there is not connected, and is never made
  // a file in its place.
  Printer unplugged("/dev/zeb-no-such-printer");
  EXPECT_EQ(unplugged.Status(), 0x4A);
  EXPECT_NE(unplugged.Write("x"), 0);
  EXPECT_FALSE(std::filesystem::exists("/dev/zeb-no-such-printer"));

  // A file without its owner's write bit refuses the job, even to root.
  HostFile("RO.PRN", "kept");
  chmod(Host("RO.PRN").c_str(), 0444);
  Printer read_only(Host("RO.PRN"));
  EXPECT_EQ(read_only.Status(), 0x08);
  EXPECT_EQ(read_only.Write("x"), kDosAccessDenied);
  EXPECT_EQ(HostText("RO.PRN"), "kept");

  // A folder cannot take a job; a named pipe can.
  EXPECT_EQ(Printer(dir_).Status(), 0x08);
  ASSERT_EQ(mkfifo(Host("PIPE").c_str(), 0600), 0);
  EXPECT_EQ(Printer(Host("PIPE")).Status(), 0x90);

  // A device node with no driver behind it cannot be opened.
  if (mknod(Host("lp9").c_str(), S_IFCHR | 0600, makedev(240, 0)) == 0) {
    Printer no_driver(Host("lp9"));
    EXPECT_EQ(no_driver.Status(), 0x08);
    EXPECT_NE(no_driver.Write("x"), 0);
  }
}

TEST_F(PrinterTest, ADiskThatFillsFailsTheWrite) {
  Printer p("PRN.OUT");
  EXPECT_EQ(p.Write("first "), 0);
  ArmDosFault(1, DosFault::kShortWrite);
  EXPECT_EQ(p.Write("second"), kDosWriteFault);
  EXPECT_EQ(p.Close(), 0);
  EXPECT_EQ(ReadAll("PRN.OUT"), "first sec");
}

TEST_F(PrinterTest, OnlyLpt1Exists) {
  EXPECT_EQ(PrinterStatus(2), 0x00);
  EXPECT_EQ(PrinterStatus(3), 0x00);
}

}  // namespace
}  // namespace pc
