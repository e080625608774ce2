// The printed forms as the office reaches them: the main menu's PRinting
// items through the real key reader, the real sign-on, the patient list and
// its single prints and print runs, into PRN.OUT of the practice directory,
// whose bytes must be the forms' golden printouts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "patients/account_form_entries.h"
#include "patients/form_fixtures.h"
#include "patients/practice_state.h"
#include "patients/store_fixture.h"
#include "shell/main_menu.h"

namespace patients {
namespace {

namespace fx = form_fixtures;
namespace key = pc::key;

// The module's own bindings, as the program starts with them.
const AccountFormEntries kRealEntries = AccountsAndForms;

std::string Golden(const std::string& name) {
  std::ifstream in(std::string(ZEB_PRINT_GOLDEN_DIR) + "/" + name + ".prn", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class PrintingFromTheMenu : public StoreScenario {
 protected:
  void SetUp() override {
    StoreScenario::SetUp();
    unsetenv("ZEB_PRN");              // PRN.OUT in the practice directory
    AccountsAndForms = kRealEntries;  // the store scenarios leave them empty
    MakeProviders({fx::OfficeProvider()});
  }

  // The office's patient, and one before her in name order who is marked
  // for no form, so that every run passes over a record it must not print.
  void MakeOffice(std::string_view hcfa_layout) {
    std::filesystem::remove(dir_ / "PATIENTS.DAT");
    std::filesystem::remove(dir_ / "PATIENTS.IX");
    PatientRecord office = fx::Office();
    office.HcfaFormat.Assign(hcfa_layout);
    PatientRecord unmarked = fx::Office();
    unmarked.LastName.Assign("Baker");
    unmarked.StatementWanted.Assign("N");
    unmarked.InsuranceBillingWanted.Assign("N");
    unmarked.HcfaFormat.Assign("");
    MakePatients({unmarked, office});
  }

  // Signs provider 3 on, picks the item by `path` from the menu bar, runs
  // `then` inside it, closes the open submenus and leaves; returns what was
  // printed.
  std::string Printed(std::string_view path, const std::function<void()>& then) {
    std::filesystem::remove(dir_ / "PRN.OUT");
    Keys("3");
    Key(key::kSpace);  // the welcome
    Keys(path);
    then();
    for (size_t i = 1; i < path.size(); ++i) Key(key::kEsc);
    Keys("xR");
    shell::RunMainMenu();
    EXPECT_EQ(machine_.PendingSteps(), 0u);
    EXPECT_FALSE(Showed(" Printer error")) << Bottoms();
    return FileText("PRN.OUT");
  }

  // The highlighted patient: the search for her name, then Enter on her.
  void SearchAndPrint() {
    Key(key::kEnter);
    Keys("Ellison\r");
    Key(key::kEnter);
    Key(key::kEsc);
  }

  // A run over the patient file from the list.
  void Run() {
    Key(key::kEnter);
    for (int i = 0; i < 4; ++i) machine_.PushWait(0);  // the run's looks for an abort key
    Key(key::kEsc);
  }
};

TEST_F(PrintingFromTheMenu, SinglePrintsAndRunsMatchTheGoldens) {
  MakeOffice("2");
  struct Case {
    const char* item;
    const char* path;
    bool run;
    const char* golden;
  } cases[] = {
      {"Super Bill, Individuals", "rgsi", false, "statement_office"},
      {"Super Bill, Marked Patients", "rgsm", true, "statement_office"},
      {"Standard Form, Individuals", "risi", false, "standard_claim_office"},
      {"Standard Form, Marked Patients", "rism", true, "standard_claim_office"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const std::string printed = Printed(c.path, [&] { c.run ? Run() : SearchAndPrint(); });
    EXPECT_TRUE(printed == Golden(c.golden)) << printed.size() << " bytes printed";
  }
}

// HCFA-1500: the layout question, then a run over the records marked for
// that layout; the 12/90 form is lined up first.
TEST_F(PrintingFromTheMenu, HcfaRunsOfEitherLayoutMatchTheGoldens) {
  MakeOffice("2");
  std::string printed = Printed("rif", [&] {
    Keys("2");
    Key(key::kEnter);
    machine_.PushWait(0);  // the look for an abort key after Baker
    Keys("T\x1b ");        // Ellison's form: one test mark, Esc, the reminder's key
    for (int i = 0; i < 4; ++i) machine_.PushWait(0);
    Key(key::kEsc);
  });
  EXPECT_TRUE(printed == std::string(77, ' ') + "*\r .\r" + Golden("hcfa_1290_office"))
      << printed.size() << " bytes printed";

  MakeOffice("1");
  printed = Printed("rif", [&] {
    Keys("1");
    Run();
  });
  EXPECT_TRUE(printed == Golden("hcfa_old_office")) << printed.size() << " bytes printed";
}

}  // namespace
}  // namespace patients
