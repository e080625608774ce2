#include "shell/dos_shell.h"

#include <cstdlib>

namespace shell {

std::string MakeDosPrompt(std::string_view old_prompt) {
  std::string prompt(kDosReminder);
  prompt += "\r\n";
  prompt += old_prompt;
  if (prompt.size() > 255) prompt.resize(255);
  return prompt;
}

}  // namespace shell
