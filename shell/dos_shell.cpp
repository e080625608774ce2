#include "shell/dos_shell.h"

#include "platform/pc/environment.h"
#include "platform/pc/prompted_shell.h"

namespace shell {

std::string MakeDosPrompt(std::string_view old_prompt) {
  std::string prompt(kDosReminder);
  prompt += "\r\n";
  prompt += old_prompt;
  if (prompt.size() > 255) prompt.resize(255);
  return prompt;
}

uint16_t RunDosShell(const std::string& prompt) {
  pc::Environment env = pc::EnvironmentWith(pc::CurrentEnvironment(), "PROMPT", prompt);
  return pc::RunPromptedShell(std::move(env), kDosReminder).dos_error;
}

}  // namespace shell
