/*
 * Gives each store test a scratch directory, a scripted machine and known global values, and takes
 * them down afterwards. A test makes its files, runs a dialogue against them and then reads the
 * stored records back. Making and reading each open and close the file themselves, so a test must
 * close it before reading back. The machine notes the screen's message rows at each wait or delay,
 * and Showed() and Bottoms() search or list them.
 */
#include "patients/store_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "keyfile/browser/browse.h"
#include "keyfile/status.h"
#include "patients/account_form_entries.h"
#include "patients/patient_file.h"
#include "patients/patient_list_position.h"
#include "patients/practice_state.h"
#include "patients/therapist_file.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"

namespace patients {
namespace {

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Records are stored in the order given, so in a fresh file the first becomes record 1, the number
// tests read it by. A failed ASSERT leaves only this function; the test itself runs on.
template <class Record>
void MakeFile(PracticeFile& file, const std::vector<Record>& records) {
  keyfile::InitKeyedFiles(false);
  keyfile::ReserveBufferPages(5000);
  ASSERT_TRUE(file.Create()) << keyfile::IsamError;
  for (const Record& r : records) {
    const auto bytes = RecordBytes(r);
    const RecordKeys keys = [&] {
      if constexpr (std::is_same_v<Record, PatientRecord>) {
        return PatientKeys(r);
      } else {
        return RecordKeys{MakeTherapistKey(r, 1), MakeTherapistKey(r, 2)};
      }
    }();
    keyfile::RecordRef ref = 0;
    ASSERT_TRUE(file.StoreNew(bytes, keys, ref)) << keyfile::IsamError;
  }
  ASSERT_TRUE(file.Close());
  keyfile::ReleaseBufferPages();
}

template <class Record>
std::vector<Record> ReadFile(PracticeFile& file) {
  std::vector<Record> records;
  keyfile::InitKeyedFiles(false);
  keyfile::ReserveBufferPages(5000);
  keyfile::OpenKeyedFile(file.Block(), file.Spec().name);
  EXPECT_TRUE(keyfile::IsamSuccess) << keyfile::IsamError;
  if (!keyfile::IsamSuccess) return records;
  // The walk follows key 1, the name key, so records come back by name and not by record number. A
  // failed step ends it just as the end of the keys does.
  keyfile::ResetKeyCursor(file.Block(), 1);
  for (;;) {
    keyfile::RecordRef ref = 0;
    keyfile::KeyString key;
    keyfile::StepToNextKey(file.Block(), 1, ref, key);
    if (!keyfile::IsamSuccess) break;
    std::array<uint8_t, kRecordSize<Record>> bytes{};
    keyfile::ReadRecord(file.Block(), ref, bytes);
    Record r;
    ReadRecordBytes<Record>(bytes, r);
    records.push_back(r);
  }
  // The walk cannot reach a live record that has lost its name key, but the count shows it: two
  // live records with one key give 2 against 1.
  EXPECT_EQ(keyfile::LiveRecordCount(file.Block()), static_cast<int32_t>(records.size()))
      << "records without their name key";
  keyfile::CloseKeyedFile(file.Block());
  keyfile::ReleaseBufferPages();
  return records;
}

}  // namespace

void StoreMachine::Note() {
  const std::string row = Trimmed(pc::TheScreen().RowText(25));
  // Only the last entry is compared, so A, A, B, A is kept as A, B, A: repeated waits add nothing,
  // and a message that returns is noted again.
  if (bottom.empty() || bottom.back() != row) bottom.push_back(row);
  const std::string top = Trimmed(pc::TheScreen().RowText(1));
  if (title.empty() || title.back() != top) title.push_back(top);
}

void StoreMachine::WaitInput(int timeout_ms, bool must, int extra_fd) {
  Note();
  // Runs after the rows are noted and before the wait itself, so the keys it pushes can serve this
  // same wait.
  if (on_wait) on_wait();
  Headless::WaitInput(timeout_ms, must, extra_fd);
}

void StoreMachine::Sleep(int ms) {
  Note();
  Headless::Sleep(ms);
}

void StoreScenario::SetUp() {
  old_cwd_ = std::filesystem::current_path();
  bound_entries_ = AccountsAndForms;
  // mkdtemp() writes the chosen name over the X's, so the pattern must be a writable array.
  char pattern[] = "/tmp/zeb-store-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir_ = pattern;
  std::filesystem::current_path(dir_);
  machine_.SetMousePresent(false);
  // A script that runs out shows the messages that led there.
  machine_.OnExhausted([this](const std::string& why) {
    std::fprintf(stderr, "headless: %s\nmessage line so far:\n%s%s", why.c_str(),
                 Bottoms().c_str(), machine_.DumpText().c_str());
    // _Exit() ends the whole test program at once, without TearDown(), so the scratch directory
    // stays behind.
    std::_Exit(pc::kScriptExhaustedExit);
  });
  SetPatientColours();
  SetTherapistColours();
  CurrentProvNum = "3 ";
  MenuAction = 7;
  MenuActionDetail = 0;
  ProviderVerified = false;
  ActiveProvider = ProviderRecord{};
  PatientListRef = 0;
  PatientListKey = keyfile::KeyString();
  keyfile::ClearBrowseFilter();
}

// Order matters: the files are closed while their blocks still point to them, and the scratch
// directory is left before it is removed.
void StoreScenario::TearDown() {
  pc::SetBreakCheck(false);
  keyfile::CloseAllKeyedFiles();
  PatientFile.Block() = nullptr;
  TherapistFile.Block() = nullptr;
  keyfile::ReleaseBufferPages();
  keyfile::ClearBrowseFilter();
  AccountsAndForms = bound_entries_;
  std::filesystem::current_path(old_cwd_);
  std::filesystem::remove_all(dir_);
}

bool StoreScenario::Showed(std::string_view text) const {
  for (const std::string& row : machine_.bottom) {
    if (row.starts_with(text)) return true;
  }
  return false;
}

std::string StoreScenario::Bottoms() const {
  std::string all;
  for (const std::string& row : machine_.bottom) all += "  [" + row + "]\n";
  return all;
}

void StoreScenario::MakePatients(const std::vector<PatientRecord>& records) {
  MakeFile(PatientFile, records);
}

void StoreScenario::MakeProviders(const std::vector<ProviderRecord>& records) {
  MakeFile(TherapistFile, records);
}

std::vector<PatientRecord> StoreScenario::StoredPatients() {
  return ReadFile<PatientRecord>(PatientFile);
}

std::vector<ProviderRecord> StoreScenario::StoredProviders() {
  return ReadFile<ProviderRecord>(TherapistFile);
}

std::string StoreScenario::FileText(const std::string& name) const {
  // A file that cannot be opened gives an empty string, the same as an empty file.
  std::ifstream in(dir_ / name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

PatientRecord Patient(std::string_view last, std::string_view first, std::string_view prov,
                      std::string_view status) {
  PatientRecord r;
  // Clearing comes first, since after the assignments it would wipe them; fields not assigned
  // below keep their cleared values.
  ClearPatientRecord(r);
  r.LastName.Assign(last);
  r.FirstName.Assign(first);
  r.ProvNum.Assign(prov);
  r.PatientStatus.Assign(status);
  return r;
}

ProviderRecord Provider(std::string_view last, std::string_view first, std::string_view prov) {
  ProviderRecord r;
  ClearProviderRecord(r);
  r.LastName.Assign(last);
  r.FirstName.Assign(first);
  r.ProvNum.Assign(prov);
  return r;
}

}  // namespace patients
