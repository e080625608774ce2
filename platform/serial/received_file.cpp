#include "platform/serial/received_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>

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
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_name_ = ".zebrecv-" + std::to_string(getpid()) + "-" + std::to_string(temp_counter++);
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
