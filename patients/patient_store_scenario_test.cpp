// The patient store and the patient list on the headless machine: adds,
// changes and deletions checked in the files afterwards, the patient
// numbers of PTRECNO, the open dialogue, and every mode of the list.
#include <sys/stat.h>

#include <fstream>
#include <optional>

#include "keyfile/status.h"
#include "patients/account_form_entries.h"
#include "patients/patient_database.h"
#include "patients/patient_file.h"
#include "patients/patient_list_position.h"
#include "patients/practice_list.h"
#include "patients/practice_state.h"
#include "patients/store_fixture.h"

namespace patients {
namespace {

namespace key = pc::key;

// A path that stat cannot examine also counts as not writable, so false alone does not prove that
// the file exists. The tests therefore compare the text of PTRECNO before they ask this.
bool OwnerMayWrite(const std::filesystem::path& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

class PatientStore : public StoreScenario {
 protected:
  // Leaves the entry pages, one PgDn each.
  void Pages() { Key(key::kPgDn, 8); }
};

// The whole dialogue is queued before PatientDatabase runs and is consumed in order, so each key
// must stand exactly where the program will ask for it. The second half runs the program again on
// the files left by the first.
TEST_F(PatientStore, AddToAnEmptyPracticeThenRefuseTheSameName) {
  MenuAction = 2;
  Answer('y');  // Data file does not exist. Create new?
  // Dismisses the message that the provider has no records. The add pages then open without an
  // Enter on the list, since there is nothing yet to list.
  Key(key::kSpace);
  Keys("Ann\rSmith\r");
  Pages();
  Answer('y');  // Store New Record?
  Key(key::kEsc);
  PatientDatabase();
  EXPECT_TRUE(Showed("Data file does not exist. Create new? (Y/N)")) << Bottoms();
  EXPECT_TRUE(
      Showed(" No Patient Records Found For Provider - Starting General Search.  Press any ke"));
  EXPECT_TRUE(Showed("Adding New Patient Record..."));
  // The file holds the next number to give out: with no PTRECNO the first patient takes 3000 and
  // 3001 is written.
  EXPECT_EQ(FileText("PTRECNO"), "3001\r\n");
  EXPECT_FALSE(OwnerMayWrite(dir_ / "PTRECNO"));
  auto stored = StoredPatients();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].PatientNumber, 3000);
  EXPECT_EQ(stored[0].ProvNum.View(), "3 ");
  EXPECT_EQ(stored[0].LastName.View(), "Smith");
  EXPECT_EQ(MenuAction, 2);

  // The same name in another case, with a blank behind it: refused, and no
  // patient number is used up.
  machine_.bottom.clear();
  // The practice now has a patient, so the list comes up first and Enter on it opens the add
  // pages.
  Key(key::kEnter);
  Keys("ann\rSMITH \r");
  Pages();
  // The first y asks for the record to be stored; only then is the name compared with those on
  // file.
  Answer('y');
  Answer('y');  // Name ALREADY Exists: abort
  Key(key::kEsc);
  PatientDatabase();
  EXPECT_TRUE(Showed("Name ALREADY Exists * Press Y=ABORT or N=TRY AGAIN (Y/N)")) << Bottoms();
  EXPECT_EQ(FileText("PTRECNO"), "3001\r\n");
  EXPECT_EQ(StoredPatients().size(), 1u);
}

TEST_F(PatientStore, TryAgainReopensThePagesWithTheEditsKept) {
  MakePatients({Patient("Jones", "Bob")});
  MenuAction = 2;
  Key(key::kEnter);
  // Passes over the two name fields, so that the address is entered while the name is still
  // missing.
  Key(key::kDown, 2);
  Keys("12 Elm\r");
  Pages();
  Answer('n');  // Patient's Name must be entered: try again
  // Only the name is typed this time. The address found in the stored record must therefore come
  // from the first pass through the pages.
  Keys("Ann\rSmith\r");
  Pages();
  Answer('y');
  Key(key::kEsc);
  PatientDatabase();
  EXPECT_TRUE(Showed("Patient's Name must be entered! Press Y=ABORT or N=TRY AGAIN")) << Bottoms();
  auto stored = StoredPatients();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1].LastName.View(), "Smith");
  EXPECT_EQ(stored[1].Address1.View(), "12 Elm");
}

