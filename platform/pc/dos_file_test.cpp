#include "platform/pc/dos_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/pc/dos_name.h"
#include "platform/pc/dos_test_dir.h"

namespace pc {
namespace {

using DosFile = DosTestDir;

TEST_F(DosFile, WriteSeekReadTruncate) {
  int h = -1;
  ASSERT_EQ(DosCreate("DATA.BIN", 0, h), 0);
  uint32_t n = 0, pos = 0;
  ASSERT_EQ(DosWrite(h, "0123456789", 10, n), 0);
  EXPECT_EQ(n, 10u);
  struct Seek {
    int32_t offset;
    uint8_t origin;
    uint32_t position;
  };
  for (Seek s : {Seek{4, kSeekStart, 4}, Seek{2, kSeekCurrent, 6}, Seek{-3, kSeekEnd, 7},
                 Seek{5, kSeekEnd, 15}}) {
    ASSERT_EQ(DosSeek(h, s.offset, s.origin, pos), 0);
    EXPECT_EQ(pos, s.position);
  }
  EXPECT_EQ(DosSeek(h, -1, kSeekStart, pos), kDosSeekError);
  EXPECT_EQ(DosSeek(h, 0, 3, pos), kDosInvalidFunction);

  ASSERT_EQ(DosSeek(h, 6, kSeekStart, pos), 0);
  ASSERT_EQ(DosTruncate(h), 0);
  uint32_t size = 0;
  ASSERT_EQ(DosFileSize(h, size), 0);
  EXPECT_EQ(size, 6u);
  ASSERT_EQ(DosSeek(h, 2, kSeekStart, pos), 0);
  char buf[16] = {};
  ASSERT_EQ(DosRead(h, buf, sizeof buf, n), 0);  // short only at the end of the file
  EXPECT_EQ(std::string(buf, n), "2345");
  ASSERT_EQ(DosWrite(h, "x", 0, n), 0);  // a count of 0 does not cut the file
  ASSERT_EQ(DosCommit(h), 0);
  ASSERT_EQ(DosClose(h), 0);
  EXPECT_EQ(HostText("DATA.BIN"), "012345");
  EXPECT_EQ(DosClose(h), kDosInvalidHandle);
  EXPECT_EQ(DosRead(-1, buf, 1, n), kDosInvalidHandle);
}

// A positioned transfer or cut leaves the file position where it was; verify reads
// back what it wrote, at its position.
TEST_F(DosFile, PositionedTransfersKeepTheFilePosition) {
  int h = -1;
  ASSERT_EQ(DosCreate("AT.BIN", 0, h), 0);
  uint32_t n = 0, pos = 0;
  ASSERT_EQ(DosWrite(h, "0123456789", 10, n), 0);
  ASSERT_EQ(DosSeek(h, 3, kSeekStart, pos), 0);
  EXPECT_EQ(DosWriteAt(h, 12, "ab", 2, n), 0);  // past the end: the gap reads as zeros
  char buf[16] = {};
  EXPECT_EQ(DosReadAt(h, 8, buf, sizeof buf, n), 0);
  EXPECT_EQ(std::string(buf, n), std::string("89\0\0ab", 6));
  EXPECT_EQ(DosReadAt(h, -1, buf, 1, n), kDosSeekError);
  EXPECT_EQ(DosWriteAt(h, -1, "x", 1, n), kDosSeekError);
  ASSERT_EQ(DosRead(h, buf, 2, n), 0);
  EXPECT_EQ(std::string(buf, n), "34");
  EXPECT_EQ(DosTruncateAt(h, 12), 0);  // cuts "ab" off
  EXPECT_EQ(DosTruncateAt(h, -1), kDosSeekError);
  ASSERT_EQ(DosRead(h, buf, 2, n), 0);
  EXPECT_EQ(std::string(buf, n), "56");
  DosSetVerify(true);
  ArmDosFault(1, DosFault::kBadReadBack);
  EXPECT_EQ(DosWriteAt(h, 0, "Z", 1, n), kDosWriteFault);
  EXPECT_EQ(DosWriteAt(h, 1, "Y", 1, n), 0);
  DosSetVerify(false);
  ASSERT_EQ(DosClose(h), 0);
  EXPECT_EQ(HostText("AT.BIN"), std::string("ZY23456789\0\0", 12));
}

TEST_F(DosFile, HandlesAreKeptToTheirAccess) {
  HostFile("A.TXT", "abc");
  int r = -1, w = -1;
  ASSERT_EQ(DosOpen("A.TXT", kOpenRead, r), 0);
  ASSERT_EQ(DosOpen("A.TXT", kOpenWrite, w), 0);
  uint32_t n = 0;
  char c;
  EXPECT_EQ(DosWrite(r, "x", 1, n), kDosAccessDenied);
  EXPECT_EQ(DosTruncate(r), kDosAccessDenied);
  EXPECT_EQ(DosRead(w, &c, 1, n), kDosAccessDenied);
  DosClose(r);
  DosClose(w);
  EXPECT_EQ(HostText("A.TXT"), "abc");
}

TEST(DosRead, APipeGivesWhatItHas) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);  // a read that waited for more would fail instead
  ASSERT_EQ(write(fds[1], "abc", 3), 3);
  char buf[10];
  uint32_t got = 0;
  EXPECT_EQ(DosRead(fds[0], buf, sizeof buf, got), 0);
  EXPECT_EQ(got, 3u);
  close(fds[0]);
  close(fds[1]);
}

