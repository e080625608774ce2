// Running other programs: DOS EXEC and the command processor.
//
// The command processor is COMSPEC when it is set, else /bin/sh, and is taken
// to be a POSIX shell: a command tail "/C command" becomes the arguments
// "-c command"; an empty tail starts it interactively; any other tail is
// split at blanks. The first word of a "/C" command that names one of this
// system's programs in DOS form ("ZEBLINK.EXE", "zeblink") becomes the path
// of that program beside the running one, never one in the current directory
// or along PATH.
//
// The first word of a "/C" command that is a DOS program file name (NAME.EXE,
// NAME.COM) but not one of this system's programs is not found (DOS 2),
// whatever the current directory or PATH hold.
//
// A child gets the real terminal: the backend hands it over and takes it back
// afterwards with a full repaint. It runs as a job of its own, its process
// group the terminal's foreground group, so that Ctrl-C and Ctrl-\ reach the
// child and what it starts, not the parent, which also ignores SIGINT and
// SIGQUIT while it waits; a child stopped by Ctrl-Z is continued, as the
// parent cannot take the terminal back from it. SIGTERM and SIGHUP to the
// parent while it waits are passed on to the child's job and, once the child
// has ended, take their own course in the parent. Under the headless backend
// the child's standard input is /dev/null, so a shell cannot wait for a
// terminal that is not there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/environment.h"

namespace pc {

struct ExecResult {
  uint16_t dos_error = 0;  // 0: the program ran; else why it could not start
  int exit_code = 0;       // its exit code; 128 + N when signal N ended it
};

// Runs `program` (a path, used as given: no PATH search) with `argv` (argv[0]
// included) and `env` (nullptr: the program's own environment); waits for it.
ExecResult Exec(const std::string& program, const std::vector<std::string>& argv,
                const Environment* env = nullptr);

std::string CommandProcessorPath();
// The argument vector for the command processor `comspec` and a DOS command
// tail; `program_dir` is where this system's programs are looked for.
std::vector<std::string> CommandProcessorArgs(const std::string& comspec, std::string_view tail,
                                              const std::string& program_dir);
// The directory of the running program.
std::string ProgramDirectory();

// DOS 2 when `tail` is a "/C" command whose program is not found, else 0.
uint16_t MissingProgram(std::string_view tail, const std::string& program_dir);

ExecResult RunCommandProcessor(std::string_view tail, const Environment* env = nullptr);

// DOS EXEC of `program` with the DOS command tail `tail`: the command
// processor reads its tail as RunCommandProcessor does; any other program
// gets the tail's words as its arguments.
ExecResult ExecWithTail(const std::string& program, std::string_view tail);

// While one stands, Ctrl-Break and Ctrl-C do nothing to this program: SIGINT
// and SIGQUIT (the terminal's keys for them while a child has it) are
// ignored, and put back as they were when it ends. Guards nest.
class BreakIgnored {
 public:
  BreakIgnored();
  ~BreakIgnored();
  BreakIgnored(const BreakIgnored&) = delete;
  BreakIgnored& operator=(const BreakIgnored&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace pc
