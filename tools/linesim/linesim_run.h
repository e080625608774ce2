// Runs the line simulator from a test: starts the linesim binary with the
// given options, reads the pty paths it prints, and ends it by its process id.
// Every wait is bounded.
#pragma once

#include <string>
#include <vector>

namespace linesim {

class LinesimRun {
 public:
  // Starts linesim with `args` (see tools/linesim/main.cpp) and waits for its
  // pty path (two with --pair) while it runs, at most five minutes. ok()
  // tells whether it came.
  explicit LinesimRun(const std::vector<std::string>& args);
  ~LinesimRun();
  LinesimRun(const LinesimRun&) = delete;
  LinesimRun& operator=(const LinesimRun&) = delete;

  bool ok() const { return !path_a_.empty(); }
  // Side A's pty (for the program under test) and side B's (with --pair).
  const std::string& path_a() const { return path_a_; }
  const std::string& path_b() const { return path_b_; }

  // Waits at most `timeout_ms` for linesim to end by itself; its exit code,
  // or -1 when it is still running.
  int Wait(int timeout_ms);
  // Ends it (SIGTERM, then SIGKILL) and returns its exit code.
  int Stop();

 private:
  int pid_ = -1;
  int status_ = -1;
  std::string path_a_, path_b_;
};

}  // namespace linesim
