// The fixture of the shell's scenarios: the headless machine with screens
// taken at marked points of the script and at every delay, a practice
// directory of its own, and the module entry points bound to a recorder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/headless.h"

namespace shell_test {

// A screen as the user saw it.
struct Shot {
  std::string text;   // 25 rows of glyphs, each ended by "\n"
  std::string attrs;  // 25 rows of 80 hex attribute pairs
  int delay_ms = 0;   // for a shot taken at a delay: its length
  std::string Row(int row) const;
  // The attribute of the cell at (row, col).
  int Attr(int row, int col) const;
  std::string Golden() const;
};

class ShellMachine : public pc::Headless {
 public:
  // Takes a shot when the program next looks for input after every step
  // pushed so far has been used. A program that polls the mouse looks again
  // before it acts on a button, so a click wants a wait step after it.
  void MarkShot() { marks_.push_back(PendingSteps()); }
  // To be called once the whole script is pushed, before the program runs.
  void ScriptDone() { script_steps_ = PendingSteps(); }
  const std::vector<Shot>& Shots() const { return shots_; }
  const std::vector<Shot>& DelayShots() const { return delay_shots_; }
  // The screens as they were when the terminal was handed to a child.
  const std::vector<Shot>& ChildShots() const { return child_shots_; }

  void WaitInput(int timeout_ms, bool must, int extra_fd) override;
  void Sleep(int ms) override;
  void Suspend() override;

 private:
  Shot Take(int delay_ms) const;

  std::vector<size_t> marks_;  // steps pushed before each mark
  size_t script_steps_ = 0;
  std::vector<Shot> shots_;
  std::vector<Shot> delay_shots_;
  std::vector<Shot> child_shots_;
};

// The calls into the module entry points, in order: the entry's name and a
// note of what the screen showed at the call ("W1", "W1 cleared", "menu",
// "plain" for the whole screen cleared for another program).
std::vector<std::string>& Calls();

class ShellScenario : public ::testing::Test {
 protected:
  // A practice directory of its own as the current directory, holding
  // PROVIDER.DAT unless `first_user`, the shell's globals at known values,
  // the entry points bound to the recorder (the therapist look-up finds the
  // provider on file).
  void SetUp() override;
  void TearDown() override;
  void UseFirstUser();

  // The keys of `text`, each a step.
  void Keys(std::string_view text) { machine_.PushKeys(text); }
  void Key(pc::KeyWord k) { machine_.PushKey(k); }
  // Leaves the menu by Exit > Return to Exit from the bar.
  void LeaveFromBar() { Keys("xR"); }
  // Runs the main routine to its end.
  void Run();

  ShellMachine machine_;
  std::filesystem::path practice_;
  std::filesystem::path old_cwd_;
};

}  // namespace shell_test
