// For tests: a child process on a pseudo-terminal of its own (80 x 25), as a
// program runs on a real terminal. Every read waits on the child's output or
// its end, never on a time.
#pragma once

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <string_view>

namespace pc {

class PtyTestChild {
 public:
  // Runs `body` in the child; a body that returns ends the child with 0.
  explicit PtyTestChild(const std::function<void()>& body) {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      body();
      ::_exit(0);
    }
  }
  ~PtyTestChild() { Wait(); }
  PtyTestChild(const PtyTestChild&) = delete;
  PtyTestChild& operator=(const PtyTestChild&) = delete;

  // Reads until the output holds `text` (true) or the terminal is gone.
  bool ReadUntil(std::string_view text) {
    while (output_.find(text) == std::string::npos)
      if (!ReadSome()) return false;
    return true;
  }
  void Write(std::string_view text) {
    while (!text.empty()) {
      const ssize_t n = ::write(master_, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      text.remove_prefix(static_cast<size_t>(n));
    }
  }
  // Reads to the end and waits for the child: its exit code, or -1.
  int Wait() {
    if (pid_ <= 0) return -1;
    while (ReadSome()) {
    }
    ::close(master_);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exit_code_;
  }
  int ExitCode() const { return exit_code_; }
  // Everything the child wrote on its terminal so far.
  const std::string& Output() const { return output_; }

 private:
  bool ReadSome() {
    char buf[512];
    for (;;) {
      const ssize_t got = ::read(master_, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;  // EIO: the child and its terminal are gone
      output_.append(buf, static_cast<size_t>(got));
      return true;
    }
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int exit_code_ = -1;
  std::string output_;
};

}  // namespace pc
