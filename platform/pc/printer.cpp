#include "platform/pc/printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/pc/dos_error.h"
#include "platform/pc/dos_file.h"
#include "platform/pc/environment.h"
#include "platform/pc/settings.h"
#include "platform/pc/words.h"

namespace pc {
namespace {

constexpr uint8_t kReady = 0x90;
constexpr uint8_t kIoError = 0x08;
constexpr uint8_t kNotConnected = 0x4A;
// How often a write to a command whose pipe is full looks whether it ended.
constexpr int kCommandPollMs = 50;  // I/O error, time-out and ACK: no printer there

bool Executable(const std::string& name) {
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0;
  std::string path = GetEnv("PATH");
  if (path.empty()) path = "/usr/bin:/bin";
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = end > start ? path.substr(start, end - start) : ".";
    std::string candidate = dir + "/" + name;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A file without its owner's write bit is read-only, as the DOS layer has it,
// even to a program running as root.
bool IsReadOnlyFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

}  // namespace

Printer::Printer(std::string target) : target_(std::move(target)) {}

Printer::~Printer() {
  Close();
}

std::vector<std::string> Printer::CommandArgs() const {
  std::vector<std::string> args;
  for (std::string_view w : SplitWords(std::string_view(target_).substr(1))) args.emplace_back(w);
  return args;
}

uint8_t Printer::Status() const {
  if (IsCommand()) {
    std::vector<std::string> args = CommandArgs();
    return !args.empty() && Executable(args[0]) ? kReady : kIoError;
  }
  struct stat st;
  if (::stat(target_.c_str(), &st) != 0) {
    if (IsDevicePath()) return kNotConnected;
    return ::access(DirectoryOf(target_).c_str(), W_OK | X_OK) == 0 ? kReady : kIoError;
  }
  if (S_ISCHR(st.st_mode)) {
    int fd = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return kIoError;
    int lines = 0;
    uint8_t status = kReady;
    // The port's status lines; the BIOS reports ACK and ERROR inverted.
    if (::ioctl(fd, LPGETSTATUS, &lines) == 0) status = static_cast<uint8_t>((lines & 0xF8) ^ 0x48);
    ::close(fd);
    return status;
  }
  // A file or a named pipe takes the job; a folder cannot.
  const bool takes_bytes = S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode);
  const bool writable = !IsReadOnlyFile(target_) && ::access(target_.c_str(), W_OK) == 0;
  return takes_bytes && writable ? kReady : kIoError;
}

uint16_t Printer::Open() {
  // A command that stops reading must give a write error, not end the program.
  ::signal(SIGPIPE, SIG_IGN);
  if (!IsCommand()) {
    if (IsReadOnlyFile(target_)) return kDosAccessDenied;
    // A device is never created: a printer that is not there is not made a file.
    const int create = IsDevicePath() ? 0 : O_CREAT;
    fd_ = ::open(target_.c_str(), O_WRONLY | create | O_APPEND | O_NOCTTY | O_CLOEXEC, 0600);
    return fd_ < 0 ? DosErrorFromErrno(errno) : kDosOk;
  }
  std::vector<std::string> args = CommandArgs();
  if (args.empty()) return kDosFileNotFound;
  int pipefd[2], report[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) return DosErrorFromErrno(errno);
  if (::pipe2(report, O_CLOEXEC) != 0) {
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    return DosErrorFromErrno(errno);
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    // The job's bytes on standard input; its own output must not reach the
    // screen the program is drawing.
    ::dup2(pipefd[0], STDIN_FILENO);
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    ::signal(SIGPIPE, SIG_DFL);
    ::execvp(argv[0], argv.data());
    int err = errno;
    ssize_t ignored = ::write(report[1], &err, sizeof err);
    (void)ignored;
    ::_exit(127);
  }
  ::close(report[1]);
  if (pid < 0) {
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    ::close(report[0]);
    return DosErrorFromErrno(errno);
  }
  int err = 0;
  ssize_t got;
  do got = ::read(report[0], &err, sizeof err);
  while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof err)) {
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return DosErrorFromErrno(err);
  }
  // The read end stays open here too, so that what the command leaves
  // unread can be counted when it has ended; the writes therefore never
  // block on a full pipe (see WriteToCommand).
  ::fcntl(pipefd[1], F_SETFL, O_NONBLOCK);
  reader_ = pipefd[0];
  fd_ = pipefd[1];
  child_ = pid;
  child_ended_ = false;
  return kDosOk;
}

bool Printer::CommandEnded() {
  if (!child_ended_) {
    pid_t got;
    do got = ::waitpid(child_, &child_status_, WNOHANG);
    while (got < 0 && errno == EINTR);
    child_ended_ = got == child_;
  }
  return child_ended_;
}

uint16_t Printer::WriteToCommand(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return DosErrorFromErrno(errno);
    // The pipe is full: wait until the command reads on, or has ended
    // without reading the rest.
    if (CommandEnded()) return kDosWriteFault;
    pollfd ready{fd_, POLLOUT, 0};
    ::poll(&ready, 1, kCommandPollMs);
  }
  return kDosOk;
}

uint16_t Printer::Write(std::string_view bytes) {
  if (fd_ < 0) {
    if (uint16_t e = Open(); e != kDosOk) return e;
  }
  if (child_ > 0) return WriteToCommand(bytes);
  // A DOS write, with its fault hook; a short one means the disk is full.
  uint32_t put = 0;
  const auto count = static_cast<uint32_t>(bytes.size());
  if (uint16_t e = DosWrite(fd_, bytes.data(), count, put); e != kDosOk) return e;
  return put == count ? kDosOk : kDosWriteFault;
}

uint16_t Printer::Close() {
  if (fd_ < 0) return kDosOk;
  uint16_t result = ::close(fd_) == 0 ? kDosOk : DosErrorFromErrno(errno);
  fd_ = -1;
  if (child_ > 0) {
    if (!child_ended_) {
      while (::waitpid(child_, &child_status_, 0) < 0 && errno == EINTR) {
      }
    }
    // A command that failed, or ended leaving part of the job unread (one
    // that takes no input at all, say), has not printed it.
    int unread = 0;
    if (::ioctl(reader_, FIONREAD, &unread) != 0) unread = 0;
    ::close(reader_);
    reader_ = -1;
    child_ = -1;
    const bool succeeded = WIFEXITED(child_status_) && WEXITSTATUS(child_status_) == 0;
    if (result == kDosOk && (!succeeded || unread > 0)) result = kDosGeneralFailure;
  }
  return result;
}

void Printer::Retarget(std::string target) {
  if (!IsOpen()) target_ = std::move(target);
}

Printer& ThePrinter() {
  static Printer printer(PrinterSetting());
  printer.Retarget(PrinterSetting());
  return printer;
}

uint8_t PrinterStatus(int port) {
  return port == 1 ? ThePrinter().Status() : 0x00;
}

}  // namespace pc
