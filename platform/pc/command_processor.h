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
// A child gets the real terminal: the backend hands it over and takes it back
// afterwards with a full repaint. Ctrl-C and Ctrl-\ reach the child only; the
// parent ignores SIGINT and SIGQUIT while it waits. Under the headless
// backend the child's standard input is /dev/null, so a shell cannot wait for
// a terminal that is not there.
#pragma once

#include <cstdint>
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

ExecResult RunCommandProcessor(std::string_view tail, const Environment* env = nullptr);

}  // namespace pc