// The only patient belongs to provider "5 ", so the list for the default provider is empty and the
// program goes into adding by itself, although mode 9 was asked for.
TEST_F(PatientStore, AnAbandonedForcedAddGoesBackToTheMenu) {
  MakePatients({Patient("Jones", "Bob", "5 ")});
  MenuAction = 9;
  Key(key::kSpace);  // No Patient Records Found For Provider
  Key(key::kEnd);    // the add pages left
  PatientDatabase();
  EXPECT_EQ(MenuAction, 2);
  EXPECT_EQ(StoredPatients().size(), 1u);
  // A number is taken when a record is stored, not when the pages open, so leaving them must not
  // even create PTRECNO.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "PTRECNO"));
}

// Three passes over one record: a name already in use, a free name after the refusal, then a pass
// without edits that must end in the message that nothing changed.
TEST_F(PatientStore, RenameToATakenNameThenToAFreeOne) {
  MakePatients({Patient("Smith", "Ann"), Patient("Jones", "Bob")});
  MenuAction = 1;
  Key(key::kEnter);  // Jones, the first by name
  Keys("Ann\rSmith\r");
  Pages();
  Answer('y');  // Store Changed data?
  Answer('n');  // Name ALREADY Exists: try again
  Key(key::kF9);
  // The name pair Ann Smith is taken, but a new first name alone makes it free: Al Smith.
  Keys("Al\r");
  Pages();
  Answer('y');
  machine_.PushWait(0);
  Key(key::kEnter);  // the same patient, unchanged
  Pages();
  Key(key::kEsc);
  PatientDatabase();
  EXPECT_TRUE(Showed("Name ALREADY Exists! Press Y=ABORT <or> N=TRY AGAIN (Y/N)")) << Bottoms();
  EXPECT_TRUE(Showed("NO Changes Made..."));
  auto stored = StoredPatients();
  ASSERT_EQ(stored.size(), 2u);
  // Al sorts ahead of Ann under the same last name, so the renamed Jones is expected first.
  EXPECT_EQ(stored[0].FirstName.View(), "Al");
  EXPECT_EQ(stored[1].FirstName.View(), "Ann");
  // The list stands on the patient under the new name.
  EXPECT_EQ(PatientListKey, MakePatientKey(stored[0], 1));
}

// MakePatients gives two records and the list starts on Jones, the first by name, so Smith must be
// the one that remains.
TEST_F(PatientStore, DeleteRemovesTheRecordAndBothKeys) {
  MakePatients({Patient("Smith", "Ann"), Patient("Jones", "Bob")});
  MenuAction = 3;
  Key(key::kEnter);
  Answer('y');
  Key(key::kEsc);
  PatientDatabase();
  EXPECT_TRUE(Showed("Should the record really be deleted? Y/N? (Y/N)")) << Bottoms();
  auto stored = StoredPatients();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].LastName.View(), "Smith");
}

TEST_F(PatientStore, AHalfStoredRecordIsUndone) {
  MakePatients({Patient("Smith", "Ann")});
  // This test calls PatientFile directly, so it has to start the engine and reserve the buffer
  // pages itself before the open, in the order StartPracticeEngine uses.
  keyfile::InitKeyedFiles(false);
  keyfile::ReserveBufferPages(5000);
  ASSERT_TRUE(PatientFile.Open());
  // A record whose name key is taken: the record inserted first goes again.
  const PatientRecord second = Patient("Smith", "Ann");
  keyfile::RecordRef ref = 0;
  Key(key::kSpace);  // IsamError : 10230
  // StoreNew inserts the record, fails on key 1 and then removes the record. The Space queued
  // above answers the key wait of ShowIsamError, which Retry calls for the refused key.
  EXPECT_FALSE(PatientFile.StoreNew(PatientRecordToBytes(second), PatientKeys(second), ref));
  // The removal is an engine call of its own, so this also checks that Undo leaves the status of
  // the original failure in place for the caller.
  EXPECT_EQ(keyfile::IsamError, keyfile::kErrEntryPresent);
  EXPECT_EQ(keyfile::LiveRecordCount(PatientFile.Block()), 1);
  // A rename onto a taken name puts the old name back.
  const PatientRecord jones = Patient("Jones", "Bob");
  ASSERT_TRUE(PatientFile.StoreNew(PatientRecordToBytes(jones), PatientKeys(jones), ref));
  Key(key::kSpace);
  // ReplaceKey removes the Jones key before it tries the taken one, so for a moment the record has
  // no name key. The check below proves that the old key was inserted again for the same ref.
  EXPECT_FALSE(
      PatientFile.ReplaceKey(MakePatientKey(jones, 1), MakePatientKey(second, 1), ref, 1));
  EXPECT_TRUE(keyfile::HasKeyAndRef(PatientFile.Block(), 1, ref, MakePatientKey(jones, 1)));
  // The file is closed before the buffer pages are released, the order CloseAndRelease keeps too.
  ASSERT_TRUE(PatientFile.Close());
  keyfile::ReleaseBufferPages();
  EXPECT_EQ(StoredPatients().size(), 2u);
}

