#include "tools/linesim/linesim_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace linesim {

LinesimRun::LinesimRun(const std::vector<std::string>& args) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return;
  std::vector<char*> argv;
  std::string program = ZEB_LINESIM_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    close(out[0]);
    close(out[1]);
    return;
  }
  if (pid == 0) {
    dup2(out[1], 1);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  pid_ = pid;
  close(out[1]);
  bool pair = false;
  for (const auto& a : args) pair = pair || a == "--pair";
  std::string text;
  size_t want = pair ? 2 : 1;
  auto lines = [&] {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
  };
  char buf[256];
  while (lines() < want) {
    pollfd pfd{out[0], POLLIN, 0};
    // Generous: on a busy machine the start may be starved for seconds, and
    // a linesim that ends early closes the pipe at once.
    if (poll(&pfd, 1, 300000) <= 0) break;
    ssize_t r = read(out[0], buf, sizeof buf);
    if (r <= 0) break;
    text.append(buf, static_cast<size_t>(r));
  }
  close(out[0]);
  if (lines() < want) return;
  size_t nl = text.find('\n');
  path_a_ = text.substr(0, nl);
  if (pair) path_b_ = text.substr(nl + 1, text.find('\n', nl + 1) - nl - 1);
}

LinesimRun::~LinesimRun() {
  Stop();
}

int LinesimRun::Wait(int timeout_ms) {
  if (pid_ < 0) return status_;
  for (int waited = 0;; waited += 10) {
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      pid_ = -1;
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return status_;
    }
    if (waited >= timeout_ms) return -1;
    usleep(10'000);
  }
}

int LinesimRun::Stop() {
  if (pid_ < 0) return status_;
  kill(pid_, SIGTERM);
  if (Wait(5000) >= 0) return status_;
  kill(pid_, SIGKILL);
  return Wait(5000);
}

}  // namespace linesim
