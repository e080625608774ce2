#include "platform/serial/received_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/serial/status.h"

namespace serial {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

std::atomic<unsigned> temp_counter{0};

constexpr std::string_view kTempPrefix = ".zebrecv-";

std::string NewTempName() {
  return std::string(kTempPrefix) + std::to_string(getpid()) + "-" + std::to_string(temp_counter++);
}

// The process a temporary name belongs to, or 0 when the name is not one.
pid_t TempNameOwner(std::string_view name) {
  if (name.substr(0, kTempPrefix.size()) != kTempPrefix) return 0;
  name.remove_prefix(kTempPrefix.size());
  size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos) return 0;
  pid_t pid = 0;
  for (char c : name.substr(0, dash)) {
    if (c < '0' || c > '9' || pid > 10000000) return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// Removes the temporary files that processes which no longer run left in the
// directory (killed, or the machine went down, mid-download). The files of
// running processes, ours included, are theirs to finish.
void RemoveStaleTemporaries(int dir_fd) {
  int scan_fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (scan_fd < 0) return;
  DIR* d = fdopendir(scan_fd);
  if (!d) {
    close(scan_fd);
    return;
  }
  while (dirent* e = readdir(d)) {
    pid_t owner = TempNameOwner(e->d_name);
    if (owner <= 0 || kill(owner, 0) == 0 || errno != ESRCH) continue;
    struct stat st;
    if (fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      unlinkat(dir_fd, e->d_name, 0);
  }
  closedir(d);
}

// Gives the unnamed file open as `fd` the name `name` in `dir_fd`.
bool LinkUnnamed(int fd, int dir_fd, const std::string& name) {
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, proc.c_str(), dir_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
         linkat(fd, "", dir_fd, name.c_str(), AT_EMPTY_PATH) == 0;
}

}  // namespace

bool IsPracticeFile(std::string_view base) {
  // Keyed files come with .DAT, .IX, .DIA, .SAV and .MSG companions.
  for (std::string_view keyed : {"PATIENTS", "PROVIDER"}) {
    if (EqualsNoCase(base, keyed) || StartsWithNoCase(base, std::string(keyed) + ".")) return true;
  }
  for (std::string_view f :
       {"ARCHIVE.DAT", "PTRECNO", "COMMFIG.DAT", "release.frm", "PTINTAKE.FRM", "JUNK.SWP", "zeb4",
        "zeblink", "zebinst", "ZEB4.EXE", "ZEBLINK.EXE", "ZEBINST.EXE", "ZEB.EXE"}) {
    if (EqualsNoCase(base, f)) return true;
  }
  return false;
}

std::string SafeReceiveName(std::string_view name) {
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return "";
  }
  size_t cut = name.find_last_of("/\\");
  bool had_directory = cut != std::string_view::npos;
  if (had_directory) name.remove_prefix(cut + 1);
  // "C:NAME" names a file on drive C; only the name is kept.
  if (!had_directory && name.size() >= 2 && name[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(name[0])))
    name.remove_prefix(2);
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return "";
  if (IsPracticeFile(name)) return "";
  return std::string(name);
}

int ReceivedFile::OpenPeerNamed(const std::string& dir, std::string_view peer_name) {
  std::string base = SafeReceiveName(peer_name);
  if (base.empty()) return kStatusNameRefused;
  return Open(dir.empty() ? "." : dir, base);
}

int ReceivedFile::OpenLocalPath(std::string_view path) {
  size_t cut = path.find_last_of('/');
  std::string dir = cut == std::string_view::npos ? "." : std::string(path.substr(0, cut + 1));
  std::string base(cut == std::string_view::npos ? path : path.substr(cut + 1));
  if (base.empty()) return kStatusNoFilename;
  return Open(dir, base);
}

int ReceivedFile::Open(const std::string& dir, const std::string& name) {
  Discard();
  dir_fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd_ < 0) return kStatusFileCreateFailed;
  mode_t mode = 0600;
  struct stat st;
  if (fstatat(dir_fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) {
      Discard();
      return kStatusFileCreateFailed;
    }
    // The permissions, never the set-ID bits: those do not survive a write
    // into the file either.
    if (S_ISREG(st.st_mode)) mode = st.st_mode & 0777;
  }
  RemoveStaleTemporaries(dir_fd_);
  // An unnamed file, where the file system has them and it can be linked in
  // later: nothing of a partial download can then be left behind, whatever
  // ends the process. Elsewhere a hidden named file, which the next receive
  // into this directory removes should this process die before it does.
  if (access("/proc/self/fd", X_OK) == 0)
    fd_ = openat(dir_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  unnamed_ = fd_ >= 0;
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_name_ = NewTempName();
    fd_ = openat(dir_fd_, temp_name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 mode);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    temp_name_.clear();
    Discard();
    return kStatusFileCreateFailed;
  }
  // The umask must not widen or narrow what was decided above.
  fchmod(fd_, mode);
  name_ = name;
  written_ = 0;
  return kStatusOk;
}

int ReceivedFile::Write(const uint8_t* data, size_t n) {
  if (fd_ < 0) return kStatusFileWriteFailed;
  while (n > 0) {
    ssize_t w = write(fd_, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return kStatusFileWriteFailed;
    data += w;
    n -= static_cast<size_t>(w);
    written_ += w;
  }
  return kStatusOk;
}

int ReceivedFile::Commit(std::optional<int64_t> mtime) {
  if (fd_ < 0) return kStatusFileWriteFailed;
  bool ok = fsync(fd_) == 0;
  if (ok && mtime && *mtime > 0) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(*mtime);
    times[1].tv_nsec = 0;
    futimens(fd_, times);  // a time that cannot be set leaves the file whole
  }
  // A name is needed to rename over the target: the whole file gets one now.
  for (int attempt = 0; ok && unnamed_ && temp_name_.empty() && attempt < 100; ++attempt) {
    std::string name = NewTempName();
    if (LinkUnnamed(fd_, dir_fd_, name))
      temp_name_ = name;
    else if (errno != EEXIST)
      ok = false;
  }
  ok = ok && !temp_name_.empty();
  ok = close(fd_) == 0 && ok;
  fd_ = -1;
  ok = ok && renameat(dir_fd_, temp_name_.c_str(), dir_fd_, name_.c_str()) == 0;
  if (ok) {
    temp_name_.clear();
    fsync(dir_fd_);
  }
  Discard();
  return ok ? kStatusOk : kStatusFileWriteFailed;
}

void ReceivedFile::Discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (dir_fd_ >= 0) {
    if (!temp_name_.empty()) unlinkat(dir_fd_, temp_name_.c_str(), 0);
    close(dir_fd_);
    dir_fd_ = -1;
  }
  temp_name_.clear();
}

}  // namespace serial