// Each row gives the text of PTRECNO before the call, the number handed out and the text
// afterwards. Refused texts must stay byte for byte as they were.
TEST_F(PatientStore, PatientNumbers) {
  struct Case {
    std::optional<std::string> file;  // nullopt: no PTRECNO
    std::optional<int32_t> number;
    std::string after;  // PTRECNO afterwards
  };
  // Blanks, empty lines before the number, text behind it and a missing line end are all accepted,
  // and the file is rewritten in one form: "\r\n3001abc\r\n" yields 3001 and leaves "3002\r\n".
  // Text without a number, zero and an empty file are refused. So is 2147483647, because the next
  // number would not fit in int32_t.
  const Case cases[] = {
      {std::nullopt, 3000, "3001\r\n"},
      {"3001\r\n", 3001, "3002\r\n"},
      {"  3001\r\n", 3001, "3002\r\n"},
      {"3001", 3001, "3002\r\n"},
      {"3001\n", 3001, "3002\r\n"},
      {"\r\n3001abc\r\n", 3001, "3002\r\n"},
      {"abc\r\n", std::nullopt, "abc\r\n"},
      {"0\r\n", std::nullopt, "0\r\n"},
      {"2147483647\r\n", std::nullopt, "2147483647\r\n"},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.value_or("(none)"));
    const auto path = dir_ / "PTRECNO";
    // Each case starts without the file of the one before, which was left read-only and could
    // otherwise block the write below.
    std::filesystem::remove(path);
    if (c.file) {
      std::ofstream(path, std::ios::binary) << *c.file;
      // The file is read-only before the call as well, so taking a number has to work on a
      // protected PTRECNO and leave it protected.
      std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    }
    if (!c.number) Key(key::kSpace);  // the message's key wait
    EXPECT_EQ(TakePatientNumber(), c.number);
    EXPECT_EQ(FileText("PTRECNO"), c.after);
    EXPECT_FALSE(OwnerMayWrite(path));
    // No PTRECNO.NEW may remain beside the number file, whether the number was given or refused.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "PTRECNO.NEW"));
  }
}

TEST_F(PatientStore, OnlyTheSaveCopyLeftIsRebuilt) {
  MakePatients({Patient("Smith", "Ann"), Patient("Jones", "Bob")});
  // With the data file and the index gone, the open fails as file not found, and
  // PracticeFile::Open then finds the SAV copy and offers the rebuild instead of a new file.
  std::filesystem::rename(dir_ / "PATIENTS.DAT", dir_ / "PATIENTS.SAV");
  std::filesystem::remove(dir_ / "PATIENTS.IX");
  MenuAction = 7;
  Answer('y');
  // Each zero lets one key check find nothing. Without them ShowRebuildProgress could read the Esc
  // queued next and abort the rebuild.
  for (int i = 0; i < 10; ++i) machine_.PushWait(0);  // the rebuild's key checks
  Key(key::kEsc);
  PatientDatabase();
  EXPECT_TRUE(Showed("Only data save file found. Rebuild fileblock? (Y/N)")) << Bottoms();
  EXPECT_EQ(StoredPatients().size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "PATIENTS.SAV"));
}

// --- every mode of the list ---------------------------------------------------

std::vector<std::string> Called;

// Notes the called function together with the patient current at that moment, so one comparison
// covers which function ran, for whom and in what order.
void Record(const char* what) {
  Called.push_back(std::string(what) + ":" + CurrentPatient.LastName.Str());
}

class PatientModes : public StoreScenario {
 protected:
  void SetUp() override {
    StoreScenario::SetUp();
    Called.clear();
    // One function serves both posting and treatment, so the stub tells them apart by MenuAction:
    // 5 and 23 are noted as treat, other modes as post.
    AccountsAndForms = {
        .UpdatePatient = [] { Record(MenuAction == 5 || MenuAction == 23 ? "treat" : "post"); },
        .ShowLastTenTransactions = [] { Record("last10"); },
        .PrintStatement = [] { Record("statement"); },
        .PrintStandardClaim = [] { Record("claim"); },
        .PrintHcfa1500Old = [] { Record("hcfa-old"); },
        .PrintHcfa1500V1290 = [] { Record("hcfa-new"); },
    };
    // The flags mix upper and lower case on purpose: Adams has "y" for statements and "Y" for
    // insurance, Clark the reverse, and both must be picked by the runs.
    PatientRecord adams = Patient("Adams", "Al");
    adams.StatementWanted.Assign("y");
    adams.InsuranceBillingWanted.Assign("Y");
    adams.HcfaFormat.Assign("1");
    // Brown, the only one with "i", is expected to be passed over by 22, 24 and 89, although a
    // statement is wanted. Mode 25 and layout 2 of mode 88 still reach him.
    PatientRecord brown = Patient("Brown", "Bo", "3 ", "i");
    brown.StatementWanted.Assign("Y");
    brown.HcfaFormat.Assign("2");
    PatientRecord clark = Patient("Clark", "Cy", "5 ", "a");
    clark.StatementWanted.Assign("Y");
    clark.InsuranceBillingWanted.Assign("y");
    clark.HcfaFormat.Assign("1");
    // Smith has no print flags set here, so she turns up in the serial modes 22, 24 and 25 but in
    // none of the print runs.
    MakePatients({adams, brown, clark, Patient("Smith", "Ann")});
  }
};

