#include "platform/serial/received_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/serial/status.h"
#include "platform/serial/testing/temp_dir.h"

namespace serial {
namespace {

using testing::ReadFileOrDie;
using testing::TempDir;
using testing::WriteFile;

TEST(SafeReceiveName, KeepsOnlyABaseNameAndRefusesTheRest) {
  struct Case {
    std::string in;
    std::string out;  // "" = refused
  } cases[] = {
      {"data.bin", "data.bin"},
      {"/etc/x", "x"},
      {"..\\x", "x"},
      {"../../x", "x"},
      {"C:\\DOS\\FILE.TXT", "FILE.TXT"},
      {"C:FILE.TXT", "FILE.TXT"},
      {"a b.Txt", "a b.Txt"},
      {"dir/", ""},
      {"..", ""},
      {".", ""},
      {"x/..", ""},
      {"", ""},
      {"C:", ""},
      {std::string("a\x01") + "b", ""},
      {"bell\x07", ""},
      {"del\x7f", ""},
      {std::string(255, 'a'), std::string(255, 'a')},
      {std::string(256, 'a'), ""},
      // The practice's own files, whatever the case and directory.
      {"PATIENTS.DAT", ""},
      {"patients.ix", ""},
      {"Patients", ""},
      {"sub/PROVIDER.DAT", ""},
      {"ARCHIVE.DAT", ""},
      {"ptrecno", ""},
      {"COMMFIG.DAT", ""},
      {"Release.FRM", ""},
      {"PTINTAKE.FRM", ""},
      {"JUNK.SWP", ""},
      {"zeb4", ""},
      {"ZEBLINK.EXE", ""},
      {"zebinst", ""},
      {"ZEB.EXE", ""},
      {"PATIENTSX.DAT", "PATIENTSX.DAT"},
      {"ARCHIVE.BAK", "ARCHIVE.BAK"},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeReceiveName(c.in), c.out) << c.in;
}

const std::vector<uint8_t> kOld = {'o', 'l', 'd', '\n'};
const std::vector<uint8_t> kNew = {'n', 'e', 'w', ' ', 'd', 'a', 't', 'a'};

mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(ReceivedFile, CommitReplacesTheTargetAndKeepsItsMode) {
  TempDir dir;
  WriteFile(dir / "f.txt", kOld);
  chmod((dir / "f.txt").c_str(), 0640);
  ReceivedFile f;
  ASSERT_EQ(f.OpenPeerNamed(dir.path(), "../f.txt"), kStatusOk);
  ASSERT_EQ(f.Write(kNew.data(), 3), kStatusOk);
  ASSERT_EQ(f.Write(kNew.data() + 3, kNew.size() - 3), kStatusOk);
  EXPECT_EQ(ReadFileOrDie(dir / "f.txt"), kOld);  // untouched until the commit
  ASSERT_EQ(f.Commit(1000000000), kStatusOk);
  EXPECT_EQ(ReadFileOrDie(dir / "f.txt"), kNew);
  EXPECT_EQ(ModeOf(dir / "f.txt"), 0640u);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"f.txt"});
  struct stat st;
  stat((dir / "f.txt").c_str(), &st);
  EXPECT_EQ(st.st_mtime, 1000000000);
}

// Writing into a set-user-ID or set-group-ID file clears those bits; a
// replacement with the peer's data must not carry them over either.
TEST(ReceivedFile, AReplacedFileLosesSetIdBits) {
  TempDir dir;
  WriteFile(dir / "tool", kOld);
  ASSERT_EQ(chmod((dir / "tool").c_str(), 06755), 0);
  ReceivedFile f;
  ASSERT_EQ(f.OpenPeerNamed(dir.path(), "tool"), kStatusOk);
  ASSERT_EQ(f.Write(kNew.data(), kNew.size()), kStatusOk);
  ASSERT_EQ(f.Commit(), kStatusOk);
  EXPECT_EQ(ModeOf(dir / "tool"), 0755u);
}

TEST(ReceivedFile, ANewFileIsOwnerOnly) {
  TempDir dir;
  ReceivedFile f;
  ASSERT_EQ(f.OpenPeerNamed(dir.path(), "new.bin"), kStatusOk);
  ASSERT_EQ(f.Commit(), kStatusOk);
  EXPECT_EQ(ModeOf(dir / "new.bin"), 0600u);
  EXPECT_TRUE(ReadFileOrDie(dir / "new.bin").empty());
}

