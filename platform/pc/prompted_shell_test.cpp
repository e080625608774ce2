#include "platform/pc/prompted_shell.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/pc/dos_test_dir.h"
#include "platform/pc/pty_test_child.h"

namespace pc {
namespace {

class PromptedShellTest : public DosTestDir {};

// sh and bash on a terminal, each with a start-up file of the user's that
// sets its own prompt and a variable: the reminder heads the user's prompt,
// the user's settings hold, ENV is the user's again, and EXIT returns (the
// "exit 9" after it is never reached).
TEST_F(PromptedShellTest, ReminderAfterTheUsersStartUpFileAndExitInCapitals) {
  struct Case {
    const char* comspec;
    const char* startup;  // the user's start-up file in HOME
    bool env_names_it;    // ENV names the file (sh) or the shell finds it (bash)
  };
  const Case cases[] = {
      {"/bin/sh", ".shrc", true},
      {"/bin/bash", ".bashrc", false},
  };
  const std::string reminder = "Type EXIT to return to ZEB 4.0";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comspec);
    const std::string startup = Host(c.startup);
    std::ofstream(startup) << "PS1='custom> '\nFOO=bar\n";
    Environment env{"HOME=" + dir_, "PATH=/usr/bin:/bin", "TERM=dumb"};
    if (c.env_names_it) env.push_back("ENV=" + startup);
    const std::string script = Host("script");
    const PromptedShell shell = MakePromptedShell(c.comspec, env, reminder, script);
    std::ofstream(script) << shell.script;

    PtyTestChild child([&] {
      std::vector<char*> argv, envp;
      for (const std::string& a : shell.argv) argv.push_back(const_cast<char*>(a.c_str()));
      for (const std::string& e : shell.env) envp.push_back(const_cast<char*>(e.c_str()));
      argv.push_back(nullptr);
      envp.push_back(nullptr);
      ::execve(c.comspec, argv.data(), envp.data());
      ::_exit(127);
    });
    ASSERT_TRUE(child.ReadUntil("custom> ")) << child.Output();
    child.Write("echo foo=$FOO env=$ENV.\nEXIT\nexit 9\n");
    EXPECT_EQ(child.Wait(), 0) << child.Output();
    const std::string& out = child.Output();
    EXPECT_NE(out.find(reminder + "\r\ncustom> "), std::string::npos) << out;
    EXPECT_NE(out.find("foo=bar env=" + std::string(c.env_names_it ? startup : "") + ".\r\n"),
              std::string::npos)
        << out;
  }
}

}  // namespace
}  // namespace pc