TEST_F(PatientModes, EveryModeItsFollowUpAndTheValueItLeaves) {
  struct Case {
    int16_t action;
    int16_t detail;
    std::string after_enter;  // keys after Enter: q answers a question y, n no, . a key wait
    std::string mode_line;    // empty: none
    std::vector<std::string> calls;
    // MenuAction after the return. It often equals action, but 0, 87 and 90 leave 7, and mode 4
    // leaves a value chosen by detail: 11 gives 1, 13 gives 3, and 6 leaves 4.
    int16_t left;
    int16_t layout = 0;
  };
  const std::string search = " Record SEARCH with Modification/Deletion/Insertion Press Enter   Esc=Quit";
  const std::string print = " Insurance/Statement/HCFA Printing Option - Press Return          Esc=Quit";
  const std::string serial = " Serial Modification - Press Return to Begin                    Esc=Quit";
  // The serial modes ask after each patient whether to go on, so the answers must match the calls.
  // Mode 22 has "qqq" for Adams, Clark and Smith, mode 25 needs a fourth q for Brown, and the n of
  // mode 23 stops the run after Adams.
  const Case cases[] = {
      {0, 0, "", " Rebuild Patient Database - Use After Deleting Records            Esc=Quit", {}, 7},
      {1, 0, "E", " Record Modification Mode - Highlight Name and Press Enter        Esc=Quit", {}, 1},
      {2, 0, "E", " Add Patient Record Mode - Press Enter to Add a Record            Esc=Quit", {}, 2},
      {3, 0, "n", " Record Deletion Mode - Highlight Name and Press Enter            Esc=Quit", {}, 3},
      {4, 11, "smi\r", search, {}, 1},
      {4, 13, "smi\r", search, {}, 3},
      {4, 95, "\r", search, {}, 95},
      {4, 5, "\r", search, {}, 5},
      {4, 10, "\r", search, {}, 10},
      {4, 87, "\r", search, {}, 87},
      {4, 90, "\r", search, {}, 90},
      {4, 6, "\r", search, {}, 4},
      {5, 0, "", " Patient Treatment Update Process - Press Return to Begin         Esc=Quit",
       {"treat:Adams"}, 5},
      {7, 0, "", "", {}, 7},
      {8, 0, "", "", {"claim:Adams", "claim:Clark"}, 8},
      {88, 0, "", "", {"hcfa-old:Adams", "hcfa-old:Clark"}, 88, 1},
      {88, 0, "", "", {"hcfa-new:Brown"}, 88, 2},
      {89, 0, "", "", {"statement:Adams", "statement:Clark"}, 89},
      {9, 0, ".", " Database Information on this Statistics Line - Press Return      Esc=Quit", {}, 9},
      {10, 0, "", "", {"post:Adams"}, 10},
      {22, 0, "qqq", serial, {"post:Adams", "post:Clark", "post:Smith"}, 22},
      {23, 0, "n", serial, {"treat:Adams"}, 23},
      {24, 0, "qqq", serial, {"last10:Adams", "last10:Clark", "last10:Smith"}, 24},
      {25, 0, "qqqq", serial, {"last10:Adams", "last10:Brown", "last10:Clark", "last10:Smith"}, 25},
      {87, 0, "", print, {"claim:Adams"}, 7},
      {90, 0, "", print, {"statement:Adams"}, 7},
      {95, 0, "", " Display Last TEN Patient Transactions - Press Return        Esc=Quit",
       {"last10:Adams"}, 95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("MenuAction " + std::to_string(c.action) + " detail " + std::to_string(c.detail));
    Called.clear();
    // The bottom lines pile up over the runs, and several rows share one mode line, so a line from
    // an earlier row could satisfy this one.
    machine_.bottom.clear();
    MenuAction = c.action;
    MenuActionDetail = c.detail;
    ClaimFormLayout = c.layout;
    Key(key::kEnter);
    // The letters q, n and E and the full stop are codes here. Search text such as "smi\r" is
    // typed as it stands, so it must not contain any of them.
    for (char k : c.after_enter) {
      if (k == 'q') {
        Answer('y');
      } else if (k == 'n') {
        Answer('n');
      } else if (k == '.') {
        Key(key::kSpace);
      } else if (k == 'E') {
        Key(key::kEnd);
      } else {
        Keys(std::string(1, k));
      }
    }
    // Passed by the key checks of the print runs and the rebuild.
    for (int i = 0; i < 20; ++i) machine_.PushWait(0);
    Key(key::kEsc);
    PatientDatabase();
    // A leftover step would mean that the mode asked for less than was scripted, and it would be
    // fed to the next row.
    EXPECT_EQ(machine_.PendingSteps(), 0u);
    if (!c.mode_line.empty()) {
      EXPECT_TRUE(Showed(c.mode_line)) << Bottoms();
    }
    EXPECT_EQ(Called, c.calls);
    EXPECT_EQ(MenuAction, c.left);
  }
  // None of the modes may have altered the number of patients: the add pages were left with End
  // and the deletion was answered with n.
  EXPECT_EQ(StoredPatients().size(), 4u);
}

TEST_F(PatientModes, StatisticsAndSearchMessages) {
  MenuAction = 9;
  Key(key::kEnter);
  Key(key::kSpace);
  Key(key::kEsc);
  PatientDatabase();
  EXPECT_TRUE(Showed(" Records used:4, Deleted:0, Mode:Normal, Station:0.  Press any key."))
      << Bottoms();

  machine_.bottom.clear();
  MenuAction = 4;
  MenuActionDetail = 11;
  Key(key::kEnter);
  Keys("zz\r");
  // Answers the key wait of the message that nothing matched; the Esc after it leaves the list.
  Key(key::kSpace);
  Key(key::kEsc);
  PatientDatabase();
  EXPECT_TRUE(Showed(" No matching record found.  Press any key.")) << Bottoms();
  // Detail 11 leads on to mode 1 even when the search finds nobody.
  EXPECT_EQ(MenuAction, 1);
}

}  // namespace
}  // namespace patients