// With verify on, each write to a disk file is read back and compared: a
// read-back that differs is a write fault, the bytes staying where they went.
// Devices are not verified, and with verify off nothing is read back.
TEST_F(DosFile, VerifyAfterWriteReadsBackEveryDiskWrite) {
  EXPECT_FALSE(DosVerify());
  DosSetVerify(true);
  int rw = -1, wo = -1, dev = -1;
  ASSERT_EQ(DosCreate("V.BIN", 0, rw), 0);
  uint32_t n = 0;
  EXPECT_EQ(DosWrite(rw, "abc", 3, n), 0);
  ASSERT_EQ(DosOpen("V.BIN", kOpenWrite, wo), 0);  // read back through a second descriptor
  uint32_t pos = 0;
  ASSERT_EQ(DosSeek(wo, 0, kSeekEnd, pos), 0);
  EXPECT_EQ(DosWrite(wo, "de", 2, n), 0);

  ArmDosFault(1, DosFault::kBadReadBack);
  EXPECT_EQ(DosWrite(wo, "fg", 2, n), kDosWriteFault);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(HostText("V.BIN"), "abcdefg");

  ASSERT_EQ(DosOpen("C:\\DEV\\NULL", kOpenWrite, dev), 0);
  ArmDosFault(1, DosFault::kBadReadBack);
  EXPECT_EQ(DosWrite(dev, "xy", 2, n), 0);
  EXPECT_TRUE(DosFaultFired());

  DosSetVerify(false);
  ArmDosFault(1, DosFault::kBadReadBack);
  EXPECT_EQ(DosWrite(rw, "h", 1, n), 0);
  EXPECT_TRUE(DosFaultFired());
  for (int h : {rw, wo, dev}) EXPECT_EQ(DosClose(h), 0);
}

TEST_F(DosFile, OpenAndCreateErrors) {
  HostFile("SUB/THERE.TXT");
  setenv("ZEB_DRIVE_Q", (dir_ + "/SUB").c_str(), 1);
  ReloadDriveMap();
  struct Case {
    const char* name;
    uint8_t mode;
    uint16_t open_error;
    uint16_t create_error;
  };
  const Case cases[] = {
      {"MISSING.TXT", kOpenReadWrite, kDosFileNotFound, 0},
      {"NODIR\\X.TXT", kOpenReadWrite, kDosPathNotFound, kDosPathNotFound},
      {"SUB\\THERE.TXT\\X", kOpenRead, kDosPathNotFound, kDosPathNotFound},
      {"SUB", kOpenRead, kDosAccessDenied, kDosAccessDenied},
      {"SUB/THERE.TXT", 3, kDosInvalidAccess, 0},
      {"SUB/THERE.TXT", kOpenRead | 0x50, kDosInvalidAccess, 0},
      {"R:THERE.TXT", kOpenRead, kDosInvalidDrive, kDosInvalidDrive},
      {"Q:THERE.TXT", kOpenRead, 0, 0},
      {"Q:\\..\\..\\THERE.TXT", kOpenRead, 0, 0},  // ".." stops at the drive's root
      {"BAD*.TXT", kOpenRead, kDosPathNotFound, kDosPathNotFound},
  };
  for (const Case& c : cases) {
    int h = -1;
    EXPECT_EQ(DosOpen(c.name, c.mode, h), c.open_error) << c.name;
    if (h >= 0) DosClose(h);
    h = -1;
    EXPECT_EQ(DosCreate(c.name, 0, h), c.create_error) << c.name;
    if (h >= 0) DosClose(h);
    EXPECT_EQ(h >= 0, c.create_error == 0) << c.name;
  }
  int h = -1;
  EXPECT_EQ(DosCreateNew("SUB\\THERE.TXT", 0, h), kDosFileExists);
  EXPECT_EQ(h, -1);
  ASSERT_EQ(DosCreateNew("SUB\\NEW.TXT", 0, h), 0);
  DosClose(h);
}

