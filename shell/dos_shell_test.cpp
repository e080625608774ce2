#include "shell/dos_shell.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(MakeDosPrompt, PutsTheReminderAheadOfThePromptAndCutsAt255) {
  const std::string reminder = "Type EXIT to return to ZEB 4.0\r\n";
  struct Case {
    std::string old_prompt, want;
  };
  const Case cases[] = {
      {"", reminder},
      {"$P$G", reminder + "$P$G"},
      {std::string(223, 'p'), reminder + std::string(223, 'p')},  // exactly 255
      {std::string(300, 'p'), reminder + std::string(255 - reminder.size(), 'p')},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeDosPrompt(c.old_prompt), c.want);
}

}  // namespace
}  // namespace shell
