// A 12/90 claim run from the patient list: the marked records of the layout
// are printed in name order, and the printer is lined up before the first
// form only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "patients/form_fixtures.h"
#include "patients/hcfa1500.h"
#include "patients/patient_database.h"
#include "patients/practice_state.h"
#include "patients/prn_file.h"
#include "patients/store_fixture.h"

namespace patients {
namespace {

namespace key = pc::key;

class PrintRun : public StoreScenario {
 protected:
  void SetUp() override {
    StoreScenario::SetUp();
    unsetenv("ZEB_PRN");  // PRN.OUT in the practice directory
  }
};

PatientRecord Marked(std::string_view last, std::string_view layout) {
  PatientRecord r = form_fixtures::Office();
  r.LastName.Assign(last);
  r.HcfaFormat.Assign(layout);
  return r;
}

TEST_F(PrintRun, Hcfa1290RunLinesThePrinterUpOnceAndSkipsTheOtherLayout) {
  const std::vector<PatientRecord> records = {Marked("Adams", "2"), Marked("Baker", "1"),
                                              Marked("Clark", "2")};
  MakePatients(records);
  ActiveProvider = form_fixtures::OfficeProvider();
  MenuAction = 88;
  ClaimFormLayout = 2;
  AlignmentDone = false;
  Key(key::kEnter);      // the run starts from the list
  Keys("T\x1b ");        // one mark, Esc, then the reminder's key
  machine_.PushWait(0);  // the run looks for a key to abort it after each record
  machine_.PushWait(0);
  machine_.PushWait(0);
  Key(key::kEsc);
  PatientDatabase();
  EXPECT_TRUE(AlignmentDone);
  const std::string run = FileText("PRN.OUT");
  std::filesystem::remove("PRN.OUT");

  // The same forms printed one by one, lined up already.
  ASSERT_TRUE(OpenPrnFile());
  for (const PatientRecord& record : {records[0], records[2]}) {
    CurrentPatient = record;
    PrintHcfa1500V1290();
  }
  ASSERT_TRUE(ClosePrnFile());
  EXPECT_EQ(run, std::string(77, ' ') + "*\r .\r" + FileText("PRN.OUT"));
}

}  // namespace
}  // namespace patients