// Whether the file system under `dir` has unnamed files.
bool HasUnnamedFiles(const std::string& dir) {
  int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

TEST(ReceivedFile, AnAbandonedFileLeavesTheOldOneAndNoTemporary) {
  TempDir dir;
  WriteFile(dir / "f.txt", kOld);
  {
    ReceivedFile f;
    ASSERT_EQ(f.OpenPeerNamed(dir.path(), "f.txt"), kStatusOk);
    ASSERT_EQ(f.Write(kNew.data(), kNew.size()), kStatusOk);
    // Unnamed until complete where it can be, else a hidden file beside it.
    EXPECT_EQ(dir.List().size(), HasUnnamedFiles(dir.path()) ? 1u : 2u);
  }
  EXPECT_EQ(ReadFileOrDie(dir / "f.txt"), kOld);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"f.txt"});
}

// A receiver killed mid-file (SIGKILL, a power cut) runs no clean-up of its
// own: its partial file must not outlive it, whatever the file system.
TEST(ReceivedFile, APartialFileDoesNotOutliveItsProcess) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ReceivedFile f;
    bool ok = f.OpenPeerNamed(dir.path(), "visits.txt") == kStatusOk &&
              f.Write(kNew.data(), kNew.size()) == kStatusOk;
    char c = ok ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  if (HasUnnamedFiles(dir.path())) {
    EXPECT_TRUE(dir.List().empty());
  }

  // A hidden file of a process that no longer runs, as a file system without
  // unnamed files leaves one: the next receive removes it, and nothing else.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string stale = ".zebrecv-" + std::to_string(gone) + "-0";
  const std::string live = ".zebrecv-" + std::to_string(getpid()) + "-999";
  for (const std::string& name : {stale, live, std::string(".zebrecv-notes")})
    WriteFile(dir / name, kOld);
  ReceivedFile next;
  ASSERT_EQ(next.OpenPeerNamed(dir.path(), "other.txt"), kStatusOk);
  next.Discard();
  EXPECT_EQ(dir.List(), (std::vector<std::string>{live, ".zebrecv-notes"}));
}

TEST(ReceivedFile, ASymlinkAtTheNameIsReplacedNotFollowed) {
  TempDir dir, elsewhere;
  WriteFile(elsewhere / "victim", kOld);
  ASSERT_EQ(symlink((elsewhere / "victim").c_str(), (dir / "link").c_str()), 0);
  ReceivedFile f;
  ASSERT_EQ(f.OpenPeerNamed(dir.path(), "link"), kStatusOk);
  ASSERT_EQ(f.Write(kNew.data(), kNew.size()), kStatusOk);
  ASSERT_EQ(f.Commit(), kStatusOk);
  EXPECT_EQ(ReadFileOrDie(elsewhere / "victim"), kOld);
  struct stat st;
  ASSERT_EQ(lstat((dir / "link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFileOrDie(dir / "link"), kNew);
}

TEST(ReceivedFile, RefusalsCreateNothing) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);
  ReceivedFile f;
  EXPECT_EQ(f.OpenPeerNamed(dir.path(), "PATIENTS.DAT"), kStatusNameRefused);
  EXPECT_EQ(f.OpenPeerNamed(dir.path(), "../.."), kStatusNameRefused);
  EXPECT_EQ(f.OpenPeerNamed(dir.path(), "sub"), kStatusFileCreateFailed);  // a directory
  EXPECT_EQ(f.OpenPeerNamed(dir / "missing", "x"), kStatusFileCreateFailed);
  EXPECT_EQ(f.OpenLocalPath(dir.path() + "/"), kStatusNoFilename);
  EXPECT_FALSE(f.is_open());
  EXPECT_EQ(dir.List(), std::vector<std::string>{"sub"});
}

// The local user may name any place and any file, the practice's included.
TEST(ReceivedFile, ALocalPathNamesItsOwnDirectory) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);
  ReceivedFile f;
  ASSERT_EQ(f.OpenLocalPath(dir / "sub/PATIENTS.DAT"), kStatusOk);
  ASSERT_EQ(f.Write(kNew.data(), kNew.size()), kStatusOk);
  ASSERT_EQ(f.Commit(), kStatusOk);
  EXPECT_EQ(ReadFileOrDie(dir / "sub/PATIENTS.DAT"), kNew);
}

}  // namespace
}  // namespace serial
