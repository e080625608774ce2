/*
 * Checks the capture log against real files in a temporary directory: what reaches the disk and
 * when, how a failed open shows, and that a failed write is still reported after Close. Disk
 * failures come from an armed DOS fault or from a file size limit set in a child process.
 */
#include "terminal/capture_log.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/pc/dos_fault.h"
#include "platform/serial/testing/temp_dir.h"

namespace terminal {
namespace {

using serial::testing::ReadFileOrDie;
using serial::testing::TempDir;
using serial::testing::WriteFile;

// Gives -1 for a missing file, so that it cannot pass for an empty one.
off_t SizeOf(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST(CaptureLog, AppendAddsExactlyTheLoggedBytes) {
  TempDir dir;
  std::string path = dir / "LOG.TXT";
  WriteFile(path, {'o', 'l', 'd'});
  CaptureLog log;
  log.Open(path, true);
  ASSERT_TRUE(log.IsOpen());
  for (char c : std::string("abc")) log.PutByte(static_cast<uint8_t>(c));
  log.Close();
  EXPECT_EQ(log.Result(), 0);
  EXPECT_EQ(ReadFileOrDie(path), (std::vector<uint8_t>{'o', 'l', 'd', 'a', 'b', 'c'}));
  // Without append the file starts again.
  log.Open(path, false);
  log.PutByte('z');
  log.Close();
  EXPECT_EQ(ReadFileOrDie(path), std::vector<uint8_t>{'z'});
}

TEST(CaptureLog, WritesWholeBlocksAndTheRestAtClose) {
  TempDir dir;
  std::string path = dir / "LOG.TXT";
  CaptureLog log;
  log.Open(path, false);
  // One byte short of the default 1024-byte buffer, so nothing has been written yet; the next byte
  // fills the block.
  for (int i = 0; i < 1023; ++i) log.PutByte('a');
  EXPECT_EQ(SizeOf(path), 0);
  log.PutByte('a');
  EXPECT_EQ(SizeOf(path), 1024);
  // These 476 bytes stay in the buffer until Close brings the file to 1024 + 476 = 1500.
  for (int i = 0; i < 476; ++i) log.PutByte('b');
  EXPECT_EQ(SizeOf(path), 1024);
  log.Close();
  EXPECT_EQ(SizeOf(path), 1500);
}

TEST(CaptureLog, OpenFailuresLeaveTheLogClosedWithTheDosError) {
  TempDir dir;
  CaptureLog log;
  log.Open(dir / "NONE.TXT", true);  // append to a file that is not there
  EXPECT_FALSE(log.IsOpen());
  EXPECT_EQ(log.Result(), 2);
  log.Open(dir.path(), false);  // a directory
  EXPECT_FALSE(log.IsOpen());
  EXPECT_NE(log.Result(), 0);
  std::string ro = dir / "RO.TXT";
  WriteFile(ro, {'x'});
  chmod(ro.c_str(), 0444);
  log.Open(ro, true);
  EXPECT_FALSE(log.IsOpen());
  EXPECT_EQ(log.Result(), 5);
}

// A failed block write is remembered through the later successful close.
TEST(CaptureLog, KeepsTheFirstFailureSoTheCloseReportsIt) {
  TempDir dir;
  CaptureLog log;
  log.Open(dir / "LOG.TXT", false);
  // Hits the block write that the 1024th byte sets off; the ten bytes after it go out at Close.
  pc::ArmDosFault(1, pc::DosFault::kShortWrite);
  for (int i = 0; i < 1024; ++i) log.PutByte('a');
  ASSERT_TRUE(pc::DosFaultFired());
  pc::ResetDosCallCount();
  for (int i = 0; i < 10; ++i) log.PutByte('b');
  log.Close();
  EXPECT_EQ(log.Result(), kDiskWriteError);
}

// A disk that fills up while logging: the close reports the write error.
TEST(CaptureLog, FullDiskIsReportedAtClose) {
  TempDir dir;
  std::string path = dir / "LOG.TXT";
  // The size limit holds for a whole process, so a child takes it and the other tests keep theirs.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Without this the signal for passing the limit would end the child before the write could
    // report anything.
    signal(SIGXFSZ, SIG_IGN);
    // Less than one block: the first write of 1024 bytes can put only 1000, which the log turns
    // into kDiskWriteError.
    rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    CaptureLog log;
    log.Open(path, false);
    for (int i = 0; i < 1500; ++i) log.PutByte('a');
    log.Close();
    // Leaves without running destructors, so the child does not touch the directory object it
    // shares with the parent.
    _exit(log.Result() == kDiskWriteError ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace terminal
