// A change of a patient and of a therapist, an add and a deletion, with a DOS
// failure at each call of the store in turn, a full disk included: afterwards
// the stored record is the old one or the new one, whole, the keys agree with
// it once the next run has done what it does first, and a store that did not
// happen said so.
#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "keyfile/status.h"
#include "patients/patient_file.h"
#include "patients/patient_list_position.h"
#include "patients/practice_state.h"
#include "patients/store_fixture.h"
#include "patients/therapist_file.h"
#include "platform/pc/dos_fault.h"
#include "platform/pc/screen.h"
#include "tools/kfutil/key_layout.h"
#include "tools/kfutil/kfcheck.h"

namespace patients {
namespace {

namespace key = pc::key;

std::vector<uint8_t> FileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A change dialogue run on record 1 of a practice file.
struct Change {
  std::string name;  // the file's base name
  PracticeFile* file;
  std::function<void()> make;  // the file made afresh, closed
  std::function<void()> load;  // record 1 as the list would leave it
  std::function<void()> edit;  // the keys of the edits, up to the store question
  std::function<bool()> run;   // the dialogue; true when it stored
};

class StoreFaults : public StoreScenario {
 protected:
  // The files of the keyed file `name` removed, PTRECNO with them.
  void RemoveFiles(const std::string& name) {
    for (const char* ext : {".DAT", ".IX", ".SAV", ".MSG"})
      std::filesystem::remove(dir_ / (name + ext));
    std::filesystem::remove(dir_ / "PTRECNO");
  }

  // The file of `c` made afresh with its one record.
  void Fresh(const Change& c) {
    RemoveFiles(c.name);
    c.make();
  }

  // PATIENTS made afresh with `records` and opened.
  void OpenFreshPatients(const std::vector<PatientRecord>& records) {
    RemoveFiles("PATIENTS");
    MakePatients(records);
    keyfile::InitKeyedFiles(false);
    keyfile::ReserveBufferPages(5000);
    ASSERT_TRUE(PatientFile.Open());
  }

  // The live patients' names, "First Last", by name.
  std::vector<std::string> StoredNames() {
    std::vector<std::string> names;
    for (const PatientRecord& r : StoredPatients()) {
      names.push_back(std::string(r.FirstName.View()) + " " + std::string(r.LastName.View()));
    }
    return names;
  }

  // The change run once with `fault` armed at call `call` of the store (none
  // when kNone); whether the fault fired. `stored` receives what the
  // dialogue said.
  bool RunChange(const Change& c, pc::DosFault fault, uint64_t call, bool& stored) {
    Fresh(c);
    keyfile::InitKeyedFiles(false);
    keyfile::ReserveBufferPages(5000);
    EXPECT_TRUE(c.file->Open()) << keyfile::IsamError;
    c.load();
    machine_.bottom.clear();
    c.edit();
    ArmAtStoreQuestion("Store Changed data?", fault, call);
    stored = c.run();
    return EndRun(*c.file);
  }

  // What the next run does first with the file `name` of `file`: one the
  // store left marked unclean (as a change that fails once it has begun to
  // write does) is rebuilt, as its next open offers. Then the checker's
  // problems with the files, and in `record` record 1.
  std::vector<std::string> SettleAndCheck(const std::string& name, PracticeFile& file,
                                          std::vector<uint8_t>& record) {
    std::vector<std::string> problems;
    if (const std::vector<uint8_t> data = FileBytes(name + ".DAT");
        data.size() > 20 && data[20] == 1) {
      keyfile::InitKeyedFiles(false);
      keyfile::ReserveBufferPages(5000);
      const bool rebuilt = file.Rebuild();
      keyfile::ReleaseBufferPages();
      if (!rebuilt) problems.push_back("the rebuild failed: " + std::to_string(keyfile::IsamError));
    }
    const kfcheck::MemorySource data(FileBytes(name + ".DAT"));
    const kfcheck::MemorySource index(FileBytes(name + ".IX"));
    const kfcheck::KeyedFiles files{&data, &index, nullptr};
    kfcheck::FileInfo info;
    if (!kfcheck::ReadInfo(files, info, problems)) return problems;
    const kfcheck::KeyLayout* layout = kfcheck::LayoutOfFile(info);
    if (layout == nullptr) {
      problems.push_back("no record layout fits the file");
      return problems;
    }
    for (const std::string& problem : kfcheck::Verify(files, {.layout = layout})) {
      problems.push_back(problem);
    }
    // Record n stands at n times the record length.
    record.assign(info.record_length, 0);
    if (!data.ReadAt(info.record_length, record)) record.clear();
    return problems;
  }

