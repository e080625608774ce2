// The command processor run for the user at its prompt, left with EXIT as a
// DOS command processor is.
//
// The command processor (COMSPEC, else /bin/sh) is taken to be a POSIX shell.
// It is started with no command, and a start-up script of ours runs after
// the user's own start-up file (bash: ~/.bashrc; any other shell: the file
// its ENV names), so that the user's settings hold and ours come last: the
// command EXIT leaves the shell as exit does, and the prompt starts with a
// reminder line ahead of the user's own prompt. bash is started with
// --rcfile for this; other shells are given ENV, which the script sets back
// to the user's own value (or unsets) for the shells started from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/command_processor.h"
#include "platform/pc/environment.h"

namespace pc {

struct PromptedShell {
  std::vector<std::string> argv;  // argv[0] is the command processor's path
  Environment env;
  std::string script;  // what the start-up script at the given path must hold
};

// The start of `comspec` with `env`, its start-up script to be written at
// `script_path`, for a prompt that starts with the line `reminder`.
PromptedShell MakePromptedShell(const std::string& comspec, Environment env,
                                std::string_view reminder, const std::string& script_path);

// Runs the command processor so, with the script in a temporary file that is
// removed when the shell has ended. The terminal is handed over as by Exec.
ExecResult RunPromptedShell(Environment env, std::string_view reminder);

}  // namespace pc
