// "Drop to DOS": the command processor run with a PROMPT that reminds the
// user how to come back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace shell {

inline constexpr std::string_view kDosReminder = "Type EXIT to return to ZEB 4.0";

// The reminder, CR LF, then the user's own PROMPT, cut at 255 characters.
std::string MakeDosPrompt(std::string_view old_prompt);

// Runs the command processor (COMSPEC, else /bin/sh) at its prompt, its
// environment a copy of ours with PROMPT set to `prompt`. A POSIX shell does
// not read PROMPT, so its prompt starts with the reminder line, after the
// user's own start-up file has run, and EXIT returns as exit does (see
// pc::RunPromptedShell). The terminal is handed to the shell with the screen
// as it stands and repainted afterwards. Returns 0, or the DOS error that
// kept the command processor from starting.
uint16_t RunDosShell(const std::string& prompt);

}  // namespace shell
