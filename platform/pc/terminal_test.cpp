#include "platform/pc/terminal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/pc/pty_test_child.h"

namespace pc {
namespace {

// The backend in a child on a pseudo-terminal whose TERM is each case's; a
// start that succeeds gives the terminal back and ends with 0.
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
    PtyTestChild child([&c] {
      ::setenv("TERM", c.term, 1);
      MakeTerminalBackend()->Shutdown();
    });
    EXPECT_EQ(child.Wait(), c.exit_code);
    const std::string& out = child.Output();
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    if (c.exit_code != 0) {
      // Refused before it was taken: no mouse modes, no alternate screen.
      EXPECT_EQ(out.find("\x1b[?1000h"), std::string::npos);
      EXPECT_EQ(out.find("\x1b[?1049h"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace pc