TEST_F(DosFile, RenameNeverReplaces) {
  HostFile("OLD.DAT", "old");
  HostFile("save.sav", "keep");
  HostFile("SUB/x");
  struct Case {
    const char* from;
    const char* to;
    uint16_t error;
  };
  const Case cases[] = {
      {"OLD.DAT", "save.sav", kDosAccessDenied},
      {"OLD.DAT", "SAVE.SAV", kDosAccessDenied},  // the same file to DOS
      {"OLD.DAT", "SUB", kDosAccessDenied},
      {"NONE.DAT", "X.DAT", kDosFileNotFound},
      {"OLD.DAT", "NODIR\\X.DAT", kDosPathNotFound},
      {"OLD.DAT", "sub\\Moved.Dat", 0},
      {"SUB\\MOVED.DAT", "Back.dat", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DosRename(c.from, c.to), c.error) << c.from << " " << c.to;
  EXPECT_EQ(HostText("save.sav"), "keep");
  EXPECT_EQ(HostText("Back.dat"), "old");

  setenv("ZEB_DRIVE_Q", (dir_ + "/SUB").c_str(), 1);
  ReloadDriveMap();
  EXPECT_EQ(DosRename("Back.dat", "Q:\\BACK.DAT"), kDosNotSameDevice);
}

TEST_F(DosFile, ReadOnlyIsEnforcedByTheLayer) {
  HostFile("RO.TXT", "data");
  ASSERT_EQ(DosSetAttr("RO.TXT", kAttrReadOnly), 0);
  EXPECT_EQ(HostMode("RO.TXT") & 0222, 0u);
  uint8_t attr = 0;
  ASSERT_EQ(DosGetAttr("ro.txt", attr), 0);
  EXPECT_EQ(attr, kAttrReadOnly);
  int h = -1;
  EXPECT_EQ(DosOpen("RO.TXT", kOpenReadWrite, h), kDosAccessDenied);
  EXPECT_EQ(DosOpen("RO.TXT", kOpenWrite, h), kDosAccessDenied);
  EXPECT_EQ(DosCreate("RO.TXT", 0, h), kDosAccessDenied);
  EXPECT_EQ(DosDelete("RO.TXT"), kDosAccessDenied);
  EXPECT_EQ(HostText("RO.TXT"), "data");
  ASSERT_EQ(DosOpen("RO.TXT", kOpenRead, h), 0);
  DosClose(h);

  ASSERT_EQ(DosSetAttr("RO.TXT", 0), 0);
  ASSERT_EQ(DosOpen("RO.TXT", kOpenReadWrite, h), 0);
  DosClose(h);
  EXPECT_EQ(DosDelete("RO.TXT"), 0);

  // A file created read-only still gets a handle it can write through.
  ASSERT_EQ(DosCreate("NEWRO.TXT", kAttrReadOnly, h), 0);
  uint32_t n = 0;
  EXPECT_EQ(DosWrite(h, "ok", 2, n), 0);
  DosClose(h);
  ASSERT_EQ(DosGetAttr("NEWRO.TXT", attr), 0);
  EXPECT_EQ(attr, kAttrReadOnly);
  EXPECT_EQ(DosSetAttr("NEWRO.TXT", kAttrDirectory), kDosAccessDenied);
  // Hidden can be added to a file that stays read-only.
  ASSERT_EQ(DosSetAttr("NEWRO.TXT", kAttrReadOnly | kAttrHidden), 0);
  ASSERT_EQ(DosGetAttr("NEWRO.TXT", attr), 0);
  EXPECT_EQ(attr, kAttrReadOnly | kAttrHidden);

  // A folder without its write bit takes no new name, as a write-protected
  // disk; what it holds can still be written.
  HostFile("RODIR/OLD.TXT", "x");
  ASSERT_EQ(chmod(Host("RODIR").c_str(), 0555), 0);
  EXPECT_EQ(DosMkDir("RODIR\\SUB"), kDosAccessDenied);
  EXPECT_EQ(DosCreate("RODIR\\NEW.TXT", 0, h), kDosAccessDenied);
  ASSERT_EQ(DosCreate("RODIR\\OLD.TXT", 0, h), 0);
  DosClose(h);
  EXPECT_FALSE(std::filesystem::exists(Host("RODIR/SUB")));
  EXPECT_FALSE(std::filesystem::exists(Host("RODIR/NEW.TXT")));
  chmod(Host("RODIR").c_str(), 0755);
}

TEST_F(DosFile, PatientFilesAreCreatedOwnerOnly) {
  struct Case {
    const char* name;
    Privacy privacy;
    mode_t mode;
  };
  const Case cases[] = {
      {"PATIENTS.DAT", Privacy::kByName, 0600}, {"patients.ix", Privacy::kByName, 0600},
      {"PROVIDER.DIA", Privacy::kByName, 0600}, {"ARCHIVE.DAT", Privacy::kByName, 0600},
      {"PTRECNO", Privacy::kByName, 0600},      {"SAVE.SAV", Privacy::kByName, 0600},
      {"JUNK.SWP", Privacy::kByName, 0600},     {"MY.NOT", Privacy::kPrivate, 0600},
      {"README.TXT", Privacy::kByName, 0644},   {"COMMFIG.DAT", Privacy::kByName, 0644},
  };
  for (const Case& c : cases) {
    int h = -1;
    ASSERT_EQ(DosCreate(c.name, 0, h, c.privacy), 0) << c.name;
    DosClose(h);
    EXPECT_EQ(HostMode(c.name), c.mode) << c.name;
  }
  // Saving over an existing file keeps the mode it has.
  HostFile("PATIENTS.OLD", "x");
  chmod(Host("PATIENTS.OLD").c_str(), 0640);
  int h = -1;
  ASSERT_EQ(DosCreate("PATIENTS.OLD", 0, h), 0);
  DosClose(h);
  EXPECT_EQ(HostMode("PATIENTS.OLD"), 0640u);
  EXPECT_EQ(HostText("PATIENTS.OLD"), "");
}

TEST_F(DosFile, SharingModesAndTheExclusiveLock) {
  HostFile("PATIENTS.DAT", "x");
  int a = -1, b = -1;
  ASSERT_EQ(DosOpen("PATIENTS.DAT", kOpenReadWrite | kShareDenyAll, a), 0);
  EXPECT_EQ(DosOpen("PATIENTS.DAT", kOpenRead | kShareDenyNone, b), kDosSharingViolation);
  EXPECT_EQ(b, -1);
  ASSERT_EQ(DosOpen("PATIENTS.DAT", kOpenRead, b), 0);  // compatibility mode takes no lock
  EXPECT_EQ(DosLockExclusive(b), kDosSharingViolation);
  ASSERT_EQ(DosClose(a), 0);
  EXPECT_EQ(DosLockExclusive(b), 0);
  int c = -1;
  EXPECT_EQ(DosOpen("PATIENTS.DAT", kOpenReadWrite | kShareDenyWrite, c), kDosSharingViolation);
  int dup = -1;
  ASSERT_EQ(DosDup(b, dup), 0);
  DosClose(b);
  EXPECT_EQ(DosOpen("PATIENTS.DAT", kOpenRead | kShareDenyRead, c), kDosSharingViolation);
  DosClose(dup);
  ASSERT_EQ(DosOpen("PATIENTS.DAT", kOpenRead | kShareDenyRead, c), 0);
  DosClose(c);
}

TEST_F(DosFile, EveryHandleIsCloseOnExec) {
  HostFile("A.TXT");
  int h[4] = {-1, -1, -1, -1};
  ASSERT_EQ(DosOpen("A.TXT", kOpenRead, h[0]), 0);
  ASSERT_EQ(DosCreate("B.TXT", 0, h[1]), 0);
  ASSERT_EQ(DosCreateNew("C.TXT", 0, h[2]), 0);
  ASSERT_EQ(DosDup(h[0], h[3]), 0);
  for (int fd : h) {
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    DosClose(fd);
  }
}

TEST_F(DosFile, HiddenAndSystemAttributes) {
  int h = -1;
  ASSERT_EQ(DosCreate("JUNK.SWP", kAttrHidden | kAttrSystem, h), 0);
  DosClose(h);
  uint8_t attr = 0;
  ASSERT_EQ(DosGetAttr("JUNK.SWP", attr), 0);
  EXPECT_EQ(attr, kAttrHidden | kAttrSystem);
  // DOS will not create over a hidden or system file: its attributes must be
  // set to normal first.
  EXPECT_EQ(DosCreate("JUNK.SWP", 0, h), kDosAccessDenied);
  ASSERT_EQ(DosSetAttr("JUNK.SWP", kAttrArchive), 0);
  ASSERT_EQ(DosGetAttr("JUNK.SWP", attr), 0);
  EXPECT_EQ(attr, kAttrArchive);
  ASSERT_EQ(DosCreate("JUNK.SWP", 0, h), 0);
  DosClose(h);
  ASSERT_EQ(DosGetAttr("JUNK.SWP", attr), 0);
  EXPECT_EQ(attr, 0);
  HostFile("D/x");
  ASSERT_EQ(DosGetAttr("D", attr), 0);
  EXPECT_EQ(attr, kAttrDirectory);
  EXPECT_EQ(DosGetAttr("NONE", attr), kDosFileNotFound);
}

TEST_F(DosFile, FoldersAndTheCurrentDirectory) {
  ASSERT_EQ(DosMkDir("Sub"), 0);
  EXPECT_EQ(DosMkDir("SUB"), kDosAccessDenied);
  EXPECT_EQ(DosMkDir("NO\\SUB"), kDosPathNotFound);
  ASSERT_EQ(DosChDir("sub"), 0);
  std::string cwd;
  ASSERT_EQ(DosGetCwd(0, cwd), 0);
  EXPECT_EQ(cwd, DosUpper(DosPathOfHost(dir_ + "/Sub")).substr(2));
  EXPECT_EQ(DosRmDir("..\\SUB"), kDosRemoveCurrentDir);
  ASSERT_EQ(DosChDir(".."), 0);
  int h = -1;
  ASSERT_EQ(DosCreate("SUB\\F.TXT", 0, h), 0);
  DosClose(h);
  EXPECT_EQ(DosRmDir("SUB"), kDosAccessDenied);
  EXPECT_EQ(DosDelete("SUB"), kDosAccessDenied);
  ASSERT_EQ(DosDelete("SUB\\F.TXT"), 0);
  EXPECT_EQ(DosDelete("SUB\\F.TXT"), kDosFileNotFound);
  ASSERT_EQ(DosRmDir("SUB"), 0);
  EXPECT_EQ(DosChDir("SUB"), kDosPathNotFound);
}

TEST(DosDateTime, PacksLocalTime) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    int64_t unix_seconds;
    uint16_t date, time;
  };
  const Case cases[] = {
      {315532800, 0x0021, 0x0000},                                          // 1980-01-01 00:00:00
      {676993558, (11 << 9) | (6 << 5) | 15, (13 << 11) | (45 << 5) | 29},  // 1991-06-15 13:45:58
      {0, 0x0021, 0x0000},                                                  // before 1980
  };
  for (const Case& c : cases) {
    uint16_t d = 0, t = 0;
    DosDateTime(c.unix_seconds, d, t);
    EXPECT_EQ(d, c.date) << c.unix_seconds;
    EXPECT_EQ(t, c.time) << c.unix_seconds;
  }
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace pc
