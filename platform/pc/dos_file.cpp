#include "platform/pc/dos_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <utility>

#include "platform/pc/dos_error.h"
#include "platform/pc/dos_fault.h"
#include "platform/pc/dos_file_internal.h"
#include "platform/pc/dos_name.h"
#include "platform/pc/drive_map.h"

namespace pc {
namespace {

using internal::InjectedDosError;

constexpr char kAttrXattr[] = "user.dos.attrib";
constexpr uint8_t kStoredAttrs = kAttrHidden | kAttrSystem | kAttrArchive;

// Hidden, system and archive bits of files on file systems without extended
// attributes, by (device, inode). Seen only by this process.
std::map<std::pair<dev_t, ino_t>, uint8_t>& FallbackAttrs() {
  static std::map<std::pair<dev_t, ino_t>, uint8_t> table;
  return table;
}

uint8_t StoredAttrs(const std::string& host, const struct stat& st) {
  char buf[16];
  ssize_t n = getxattr(host.c_str(), kAttrXattr, buf, sizeof buf - 1);
  if (n >= 0) {
    buf[n] = 0;
    return static_cast<uint8_t>(std::strtoul(buf, nullptr, 16)) & kStoredAttrs;
  }
  if (errno == ENOTSUP) {
    auto it = FallbackAttrs().find({st.st_dev, st.st_ino});
    return it == FallbackAttrs().end() ? 0 : it->second;
  }
  return 0;
}

int StoreAttrs(const std::string& host, const struct stat& st, uint8_t bits) {
  bits &= kStoredAttrs;
  int rc;
  if (bits == 0) {
    rc = removexattr(host.c_str(), kAttrXattr);
    if (rc != 0 && errno == ENODATA) rc = 0;
  } else {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", bits);
    rc = setxattr(host.c_str(), kAttrXattr, text, std::char_traits<char>::length(text), 0);
  }
  if (rc != 0 && errno == ENOTSUP) {
    if (bits == 0)
      FallbackAttrs().erase({st.st_dev, st.st_ino});
    else
      FallbackAttrs()[{st.st_dev, st.st_ino}] = bits;
    rc = 0;
  }
  return rc;
}

}  // namespace

uint8_t internal::HostAttrs(const std::string& host, const struct stat& st) {
  uint8_t a = StoredAttrs(host, st);
  if (S_ISDIR(st.st_mode)) a |= kAttrDirectory;
  if ((st.st_mode & S_IWUSR) == 0) a |= kAttrReadOnly;
  return a;
}

namespace {

// A folder without its owner-write bit is read-only to this layer: no file
// or folder is made in it, even by a process running as root, so that a
// write-protected medium behaves the same for every user.
bool FolderTakesNewNames(const std::string& host) {
  std::string folder = host.substr(0, host.find_last_of('/') + 1);
  struct stat st;
  return folder.empty() || stat(folder.c_str(), &st) != 0 || (st.st_mode & S_IWUSR) != 0;
}

template <typename F>
auto NoIntr(F f) {
  decltype(f()) rc;
  do rc = f();
  while (rc < 0 && errno == EINTR);
  return rc;
}

uint16_t CreateWith(std::string_view name, uint8_t attr, int& handle, Privacy privacy,
                    bool must_be_new) {
  handle = -1;
  if (attr & ~(kAttrReadOnly | kStoredAttrs)) return DosRefuse(kDosAccessDenied);
  std::string host;
  if (uint16_t e = ResolveDosName(name, NameUse::kCreate, host)) return e;
  struct stat st;
  if (stat(host.c_str(), &st) == 0) {
    if (must_be_new) return DosRefuse(kDosFileExists);
    if (S_ISDIR(st.st_mode)) return DosRefuse(kDosAccessDenied);
    if (internal::HostAttrs(host, st) & (kAttrReadOnly | kAttrHidden | kAttrSystem))
      return DosRefuse(kDosAccessDenied);
  } else if (!FolderTakesNewNames(host)) {
    return DosRefuse(kDosAccessDenied);
  }
  const bool owner_only = privacy == Privacy::kPrivate || IsPrivateFileName(name);
  const int flags = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | (must_be_new ? O_EXCL : 0);
  int fd = NoIntr([&] { return open(host.c_str(), flags, owner_only ? 0600 : 0666); });
  if (fd < 0) return DosFail(errno);
  if (fstat(fd, &st) != 0 || StoreAttrs(host, st, attr) != 0 ||
      ((attr & kAttrReadOnly) && fchmod(fd, st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) != 0)) {
    int err = errno;
    close(fd);
    return DosFail(err);
  }
  handle = fd;
  return kDosOk;
}

// "Drive not ready" from the host shows as the not-ready condition, as the
// critical-error handler raised it.
uint16_t FailNow() {
  return DosFail(errno);
}

// A transfer on an open handle failed. A handle open for the other
// direction only is "access denied" to DOS, not an invalid handle.
uint16_t FailOnHandle(int handle) {
  const int err = errno;
  if ((err == EBADF || err == EINVAL) && fcntl(handle, F_GETFL) >= 0) return DosFail(EACCES);
  return DosFail(err);
}

}  // namespace

uint16_t DosOpen(std::string_view name, uint8_t mode, int& handle) {
  if (uint16_t injected = InjectedDosError()) return injected;
  handle = -1;
  int flags;
  switch (mode & 0x07) {
    case kOpenRead:
      flags = O_RDONLY;
      break;
    case kOpenWrite:
      flags = O_WRONLY;
      break;
    case kOpenReadWrite:
      flags = O_RDWR;
      break;
    default:
      return DosRefuse(kDosInvalidAccess);
  }
  const uint8_t share = mode & 0x70;
  if (share > kShareDenyNone || (mode & 0x08)) return DosRefuse(kDosInvalidAccess);
  std::string host;
  if (uint16_t e = ResolveDosName(name, NameUse::kExisting, host)) return e;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return FailNow();
  if (S_ISDIR(st.st_mode)) return DosRefuse(kDosAccessDenied);
  if (flags != O_RDONLY && (st.st_mode & S_IWUSR) == 0) return DosRefuse(kDosAccessDenied);
  int fd = NoIntr([&] { return open(host.c_str(), flags | O_CLOEXEC); });
  if (fd < 0) return FailNow();
  if (share != kShareCompat) {
    int op = (share == kShareDenyNone ? LOCK_SH : LOCK_EX) | LOCK_NB;
    if (NoIntr([&] { return flock(fd, op); }) != 0) {
      int err = errno;
      close(fd);
      return DosFail(err);
    }
  }
  handle = fd;
  return kDosOk;
}

uint16_t DosCreate(std::string_view name, uint8_t attr, int& handle, Privacy privacy) {
  if (uint16_t injected = InjectedDosError()) return injected;
  return CreateWith(name, attr, handle, privacy, false);
}

uint16_t DosCreateNew(std::string_view name, uint8_t attr, int& handle, Privacy privacy) {
  if (uint16_t injected = InjectedDosError()) return injected;
  return CreateWith(name, attr, handle, privacy, true);
}

uint16_t DosCreateLocked(std::string_view name, uint8_t attr, int& handle) {
  if (uint16_t injected = InjectedDosError()) return injected;
  handle = -1;
  if (attr & ~kStoredAttrs) return DosRefuse(kDosAccessDenied);
  std::string host;
  if (uint16_t e = ResolveDosName(name, NameUse::kCreate, host)) return e;
  struct stat st;
  if (lstat(host.c_str(), &st) != 0 && !FolderTakesNewNames(host))
    return DosRefuse(kDosAccessDenied);
  int fd =
      NoIntr([&] { return open(host.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600); });
  if (fd < 0) return errno == ELOOP ? DosRefuse(kDosAccessDenied) : DosFail(errno);
  uint16_t error = kDosOk;
  if (fstat(fd, &st) != 0)
    error = DosFail(errno);
  else if (!S_ISREG(st.st_mode))
    error = DosRefuse(kDosAccessDenied);
  else if (NoIntr([&] { return flock(fd, LOCK_EX | LOCK_NB); }) != 0 || ftruncate(fd, 0) != 0)
    error = DosFail(errno);
  else if ((error = DosMakeOwnerOnly(fd)) == kDosOk && StoreAttrs(host, st, attr) != 0)
    error = DosFail(errno);
  if (error != kDosOk) {
    close(fd);
    return error;
  }
  handle = fd;
  return kDosOk;
}

uint16_t DosClose(int handle) {
  if (uint16_t injected = InjectedDosError()) return injected;
  if (handle < 0) return DosFail(EBADF);
  // Linux releases the descriptor even when close reports EINTR, so it is
  // never retried.
  if (close(handle) != 0 && errno != EINTR) return FailNow();
  return kDosOk;
}

uint16_t DosMakeOwnerOnly(int handle) {
  constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;
  struct stat st;
  if (fstat(handle, &st) != 0) return FailNow();
  if ((st.st_mode & 07777) == kOwnerOnly) return kDosOk;
  if (fchmod(handle, kOwnerOnly) == 0) return kDosOk;
  if (errno == EPERM && st.st_uid == geteuid()) return kDosOk;
  return FailNow();
}

namespace {

// Reads up to `count` bytes at `position`, or at the file position when it is
// negative (which it then moves on).
uint16_t ReadFrom(int handle, int64_t position, void* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  if (uint16_t injected = InjectedDosError()) return injected;
  auto* p = static_cast<char*>(buffer);
  while (got < count) {
    ssize_t n = NoIntr([&] {
      return position < 0 ? read(handle, p + got, count - got)
                          : pread(handle, p + got, count - got, position + got);
    });
    if (n < 0) {
      return FailOnHandle(handle);
    }
    if (n == 0) break;
    got += static_cast<uint32_t>(n);
    // A terminal or pipe gives what it has, as the DOS console gives a line;
    // only a regular file is read on to the count or its end.
    struct stat st;
    if (got < count && (fstat(handle, &st) != 0 || !S_ISREG(st.st_mode))) break;
  }
  return kDosOk;
}

}  // namespace

uint16_t DosRead(int handle, void* buffer, uint32_t count, uint32_t& got) {
  return ReadFrom(handle, -1, buffer, count, got);
}

uint16_t DosReadAt(int handle, int32_t position, void* buffer, uint32_t count, uint32_t& got) {
  if (position < 0) {
    got = 0;
    return DosRefuse(kDosSeekError);
  }
  return ReadFrom(handle, position, buffer, count, got);
}

namespace {

bool verify = false;

// Reads back the `count` bytes just written before `end` in `handle` and
// compares them with `written`; a handle open for writing only is read
// through a second descriptor of the same open file.
bool ReadBackMatches(int handle, off_t end, const char* written, uint32_t count, bool corrupt) {
  if (fdatasync(handle) != 0) return false;
  if (end < static_cast<off_t>(count)) return false;
  int reader = handle;
  if ((fcntl(handle, F_GETFL) & O_ACCMODE) == O_WRONLY) {
    reader = open(("/proc/self/fd/" + std::to_string(handle)).c_str(), O_RDONLY | O_CLOEXEC);
    if (reader < 0) return false;
  }
  std::string back(count, '\0');
  uint32_t got = 0;
  while (got < count) {
    ssize_t n =
        NoIntr([&] { return pread(reader, back.data() + got, count - got, end - count + got); });
    if (n <= 0) break;
    got += static_cast<uint32_t>(n);
  }
  if (reader != handle) close(reader);
  if (corrupt && count > 0) back[0] = static_cast<char>(~back[0]);
  return got == count && back.compare(0, count, written, count) == 0;
}

}  // namespace

void DosSetVerify(bool on) {
  verify = on;
}

bool DosVerify() {
  return verify;
}

namespace {

// Writes `count` bytes at `position`, or at the file position when it is
// negative (which it then moves on).
uint16_t WriteTo(int handle, int64_t position, const void* buffer, uint32_t count, uint32_t& put) {
  put = 0;
  DosFault f = internal::CountDosCall(true);
  if (f == DosFault::kShortWrite)
    count /= 2;
  else if (uint16_t injected = internal::FaultError(f))
    return injected;
  const auto* p = static_cast<const char*>(buffer);
  while (put < count) {
    ssize_t n = NoIntr([&] {
      return position < 0 ? write(handle, p + put, count - put)
                          : pwrite(handle, p + put, count - put, position + put);
    });
    if (n < 0) {
      if (errno != ENOSPC && errno != EDQUOT && errno != EFBIG) return FailOnHandle(handle);
      DosFail(errno);
      break;
    }
    put += static_cast<uint32_t>(n);
  }
  struct stat st;
  if (verify && put > 0 && fstat(handle, &st) == 0 && S_ISREG(st.st_mode)) {
    const off_t end = position < 0 ? lseek(handle, 0, SEEK_CUR) : position + put;
    if (!ReadBackMatches(handle, end, p, put, f == DosFault::kBadReadBack)) {
      return DosRefuse(kDosWriteFault);
    }
  }
  return kDosOk;
}

}  // namespace

uint16_t DosWrite(int handle, const void* buffer, uint32_t count, uint32_t& put) {
  return WriteTo(handle, -1, buffer, count, put);
}

uint16_t DosWriteAt(int handle, int32_t position, const void* buffer, uint32_t count,
                    uint32_t& put) {
  if (position < 0) {
    put = 0;
    return DosRefuse(kDosSeekError);
  }
  return WriteTo(handle, position, buffer, count, put);
}

uint16_t DosSeek(int handle, int32_t offset, uint8_t origin, uint32_t& position) {
  if (uint16_t injected = InjectedDosError()) return injected;
  int whence;
  switch (origin) {
    case kSeekStart:
      whence = SEEK_SET;
      break;
    case kSeekCurrent:
      whence = SEEK_CUR;
      break;
    case kSeekEnd:
      whence = SEEK_END;
      break;
    default:
      return DosRefuse(kDosInvalidFunction);
  }
  off_t base = 0;
  if (whence != SEEK_SET) {
    base = lseek(handle, 0, whence);
    if (base < 0) return FailNow();
  }
  int64_t target = static_cast<int64_t>(base) + offset;
  if (target < 0 || target > INT32_MAX) return DosRefuse(kDosSeekError);
  if (lseek(handle, static_cast<off_t>(target), SEEK_SET) < 0) return FailNow();
  position = static_cast<uint32_t>(target);
  return kDosOk;
}

uint16_t DosTruncate(int handle) {
  if (uint16_t injected = InjectedDosError()) return injected;
  off_t here = lseek(handle, 0, SEEK_CUR);
  if (here < 0) return FailNow();
  if (NoIntr([&] { return ftruncate(handle, here); }) != 0) {
    return FailOnHandle(handle);
  }
  return kDosOk;
}

uint16_t DosTruncateAt(int handle, int32_t size) {
  if (size < 0) return DosRefuse(kDosSeekError);
  if (uint16_t injected = InjectedDosError()) return injected;
  if (NoIntr([&] { return ftruncate(handle, size); }) != 0) return FailOnHandle(handle);
  return kDosOk;
}

uint16_t DosCommit(int handle) {
  if (uint16_t injected = InjectedDosError()) return injected;
  // fdatasync puts the data and every change of the size on the disk, as
  // fsync does; only the times may follow later, and nothing reads them back
  // to find its data.
  if (fdatasync(handle) != 0) return FailNow();
  return kDosOk;
}

uint16_t DosDup(int handle, int& copy) {
  if (uint16_t injected = InjectedDosError()) return injected;
  copy = -1;
  int fd = fcntl(handle, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return FailNow();
  copy = fd;
  return kDosOk;
}

uint16_t DosLockExclusive(int handle) {
  if (uint16_t injected = InjectedDosError()) return injected;
  if (NoIntr([&] { return flock(handle, LOCK_EX | LOCK_NB); }) != 0) return FailNow();
  return kDosOk;
}

uint16_t DosDelete(std::string_view name) {
  if (uint16_t injected = InjectedDosError()) return injected;
  std::string host;
  if (uint16_t e = ResolveDosName(name, NameUse::kExisting, host)) return e;
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return FailNow();
  if (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return DosRefuse(kDosAccessDenied);
  if (unlink(host.c_str()) != 0) return FailNow();
  FallbackAttrs().erase({st.st_dev, st.st_ino});
  return kDosOk;
}

namespace {

// rename(2) that fails with EEXIST instead of replacing. RENAME_NOREPLACE
// where the file system has it; else a hard link (which never replaces) and
// an unlink of the old name; else, where even links are missing (vfat), a
// check just before a plain rename, which only a concurrent creator can beat.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return -1;
  if (!S_ISDIR(st.st_mode)) {
    if (link(from.c_str(), to.c_str()) == 0) return unlink(from.c_str());
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return -1;
  }
  if (lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return rename(from.c_str(), to.c_str());
}

}  // namespace

uint16_t DosRename(std::string_view from, std::string_view to) {
  if (uint16_t injected = InjectedDosError()) return injected;
  std::string old_host, new_host;
  char old_drive = 0, new_drive = 0;
  if (uint16_t e = ResolveDosName(from, NameUse::kExisting, old_host, &old_drive)) return e;
  if (uint16_t e = ResolveDosName(to, NameUse::kCreate, new_host, &new_drive)) return e;
  if (old_drive != new_drive) return DosRefuse(kDosNotSameDevice);
  if (RenameNoReplace(old_host, new_host) != 0) {
    if (errno == EEXIST) return DosFail(EACCES);
    return FailNow();
  }
  return kDosOk;
}

uint16_t DosGetAttr(std::string_view name, uint8_t& attr) {
  if (uint16_t injected = InjectedDosError()) return injected;
  attr = 0;
  std::string host;
  if (uint16_t e = ResolveDosName(name, NameUse::kExisting, host)) return e;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return FailNow();
  attr = internal::HostAttrs(host, st);
  return kDosOk;
}

uint16_t DosSetAttr(std::string_view name, uint8_t attr) {
  if (uint16_t injected = InjectedDosError()) return injected;
  if (attr & (kAttrVolume | kAttrDirectory | 0xC0)) return DosRefuse(kDosAccessDenied);
  std::string host;
  if (uint16_t e = ResolveDosName(name, NameUse::kExisting, host)) return e;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return FailNow();
  // Changing an extended attribute needs write permission (for all but
  // root), so the file is writable while it changes.
  const mode_t mode = st.st_mode & 07777;
  const mode_t writable = mode | S_IWUSR;
  const mode_t wanted = (attr & kAttrReadOnly) ? mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : writable;
  if (writable != mode && chmod(host.c_str(), writable) != 0) return FailNow();
  if (StoreAttrs(host, st, attr) != 0) {
    int err = errno;
    if (writable != mode) chmod(host.c_str(), mode);
    return DosFail(err);
  }
  if (wanted != writable && chmod(host.c_str(), wanted) != 0) return FailNow();
  return kDosOk;
}

uint16_t DosFileSize(int handle, uint32_t& size) {
  if (uint16_t injected = InjectedDosError()) return injected;
  size = 0;
  struct stat st;
  if (fstat(handle, &st) != 0) return FailNow();
  size = st.st_size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(st.st_size);
  return kDosOk;
}

void DosDateTime(int64_t unix_seconds, uint16_t& date, uint16_t& time) {
  std::time_t t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) {
    date = (1 << 5) | 1;
    time = 0;
    return;
  }
  int year = tm.tm_year - 80;
  if (year > 127) year = 127;
  date = static_cast<uint16_t>(year << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  time = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

uint16_t DosGetFileTime(int handle, uint16_t& date, uint16_t& time) {
  if (uint16_t injected = InjectedDosError()) return injected;
  date = time = 0;
  struct stat st;
  if (fstat(handle, &st) != 0) return FailNow();
  DosDateTime(st.st_mtime, date, time);
  return kDosOk;
}

uint16_t DosMkDir(std::string_view name) {
  if (uint16_t injected = InjectedDosError()) return injected;
  std::string host;
  if (uint16_t e = ResolveDosName(name, NameUse::kCreate, host)) return e;
  struct stat st;
  if (lstat(host.c_str(), &st) == 0 || !FolderTakesNewNames(host))
    return DosRefuse(kDosAccessDenied);
  if (mkdir(host.c_str(), 0777) != 0) return FailNow();
  return kDosOk;
}

uint16_t DosRmDir(std::string_view name) {
  if (uint16_t injected = InjectedDosError()) return injected;
  std::string host;
  if (uint16_t e = ResolveDosName(name, NameUse::kExisting, host)) return e;
  for (char letter : DriveLetters())
    if (DriveCwd(*FindDrive(letter)) == host) return DosRefuse(kDosRemoveCurrentDir);
  if (rmdir(host.c_str()) != 0) return FailNow();
  return kDosOk;
}

uint16_t DosChDir(std::string_view name) {
  if (uint16_t injected = InjectedDosError()) return injected;
  std::string host;
  char letter = 0;
  uint16_t e = ResolveDosName(name, NameUse::kExisting, host, &letter);
  if (e == kDosFileNotFound) return DosRefuse(kDosPathNotFound);
  if (e) return e;
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DosRefuse(kDosPathNotFound);
  if (letter == 0) {
    if (chdir(host.c_str()) != 0) return FailNow();
    return kDosOk;
  }
  return SetDriveCwd(letter, host);
}

uint16_t DosGetCwd(char drive, std::string& dir) {
  if (uint16_t injected = InjectedDosError()) return injected;
  dir.clear();
  const Drive* d = FindDrive(drive == 0 ? CurrentDrive() : drive);
  if (!d) return DosRefuse(kDosInvalidDrive);
  dir = DosPathOfHost(DriveCwd(*d), d->letter).substr(2);
  return kDosOk;
}

}  // namespace pc