  std::vector<uint8_t> StoredRecord(const Change& c, std::vector<std::string>& problems) {
    std::vector<uint8_t> record;
    problems = SettleAndCheck(c.name, *c.file, record);
    return record;
  }

  // Answers "Store ...?" with Y, with `fault` armed at call `call` from
  // there, and every key wait after it with a blank.
  void ArmAtStoreQuestion(std::string_view question, pc::DosFault fault, uint64_t call) {
    machine_.on_wait = [this, question, fault, call, armed = false]() mutable {
      if (machine_.PendingSteps() != 0) return;
      const std::string row = pc::TheScreen().RowText(25);
      // Each answer after a wait: a question drops the keys typed ahead.
      const auto answer = [&](const char* k) {
        machine_.PushWait(0);
        machine_.PushKeys(k);
      };
      if (row.starts_with(question) && !armed) {
        if (fault != pc::DosFault::kNone) pc::ArmDosFault(call, fault);
        armed = true;
        answer("y");
      } else if (row.find("Press any") != std::string::npos) {  // the row may cut it short
        answer(" ");
      }
    };
  }

  // Whether the fault fired; the files closed and the fault disarmed.
  bool EndRun(PracticeFile& file) {
    const bool fired = pc::DosFaultFired();
    pc::ResetDosCallCount();
    machine_.on_wait = nullptr;
    keyfile::CloseAllKeyedFiles();
    file.Block() = nullptr;
    keyfile::ReleaseBufferPages();
    return fired;
  }

