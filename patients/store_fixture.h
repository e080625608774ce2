// The fixture of the patient and therapist store scenarios: the headless
// machine with a trace of the message line, a practice directory of its own
// as the current directory, and the modules' globals at their start values.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "keyfile/keyfile.h"
#include "patients/account_form_entries.h"
#include "patients/patient_record.h"
#include "patients/provider_record.h"
#include "platform/pc/headless.h"

namespace patients {

class StoreMachine : public pc::Headless {
 public:
  // Row 25 (without trailing blanks) each time it differs from the last
  // entry when the program waits for input or delays.
  std::vector<std::string> bottom;
  // Row 1 likewise.
  std::vector<std::string> title;

  // Called at each wait for input before the script moves on: a test may
  // push the answer to what the screen asks.
  std::function<void()> on_wait;

  void WaitInput(int timeout_ms, bool must, int extra_fd) override;
  void Sleep(int ms) override;
  void Note();
};

class StoreScenario : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A question answered: typed-ahead keys are dropped before it reads.
  void Answer(char c) {
    machine_.PushWait(0);
    machine_.PushKeys(std::string(1, c));
  }
  void Keys(std::string_view text) { machine_.PushKeys(text); }
  void Key(pc::KeyWord k, int times = 1) {
    for (int i = 0; i < times; ++i) machine_.PushKey(k);
  }
  // Whether the message line showed `text` at some wait (a prefix match).
  bool Showed(std::string_view text) const;
  std::string Bottoms() const;

  // PATIENTS made through the store layer with these records (closed after).
  void MakePatients(const std::vector<PatientRecord>& records);
  // PROVIDER likewise.
  void MakeProviders(const std::vector<ProviderRecord>& records);
  std::vector<PatientRecord> StoredPatients();  // live records by name
  std::vector<ProviderRecord> StoredProviders();
  std::string FileText(const std::string& name) const;

  StoreMachine machine_;
  std::filesystem::path dir_;
  std::filesystem::path old_cwd_;
  // The module bindings as the program has them; a test may rebind them.
  AccountFormEntries bound_entries_;
};

PatientRecord Patient(std::string_view last, std::string_view first,
                      std::string_view prov = "3 ", std::string_view status = "A");
ProviderRecord Provider(std::string_view last, std::string_view first, std::string_view prov);

}  // namespace patients
