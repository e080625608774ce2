#include "platform/pc/terminal.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace pc {
namespace {

struct Outcome {
  int exit_code = -1;
  std::string output;  // what the program wrote on its terminal
};

// Starts the terminal backend in a child on a pseudo-terminal of 80 x 25
// whose TERM is `term`; a start that succeeds gives the terminal back and
// ends with 0.
Outcome StartOn(const char* term) {
  int master = -1;
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    ::setenv("TERM", term, 1);
    std::unique_ptr<Backend> backend = MakeTerminalBackend();
    backend->Shutdown();
    ::_exit(0);
  }
  Outcome out;
  if (pid < 0) return out;
  char buf[512];
  for (;;) {
    const ssize_t got = ::read(master, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO: the child and its terminal are gone
    out.output.append(buf, static_cast<size_t>(got));
  }
  ::close(master);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) out.exit_code = WEXITSTATUS(status);
  return out;
}

TEST(TerminalBackend, RefusesATerminalItCannotDrawOn) {
  struct Case {
    const char* term;
    int exit_code;
    const char* message;
  };
  const Case cases[] = {
      {"xterm", 0, ""},
      {"zeb-no-such-terminal", 1, "ZEB cannot use this terminal (TERM=zeb-no-such-terminal)."},
      {"dumb", 1, "ZEB cannot use this terminal (TERM=dumb: it cannot move the cursor)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const Outcome out = StartOn(c.term);
    EXPECT_EQ(out.exit_code, c.exit_code);
    EXPECT_NE(out.output.find(c.message), std::string::npos) << out.output;
    if (c.exit_code != 0) {
      // Refused before it was taken: no mouse modes, no alternate screen.
      EXPECT_EQ(out.output.find("\x1b[?1000h"), std::string::npos);
      EXPECT_EQ(out.output.find("\x1b[?1049h"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace pc
