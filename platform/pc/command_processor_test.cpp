#include "platform/pc/command_processor.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/pc/dos_test_dir.h"
#include "platform/pc/headless.h"

namespace pc {
namespace {

using Args = std::vector<std::string>;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteScript(const std::string& path, const std::string& body) {
  std::ofstream(path) << body;
  chmod(path.c_str(), 0755);
}

class CommandProcessor : public DosTestDir {};

TEST_F(CommandProcessor, TailBecomesArguments) {
  std::string bin = dir_ + "/it's bin";
  std::filesystem::create_directory(bin);
  WriteScript(bin + "/zeblink", "#!/bin/sh\n");
  std::ofstream(bin + "/notes") << "not executable";
  const std::string quoted = "'" + dir_ + "/it'\\''s bin/zeblink'";
  struct Case {
    const char* tail;
    Args args;
  } cases[] = {
      {"", {"/bin/sh"}},
      {"   ", {"/bin/sh"}},
      {"/C echo hi", {"/bin/sh", "-c", "echo hi"}},
      {" /c  echo  hi", {"/bin/sh", "-c", "echo  hi"}},
      {"/C", {"/bin/sh", "-c", ""}},
      {"/Cecho", {"/bin/sh", "/Cecho"}},
      {"/K x  y", {"/bin/sh", "/K", "x", "y"}},
      {"/C ZEBLINK.EXE", {"/bin/sh", "-c", quoted}},
      {"/C zeblink.exe COMMFIG.DAT", {"/bin/sh", "-c", quoted + " COMMFIG.DAT"}},
      {"/C ZebLink", {"/bin/sh", "-c", quoted}},
      {"/C .\\ZEBLINK.EXE", {"/bin/sh", "-c", ".\\ZEBLINK.EXE"}},
      {"/C C:ZEBLINK.EXE", {"/bin/sh", "-c", "C:ZEBLINK.EXE"}},
      {"/C ZEBLINK.BAT", {"/bin/sh", "-c", "ZEBLINK.BAT"}},
      {"/C NOTES.EXE", {"/bin/sh", "-c", "NOTES.EXE"}},  // not executable: not ours
      {"/C zeb", {"/bin/sh", "-c", "zeb"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CommandProcessorArgs("/bin/sh", c.tail, bin), c.args) << '"' << c.tail << '"';
  EXPECT_EQ(CommandProcessorArgs("/bin/sh", "/C zeblink", dir_ + "/elsewhere"),
            (Args{"/bin/sh", "-c", "zeblink"}));
}

TEST_F(CommandProcessor, ComspecRunsWithTheTailAndTheGivenEnvironment) {
  Headless h;
  std::string stub = dir_ + "/stub.sh";
  WriteScript(stub,
              "#!/bin/sh\n"
              "printf '%s\\n' \"$@\" > args.txt\n"
              "printf '%s\\n' \"$PROMPT\" > prompt.txt\n"
              "read line; echo \"stdin:$line\" >> args.txt\n"
              "exit 3\n");
  setenv("COMSPEC", stub.c_str(), 1);
  EXPECT_EQ(CommandProcessorPath(), stub);
  Environment env = EnvironmentWith(CurrentEnvironment(), "PROMPT", "Type EXIT $P$G");
  ExecResult r = RunCommandProcessor("/C echo hi", &env);
  unsetenv("COMSPEC");
  EXPECT_EQ(r.dos_error, 0);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(ReadAll("args.txt"), "-c\necho hi\nstdin:\n");  // headless: stdin is /dev/null
  EXPECT_EQ(ReadAll("prompt.txt"), "Type EXIT $P$G\n");
  EXPECT_EQ(h.Suspends(), 1);
  EXPECT_EQ(CommandProcessorPath(), "/bin/sh");
}

TEST_F(CommandProcessor, ProgramsThatCannotStartGiveDosErrors) {
  Headless h;
  std::ofstream("plain.txt") << "text";
  WriteScript("noformat",
              "\x7f"
              "ELF garbage");
  struct Case {
    std::string program;
    uint16_t dos_error;
  } cases[] = {
      {dir_ + "/missing", kDosFileNotFound},
      {dir_ + "/plain.txt", kDosAccessDenied},
      {dir_ + "/noformat", kDosBadFormat},
  };
  for (const Case& c : cases) {
    ExecResult r = Exec(c.program, {c.program});
    EXPECT_EQ(r.dos_error, c.dos_error) << c.program;
  }
}

TEST_F(CommandProcessor, ExitCodesAndSignals) {
  Headless h;
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  // The child's Ctrl-C reaches the parent's process group too; the parent
  // must outlive it and get its own handling back.
  ExecResult r = Exec("/bin/sh", {"sh", "-c", "kill -INT $PPID; kill -TERM $$"});
  EXPECT_EQ(r.dos_error, 0);
  EXPECT_EQ(r.exit_code, 128 + SIGTERM);
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  EXPECT_EQ(Exec("/bin/sh", {"sh", "-c", "exit 255"}).exit_code, 255);
}

TEST(Environment, WithOneVariableChanged) {
  Environment env{"PATH=/bin", "PROMPT=$P$G", "PROMPTX=1"};
  EXPECT_EQ(EnvironmentWith(env, "PROMPT", "x"),
            (Environment{"PATH=/bin", "PROMPT=x", "PROMPTX=1"}));
  EXPECT_EQ(EnvironmentWith(env, "PS1", "y"),
            (Environment{"PATH=/bin", "PROMPT=$P$G", "PROMPTX=1", "PS1=y"}));
  EXPECT_EQ(EnvironmentWith({"PROMPTX=1"}, "PROMPT", "z"), (Environment{"PROMPTX=1", "PROMPT=z"}));
  unsetenv("ZEB_SURELY_UNSET");
  EXPECT_EQ(GetEnv("ZEB_SURELY_UNSET"), "");
}

}  // namespace
}  // namespace pc