namespace patients {
namespace {

TEST_F(PatientStore, ARefusedOpenEndsTheProgramAsAFailure) {
  MenuAction = 2;
  Answer('n');  // Data file does not exist. Create new?
  // EXPECT_EXIT runs the call in a child process, so ending the program there does not end the
  // test run. The exit code is the one EndOnFileFailure passes to Halt; the empty pattern accepts
  // whatever is printed.
  EXPECT_EXIT(PatientDatabase(), ::testing::ExitedWithCode(kFileFailureExit), "");
}

TEST(PracticeList, BottomLineClickZonesAndPrefixMatch) {
  struct Click {
    uint8_t column, row, command;  // command 15: left as it was
  };
  // The zones lie on row 25 only, with both edges tested for several of them. Columns 9, 41, 70
  // and 79 fall between or behind zones, and column 71, which gives 3 on row 25, gives nothing on
  // row 24.
  const Click clicks[] = {{3, 25, 30},  {8, 25, 30},  {9, 25, 15},  {10, 25, 31}, {23, 25, 32},
                          {25, 25, 33}, {40, 25, 34}, {41, 25, 15}, {42, 25, 36}, {57, 25, 37},
                          {59, 25, 28}, {69, 25, 28}, {70, 25, 15}, {71, 25, 3},  {78, 25, 3},
                          {79, 25, 15}, {71, 24, 15}};
  for (const Click& c : clicks) {
    uint8_t command = 15;
    MapBottomLineClick(c.column, c.row, command);
    // The casts make the message show numbers; a uint8_t would be printed as a character.
    EXPECT_EQ(command, c.command) << int(c.column) << "," << int(c.row);
  }
  EXPECT_TRUE(PrefixMatch("", "Smith"));
  EXPECT_TRUE(PrefixMatch("smi", "Smith"));
  EXPECT_TRUE(PrefixMatch("3 ", "3 "));
  // Blanks count like other characters and a prefix longer than the text never matches, so "3 "
  // does not find "3".
  EXPECT_FALSE(PrefixMatch("3 ", "3"));
  EXPECT_FALSE(PrefixMatch("smith ", "Smith"));
  EXPECT_TRUE(PrefixMatch("\x84", "\x8E"));  // the umlauts upper-cased
}

}  // namespace
}  // namespace patients
