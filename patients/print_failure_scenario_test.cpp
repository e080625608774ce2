// Printing from the patient list to a printer that fails: each failure is
// told as "Printer error", the list comes back, and the practice's files are
// as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "patients/account_form_entries.h"
#include "patients/patient_database.h"
#include "patients/practice_state.h"
#include "patients/print_conventions.h"
#include "patients/prn_file.h"
#include "patients/store_fixture.h"
#include "platform/pc/dos_fault.h"

namespace patients {
namespace {

namespace key = pc::key;

// A statement stand-in: the patient's name, then, when `fill_disk`, a disk
// that fills under the rest of the form.
bool fill_disk = false;

void NameForm() {
  PrintAt(11, CurrentPatient.LastName.View());
  PrintLineEnd();
  if (fill_disk) pc::ArmDosFault(1, pc::DosFault::kShortWrite);
  PrintAt(11, CurrentPatient.FirstName.View());
  PrintLineEnd();
  PrintFormFeed();
}

class PrintFailure : public StoreScenario {
 protected:
  void SetUp() override {
    StoreScenario::SetUp();
    fill_disk = false;
    AccountsAndForms = {};
    AccountsAndForms.PrintStatement = NameForm;
    PatientRecord adams = Patient("Adams", "Al");
    adams.StatementWanted.Assign("Y");
    PatientRecord brown = Patient("Brown", "Bo");
    brown.StatementWanted.Assign("Y");
    MakePatients({adams, brown});
  }
  void TearDown() override {
    unsetenv("ZEB_PRN");
    pc::ResetDosCallCount();
    StoreScenario::TearDown();
  }
  // Runs the list in `mode` (90 the highlighted patient's statement, 89 the
  // statements of the marked patients) with the printer at `target`,
  // answering the printer error when `fails`; the list is left with Esc.
  void PrintFromList(int16_t mode, const std::string& target, bool fails) {
    setenv("ZEB_PRN", target.c_str(), 1);
    machine_.bottom.clear();
    MenuAction = mode;
    Key(key::kEnter);
    // The print run's key checks see no key; a blocking read passes the waits.
    for (int i = 0; i < 10; ++i) machine_.PushWait(0);
    if (fails) Key(key::kSpace);
    Key(key::kEsc);
    PatientDatabase();
    EXPECT_EQ(machine_.PendingSteps(), 0u);  // the list read the Esc
  }
  std::string Host(const std::string& name) const { return (dir_ / name).string(); }
};

TEST_F(PrintFailure, EachFailureIsToldAndTheListComesBack) {
  const std::string data = FileText("PATIENTS.DAT");
  const std::string index = FileText("PATIENTS.IX");
  std::filesystem::create_directory(dir_ / "ro");
  std::ofstream(dir_ / "ro" / "PRN.OUT") << "earlier job";
  chmod(Host("ro/PRN.OUT").c_str(), 0444);
  const bool have_node = mknod(Host("lp9").c_str(), S_IFCHR | 0600, makedev(240, 0)) == 0;
  struct Case {
    const char* what;
    std::string target;
    bool fill_disk = false;
  } cases[] = {
      {"a printer in a folder that is not there", Host("gone/PRN.OUT")},
      {"a printer device that is not there", "/dev/zeb-no-such-printer"},
      {"a file without write permission", Host("ro/PRN.OUT")},
      {"a device that cannot be opened", have_node ? Host("lp9") : Host("gone/lp9")},
      {"a command that is not there", "|zeb-no-such-print-command"},
      {"a command that exits at once, failing", "|false"},
      {"a command that ends without reading the job", "|true"},
      {"a disk that fills while printing", Host("PRN.OUT"), true},
  };
  for (int16_t mode : {90, 89}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
      fill_disk = c.fill_disk;
      PrintFromList(mode, c.target, true);
      EXPECT_TRUE(Showed(" Printer error.  Press any key.")) << Bottoms();
      pc::ResetDosCallCount();
    }
  }
  EXPECT_EQ(FileText("PATIENTS.DAT"), data);
  EXPECT_EQ(FileText("PATIENTS.IX"), index);
  EXPECT_EQ(FileText("ro/PRN.OUT"), "earlier job");
  EXPECT_FALSE(std::filesystem::exists("/dev/zeb-no-such-printer"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "gone"));
}

TEST_F(PrintFailure, AWorkingPrinterGetsOneJobAndNoMessage) {
  PrintFromList(90, Host("PRN.OUT"), false);
  EXPECT_FALSE(Showed(" Printer error")) << Bottoms();
  EXPECT_EQ(FileText("PRN.OUT"), "          Adams\r\n          Al\r\n\f");

  // The print run is one job through the command, with the record data only
  // on its standard input.
  PrintFromList(89, "|tee " + Host("RUN.OUT"), false);
  EXPECT_FALSE(Showed(" Printer error")) << Bottoms();
  EXPECT_EQ(FileText("RUN.OUT"), "          Adams\r\n          Al\r\n\f          Brown\r\n          Bo\r\n\f");
}

}  // namespace
}  // namespace patients
