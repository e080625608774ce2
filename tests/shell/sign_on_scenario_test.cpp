// The sign-on paths of the main routine with the real sign-on and therapist
// modules: the first user, a provider file in lower case, a number on file
// and one not on file. After every path that adds a therapist, that
// therapist is the ActiveProvider.
#include <gtest/gtest.h>

#include <filesystem>

#include "keyfile/keyfile.h"
#include "patients/practice_state.h"
#include "patients/provider_record.h"
#include "patients/sign_on.h"
#include "patients/therapist_menu.h"
#include "shell/entry_points.h"
#include "shell/globals.h"
#include "tests/shell/shell_machine.h"

namespace shell_test {
namespace {

namespace key = pc::key;

class SignOnScenario : public ShellScenario {
 protected:
  void SetUp() override {
    ShellScenario::SetUp();
    UseFirstUser();
    shell::Modules.EnsureArchiveFile = patients::EnsureArchiveFile;
    shell::Modules.SetTodayStrings = patients::SetTodayStrings;
    shell::Modules.FirstUserSignOn = patients::FirstUserSignOn;
    shell::Modules.ProviderSignOn = patients::ProviderSignOn;
    shell::Modules.TherapistSignOn = patients::TherapistSignOn;
    shell::Modules.TherapistMenu = patients::TherapistMenu;
    patients::ActiveProvider = patients::ProviderRecord{};
  }
  void TearDown() override {
    keyfile::CloseAllKeyedFiles();
    ShellScenario::TearDown();
  }
  void Answer(char c) {
    machine_.PushWait(0);
    Keys(std::string(1, c));
  }
  // The add that an empty list forces, of the therapist `first` `last`.
  void AddTherapist(const char* first, const char* last) {
    Key(key::kSpace);  // First Step in Adding a New Therapist Record.
    Keys(std::string(first) + "\r" + last);
    Key(key::kEsc);
    Answer('y');       // Store record?
    Key(key::kEsc);    // the list
  }
  void Signed(const char* last) {
    EXPECT_EQ(patients::CurrentProvNum.substr(0, 1), std::string(1, provider_));
    EXPECT_TRUE(shell::ProviderVerified);
    EXPECT_EQ(patients::ActiveProvider.LastName.View(), last);
  }
  char provider_ = '3';
};

TEST_F(SignOnScenario, EveryPath) {
  // The first user: no provider file.
  Keys("3");
  Answer('y');  // Create New Data File?
  AddTherapist("Ann", "Smith");
  LeaveFromBar();
  Run();
  Signed("Smith");
  EXPECT_TRUE(std::filesystem::exists(practice_ / "ARCHIVE.DAT"));
  EXPECT_EQ(std::filesystem::file_size(practice_ / "ARCHIVE.DAT"), 0u);

  // A provider file in lower case counts; the number is on file.
  std::filesystem::rename(practice_ / "PROVIDER.DAT", practice_ / "provider.dat");
  patients::ActiveProvider = patients::ProviderRecord{};
  Keys("3");
  Key(key::kSpace);  // the welcome
  LeaveFromBar();
  Run();
  Signed("Smith");

  // A number not on file: its therapist is added, and signed on.
  provider_ = '4';
  Keys("4");
  AddTherapist("Bo", "Jones");
  LeaveFromBar();
  Run();
  Signed("Jones");
  EXPECT_EQ(machine_.PendingSteps(), 0u);
}

}  // namespace
}  // namespace shell_test
