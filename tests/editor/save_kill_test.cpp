// ZEB4 killed (SIGKILL) at every DOS call of a save: afterwards the notes
// file holds the old text or the new one, whole, or the old text is in
// NAME.BAK and the new one in the file; never a cut file with no whole copy.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "editor/editor_test_support.h"
#include "platform/pc/dos_fault.h"

namespace editor {
namespace {

// Sixty lines of notes, saved with the last line empty.
std::string NewText() {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "note line " + std::to_string(i) + " of the session\r\n";
  return text;
}

class SaveKillTest : public EditorTest {
 protected:
  // Saves "new" over NOTES.TXT, killed at DOS call `kill_at` (0: never).
  // Returns whether the process was killed.
  bool SaveKilledAt(uint64_t kill_at, uint64_t* calls = nullptr) {
    HostFile("NOTES.TXT", "old text\x1A");
    std::filesystem::remove(Host("NOTES.BAK"));
    const pid_t child = fork();
    if (child == 0) {
      auto ed = Make(NewText(), 8000);
      ed->FileName = "NOTES.TXT";
      ed->SetModified(true);
      if (kill_at)
        pc::ArmDosFault(kill_at, pc::DosFault::kKill);
      else
        pc::ResetDosCallCount();
      ed->WriteTextFile();
      _exit(static_cast<int>(pc::DosCallCount() & 0x7F));
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (calls) *calls = WIFEXITED(status) ? static_cast<uint64_t>(WEXITSTATUS(status)) : 0;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
};

TEST_F(SaveKillTest, EveryStepLeavesAWholeCopy) {
  uint64_t calls = 0;
  ASSERT_FALSE(SaveKilledAt(0, &calls));
  const std::string old_text = "old text\x1A";
  const std::string new_text = NewText() + "\x1A";
  ASSERT_EQ(HostText("NOTES.TXT"), new_text);
  ASSERT_GT(calls, 3u);
  for (uint64_t n = 1; n <= calls; ++n) {
    ASSERT_TRUE(SaveKilledAt(n)) << n;
    const std::string now = HostText("NOTES.TXT");
    const bool bak = std::filesystem::exists(Host("NOTES.BAK"));
    const bool whole =
        now == old_text || (now == new_text && bak && HostText("NOTES.BAK") == old_text);
    EXPECT_TRUE(whole) << "killed at call " << n << ": file of " << now.size() << " bytes";
  }
}

}  // namespace
}  // namespace editor
