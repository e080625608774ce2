// Helpers of the Kermit interop and throughput tests: a peer program run by
// its process id with every wait bounded, a socat pty pair, the line
// simulator, and the C-Kermit and gkermit command lines.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial/serial_port.h"
#include "platform/serial/testing/peer_harness.h"

namespace serial::kermit_testing {

inline bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

inline bool HaveProgram(const std::string& name) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
    if (access((dir + name).c_str(), X_OK) == 0) return true;
  return false;
}

// The directory of this test binary, where the build also puts linesim.
inline std::string BinaryDir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string path(buf, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.find_last_of('/'));
}

class Process {
 public:
  // Runs `argv` in `cwd`; standard input and output from and to `io` when
  // given, standard error to `log`.
  Process(const std::vector<std::string>& argv, const std::string& cwd, const std::string& io,
          const std::string& log, const std::string& out = "") {
    pid_ = fork();
    if (pid_ != 0) return;
    setsid();
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (!io.empty()) {
      int fd = open(io.c_str(), O_RDWR);
      if (fd < 0) _exit(126);
      dup2(fd, 0);
      dup2(fd, 1);
    }
    if (!out.empty()) {
      int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) dup2(fd, 1);
    }
    int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (err >= 0) dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  ~Process() { Kill(); }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The exit code once it ended within `timeout_ms`; else -1 (still running).
  int Wait(int timeout_ms) {
    for (int waited = 0; pid_ > 0; waited += 20) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = -1;
        code_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        break;
      }
      if (waited >= timeout_ms) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return code_;
  }
  // Ends it at once (its whole process group).
  void Kill() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    code_ = 137;
  }

 private:
  pid_t pid_ = -1;
  int code_ = -1;
};

// Waits at most `timeout_ms` for a file to appear (and, with `min_size`, to
// hold that many bytes).
inline bool WaitForFile(const std::string& path, int timeout_ms, off_t min_size = 0) {
  for (int waited = 0; waited < timeout_ms; waited += 20) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && st.st_size >= min_size) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A socat pty pair: side A for us, side B for the peer.
class SocatPair {
 public:
  explicit SocatPair(const std::string& dir)
      : a_(dir + "/ttyA"),
        b_(dir + "/ttyB"),
        socat_({"socat", "pty,raw,echo=0,link=" + a_, "pty,raw,echo=0,link=" + b_}, dir, "",
               dir + "/socat.log") {
    ok_ = WaitForFile(a_, testing::kPeerBoundMs) && WaitForFile(b_, testing::kPeerBoundMs);
  }
  bool ok() const { return ok_; }
  const std::string& a() const { return a_; }
  const std::string& b() const { return b_; }

 private:
  std::string a_, b_;
  Process socat_;
  bool ok_ = false;
};

// The line simulator with a peer command on its far side; its pty for us is
// the first line it prints.
class NoisyLine {
 public:
  NoisyLine(const std::string& dir, const std::string& cwd, const std::string& peer_command,
            double flip, double drop, uint32_t seed)
      : sim_({BinaryDir() + "/linesim", "--peer", peer_command, "--flip", std::to_string(flip),
              "--drop", std::to_string(drop), "--seed", std::to_string(seed), "--clean", "2000",
              "--timeout", "240"},
             cwd, "", dir + "/linesim.log", dir + "/linesim.out") {
    std::string out = dir + "/linesim.out";
    for (int waited = 0; waited < testing::kPeerBoundMs && path_.empty(); waited += 20) {
      std::ifstream f(out);
      std::string line;
      if (std::getline(f, line) && f.good()) path_ = line;
      if (path_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  bool ok() const { return !path_.empty(); }
  const std::string& a() const { return path_; }
  int Wait(int timeout_ms) { return sim_.Wait(timeout_ms); }

 private:
  Process sim_;
  std::string path_;
};

// C-Kermit with windows of 15 and 1024-character packets, names as they
// stand, an existing file replaced.
inline std::string CKermitSettings() {
  return "set carrier-watch off,set flow none,set parity none,set streaming off,"
         "set window 15,set receive packet-length 1024,set send packet-length 1024,"
         "set file type binary,set file names literal,set file collision overwrite,"
         "set receive pathnames off";
}

inline std::vector<std::string> CKermit(const std::string& tty, const std::string& action) {
  return {"kermit", "-Y", "-H",     "-B", "-l",
          tty,      "-b", "115200", "-C", CKermitSettings() + "," + action + ",exit"};
}

// The same as one shell command line for the line simulator ({pty} is its
// tty). Its console is kept off the line: C-Kermit reads its keyboard during a
// transfer, and line bytes taken as keys cancel files (X) or the batch (Z).
inline std::string CKermitShell(const std::string& action) {
  return "exec kermit -Y -H -B -l {pty} -b 115200 -C '" + CKermitSettings() + "," + action +
         ",exit' </dev/null >/dev/null";
}

inline bool OpenPort(SerialPort& port, const std::string& path) {
  return port.OpenDevice(path, 1, {115200, kParityNone, 8, 1}, 4096, 2078, 0);
}

}  // namespace serial::kermit_testing
