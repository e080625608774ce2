#include "shell/dos_shell.h"

#include "platform/pc/command_processor.h"
#include "platform/pc/environment.h"

namespace shell {

std::string MakeDosPrompt(std::string_view old_prompt) {
  std::string prompt(kDosReminder);
  prompt += "\r\n";
  prompt += old_prompt;
  if (prompt.size() > 255) prompt.resize(255);
  return prompt;
}

// The shell's own prompt follows the reminder as it is (the user's PS1 is
// theirs to expand); the reminder itself holds nothing a shell would expand.
void RunDosShell(const std::string& prompt) {
  std::string ps1 = pc::GetEnv("PS1");
  pc::Environment env = pc::EnvironmentWith(pc::CurrentEnvironment(), "PROMPT", prompt);
  env = pc::EnvironmentWith(std::move(env), "PS1",
                            std::string(kDosReminder) + "\n" + (ps1.empty() ? "$ " : ps1));
  pc::RunCommandProcessor("", &env);
}

}  // namespace shell
