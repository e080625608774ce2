#include "tests/shell/shell_machine.h"

#include <fstream>

#include "platform/pc/screen.h"
#include "shell/entry_points.h"
#include "shell/globals.h"
#include "shell/main_menu.h"
#include "tests/shell/golden.h"

namespace shell_test {
namespace {

std::string ScreenNote() {
  const pc::Screen& s = pc::TheScreen();
  if (s.Get(1, 1).ch == 0xD5) return s.Get(20, 40).ch == ' ' ? "W1 cleared" : "W1";
  if (s.Get(1, 1).ch == 0xB2 || s.Get(1, 1).ch == 0xC9) return "menu";
  return "plain";
}

void Record(std::string name) {
  Calls().push_back(name + " [" + ScreenNote() + "]");
}

int RecordSwap(std::string_view command, bool via_command_processor, std::string_view swap_name) {
  Record("RunSwapped " + std::string(command) + (via_command_processor ? " /C " : " ") +
         std::string(swap_name));
  return 0;
}

}  // namespace

std::string Shot::Row(int row) const {
  size_t start = 0;
  for (int r = 1; r < row; ++r) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}

int Shot::Attr(int row, int col) const {
  return std::stoi(attrs.substr((row - 1) * 161 + (col - 1) * 2, 2), nullptr, 16);
}

std::string Shot::Golden() const {
  return GoldenOf(text, attrs);
}

Shot ShellMachine::Take(int delay_ms) const {
  return Shot{DumpText(), DumpAttrs(), delay_ms};
}

void ShellMachine::WaitInput(int timeout_ms, bool must, int extra_fd) {
  while (!marks_.empty() && marks_.front() == script_steps_ - PendingSteps()) {
    shots_.push_back(Take(0));
    marks_.erase(marks_.begin());
  }
  pc::Headless::WaitInput(timeout_ms, must, extra_fd);
}

void ShellMachine::Sleep(int ms) {
  delay_shots_.push_back(Take(ms));
  pc::Headless::Sleep(ms);
}

void ShellMachine::Suspend() {
  child_shots_.push_back(Take(0));
  pc::Headless::Suspend();
}

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

void ShellScenario::SetUp() {
  old_cwd_ = std::filesystem::current_path();
  practice_ = std::filesystem::temp_directory_path() /
              ("zeb-shell-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(practice_);
  std::filesystem::create_directories(practice_);
  std::filesystem::current_path(practice_);
  std::ofstream(practice_ / "PROVIDER.DAT").put('\0');
  machine_.SetMousePresent(false);

  Calls().clear();
  shell::MenuAction = -1;
  shell::MenuActionDetail = -1;
  shell::ClaimFormLayout = -1;
  shell::AlignmentDone = true;
  shell::AccountViewRun = false;
  shell::ProviderFileFound.clear();
  shell::Modules = {
      .SignOnInit = [] { Record("SignOnInit"); },
      .EnsureArchiveFile = [] { Record("EnsureArchiveFile"); },
      .SetTodayStrings = [] { Record("SetTodayStrings"); },
      .FirstUserSignOn = [] { Record("FirstUserSignOn"); },
      .ProviderSignOn = [] { Record("ProviderSignOn"); },
      .TherapistSignOn =
          [] {
            Record("TherapistSignOn");
            shell::ProviderVerified = true;
          },
      .TherapistMenu = [] { Record("TherapistMenu " + std::to_string(shell::MenuAction)); },
      .PatientDatabase = [] { Record("PatientDatabase"); },
      .PrintIntakeForm = [] { Record("PrintIntakeForm"); },
      .PrintReleaseForm = [] { Record("PrintReleaseForm"); },
      .RunNoteKeeper = [] { Record("RunNoteKeeper"); },
      .SwapUnitInit = [] { Record("SwapUnitInit"); },
      .RunSwapped = RecordSwap,
  };
}

void ShellScenario::UseFirstUser() {
  std::filesystem::remove(practice_ / "PROVIDER.DAT");
}

void ShellScenario::TearDown() {
  std::filesystem::current_path(old_cwd_);
  std::filesystem::remove_all(practice_);
}

void ShellScenario::Run() {
  machine_.ScriptDone();
  shell::RunMainMenu();
}

}  // namespace shell_test
