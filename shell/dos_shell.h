// "Drop to DOS": the command processor run with a PROMPT that reminds the
// user how to come back.
#pragma once

#include <string>
#include <string_view>

namespace shell {

inline constexpr std::string_view kDosReminder = "Type EXIT to return to ZEB 4.0";

// The reminder, CR LF, then the user's own PROMPT, cut at 255 characters.
std::string MakeDosPrompt(std::string_view old_prompt);

// Runs the command processor (COMSPEC, else /bin/sh) with no command, its
// environment a copy of ours with PROMPT set to `prompt`. A POSIX shell does
// not read PROMPT, so PS1 carries the reminder line too, ahead of the
// shell's usual prompt; `exit` returns. The terminal is handed to the shell
// and the screen repainted afterwards. Failures bring the user back without
// a message.
void RunDosShell(const std::string& prompt);

}  // namespace shell