  std::vector<Change> Changes() {
    return {
        {"PATIENTS", &PatientFile, [this] { MakePatients({Patient("Smith", "Ann")}); },
         [] {
           PatientRecordBytes bytes{};
           keyfile::ReadRecord(PatientFile.Block(), 1, bytes);
           ReadPatientRecord(bytes, CurrentPatient);
           PatientListRef = 1;
         },
         // A new first name (key 1) on page 1 and an address on page 7, so
         // that the record changes in both its halves.
         [this] {
           Key(key::kF9);
           Keys("Al\r");
           Key(key::kPgDn, 6);
           Key(key::kF9);
           Keys("9 Oak\r");
           Key(key::kPgDn, 2);
         },
         ModifyPatient},
        {"PROVIDER", &TherapistFile, [this] { MakeProviders({Provider("Smith", "Ann", "3 ")}); },
         [] {
           std::array<uint8_t, kRecordSize<ProviderRecord>> bytes{};
           keyfile::ReadRecord(TherapistFile.Block(), 1, bytes);
           ReadRecordBytes<ProviderRecord>(bytes, TherapistEditBuffer);
           TherapistListRef = 1;
         },
         // A new first name (key 1) and, up from the first stop to the last,
         // the third macro's charges.
         [this] {
           Key(key::kF9);
           Keys("Al");
           Key(key::kUp);
           Key(key::kF9);
           Keys("12.50");
           Key(key::kEsc);
         },
         ModifyTherapist},
    };
  }
};

TEST_F(StoreFaults, AFailedChangeLeavesTheOldRecordWholeWithItsKeys) {
  for (const Change& c : Changes()) {
    bool stored = false;
    RunChange(c, pc::DosFault::kNone, 0, stored);
    ASSERT_TRUE(stored) << c.name << Bottoms();
    std::vector<std::string> problems;
    const std::vector<uint8_t> changed = StoredRecord(c, problems);
    ASSERT_TRUE(problems.empty()) << c.name << ": " << problems.front();
    Fresh(c);
    const std::vector<uint8_t> old = StoredRecord(c, problems);
    // A write cut in half leaves neither record: they differ in both halves.
    ASSERT_EQ(old.size(), changed.size()) << c.name;
    const auto half = static_cast<std::ptrdiff_t>(old.size() / 2);
    ASSERT_FALSE(std::equal(old.begin(), old.begin() + half, changed.begin())) << c.name;
    ASSERT_FALSE(std::equal(old.begin() + half, old.end(), changed.begin() + half)) << c.name;

    int failed_runs = 0;
    for (const pc::DosFault fault : {pc::DosFault::kShortWrite, pc::DosFault::kIoError}) {
      for (uint64_t call = 1;; ++call) {
        const std::string context = c.name + ": fault " + std::to_string(static_cast<int>(fault)) +
                                    " at call " + std::to_string(call);
        const bool fired = RunChange(c, fault, call, stored);
        const std::vector<uint8_t> record = StoredRecord(c, problems);
        EXPECT_TRUE(problems.empty()) << context << ": " << problems.front();
        if (stored) {
          EXPECT_EQ(record, changed) << context;
        } else {
          ++failed_runs;
          EXPECT_EQ(record, old) << context;
          EXPECT_TRUE(Showed(" IsamError : ") || Showed("Record could not be read from disk."))
              << context << "\n"
              << Bottoms();
        }
        if (!fired) break;
      }
    }
    EXPECT_GT(failed_runs, 0) << c.name;
  }
}

// An add that takes the slot of a deleted patient, with a DOS failure at each
// call of its store in turn: a write cut short there must not leave half a
// record where the next rebuild would take it for a live one.
TEST_F(StoreFaults, AFailedAddLeavesNoRecordInTheSlotItTook) {
  const PatientRecord jones = Patient("Jones", "Bob");
  int failed_runs = 0;
  for (const pc::DosFault fault : {pc::DosFault::kShortWrite, pc::DosFault::kIoError}) {
    for (uint64_t call = 1;; ++call) {
      const std::string context =
          "fault " + std::to_string(static_cast<int>(fault)) + " at call " + std::to_string(call);
      OpenFreshPatients({Patient("Smith", "Ann"), jones});
      ASSERT_TRUE(PatientFile.RemoveWhole(PatientKeys(jones), 2));
      machine_.bottom.clear();
      Keys("Al\rBrown\r");
      Key(key::kPgDn, 8);
      ArmAtStoreQuestion("Store New Record?", fault, call);
      const bool stored = AddPatient();
      const bool fired = EndRun(PatientFile);

      std::vector<uint8_t> record;
      const std::vector<std::string> problems = SettleAndCheck("PATIENTS", PatientFile, record);
      EXPECT_TRUE(problems.empty()) << context << ": " << problems.front();
      const std::vector<std::string> want = stored
                                                ? std::vector<std::string>{"Al Brown", "Ann Smith"}
                                                : std::vector<std::string>{"Ann Smith"};
      EXPECT_EQ(StoredNames(), want) << context;
      if (!stored) {
        ++failed_runs;
        EXPECT_TRUE(Showed(" IsamError : ") || Showed(" The patient number file PTRECNO"))
            << context << "\n"
            << Bottoms();
      }
      if (!fired) break;
    }
  }
  EXPECT_GT(failed_runs, 0);
}

// A deletion with a DOS failure at each call of its store in turn: the
// patient is gone, or still there whole with its keys.
TEST_F(StoreFaults, AFailedDeletionLeavesThePatientWhole) {
  const PatientRecord smith = Patient("Smith", "Ann");
  const PatientRecordBytes whole = PatientRecordToBytes(smith);
  int failed_runs = 0;
  for (const pc::DosFault fault : {pc::DosFault::kShortWrite, pc::DosFault::kIoError}) {
    for (uint64_t call = 1;; ++call) {
      const std::string context =
          "fault " + std::to_string(static_cast<int>(fault)) + " at call " + std::to_string(call);
      OpenFreshPatients({smith});
      CurrentPatient = smith;
      PatientListRef = 1;
      machine_.bottom.clear();
      ArmAtStoreQuestion("Should the record really be deleted?", fault, call);
      const bool removed = DeletePatient();
      const bool fired = EndRun(PatientFile);

      std::vector<uint8_t> record;
      const std::vector<std::string> problems = SettleAndCheck("PATIENTS", PatientFile, record);
      EXPECT_TRUE(problems.empty()) << context << ": " << problems.front();
      const std::vector<std::string> want =
          removed ? std::vector<std::string>{} : std::vector<std::string>{"Ann Smith"};
      EXPECT_EQ(StoredNames(), want) << context;
      if (!removed) {
        ++failed_runs;
        EXPECT_EQ(record, std::vector<uint8_t>(whole.begin(), whole.end())) << context;
        EXPECT_TRUE(Showed(" IsamError : ")) << context << "\n" << Bottoms();
      }
      if (!fired) break;
    }
  }
  EXPECT_GT(failed_runs, 0);
}

}  // namespace
}  // namespace patients
