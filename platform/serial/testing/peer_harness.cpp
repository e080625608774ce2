#include "platform/serial/testing/peer_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/serial/serial_port.h"

namespace serial::testing {
namespace {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// fork + exec with the child's standard streams on the given files.
int Spawn(const std::vector<std::string>& argv, const std::string& tty, const std::string& cwd,
          const std::string& log) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid != 0) return pid;
  setsid();
  // Peers flush their unread output right after their last answer, which on
  // a pty can destroy it before socat has read it (peer_drain_shim.c).
  if (!tty.empty()) setenv("LD_PRELOAD", ZEB_PEER_DRAIN_SHIM, 1);
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
  int in = tty.empty() ? open("/dev/null", O_RDWR) : open(tty.c_str(), O_RDWR | O_NOCTTY);
  int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || err < 0) _exit(126);
  dup2(in, 0);
  dup2(in, 1);
  dup2(err, 2);
  for (int fd = 3; fd < 256; ++fd) close(fd);
  execvp(args[0], args.data());
  _exit(127);
}

int Reap(int pid, int timeout_ms, int& status) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int st;
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid) {
      status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return status;
    }
    if (r < 0) return status;
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void KillAndReap(int pid, int& status) {
  kill(pid, SIGKILL);
  Reap(pid, kPeerBoundMs, status);
}

}  // namespace

const char* PeerDrainShim() {
  return ZEB_PEER_DRAIN_SHIM;
}

bool HavePrograms(const std::vector<std::string>& programs) {
  for (const auto& p : programs)
    if (!OnPath(p)) return false;
  return true;
}

SocatPair::SocatPair(const std::string& dir) : a_(dir + "/ttyA"), b_(dir + "/ttyB") {
  pid_ = Spawn({"socat", "pty,raw,echo=0,link=" + a_, "pty,raw,echo=0,link=" + b_}, "", dir,
               dir + "/socat.log");
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPeerBoundMs);
  struct stat st;
  while (std::chrono::steady_clock::now() < end) {
    if (stat(a_.c_str(), &st) == 0 && stat(b_.c_str(), &st) == 0) {
      hold_a_ = open(a_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      hold_b_ = open(b_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      ok_ = hold_a_ >= 0 && hold_b_ >= 0;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

SocatPair::~SocatPair() {
  if (hold_a_ >= 0) close(hold_a_);
  if (hold_b_ >= 0) close(hold_b_);
  if (pid_ > 0) {
    int status = -1;
    KillAndReap(pid_, status);
  }
}

PeerProcess::PeerProcess(const std::vector<std::string>& argv, const std::string& tty,
                         const std::string& cwd)
    // Outside the peer's directory, whose contents the test checks.
    : log_path_("/tmp/zeb-peer-" + std::to_string(getpid()) + "-" +
                std::to_string(reinterpret_cast<uintptr_t>(this)) + ".log") {
  pid_ = Spawn(argv, tty, cwd, log_path_);
}

PeerProcess::~PeerProcess() {
  if (pid_ > 0 && status_ < 0) KillAndReap(pid_, status_);
  unlink(log_path_.c_str());
}

int PeerProcess::Wait(int timeout_ms) {
  if (pid_ <= 0) return -1;
  if (status_ >= 0) return status_;
  int r = Reap(pid_, timeout_ms, status_);
  if (r < 0) KillAndReap(pid_, status_);
  return r;
}

void PeerProcess::Kill() {
  if (pid_ > 0 && status_ < 0) KillAndReap(pid_, status_);
}

void PeerProcess::Signal(int sig) {
  if (pid_ > 0 && status_ < 0) kill(pid_, sig);
}

std::string PeerProcess::Log() const {
  std::ifstream f(log_path_);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

OurPort::OurPort(const std::string& tty) : port_(std::make_unique<SerialPort>()) {
  port_->OpenDevice(tty, 0, {115200, kParityNone, 8, 1}, 4096, 2078, 0);
}

OurPort::~OurPort() = default;

bool OurPort::ok() const {
  return port_->IsOpen();
}

Line& OurPort::line() {
  return *port_;
}

}  // namespace serial::testing
