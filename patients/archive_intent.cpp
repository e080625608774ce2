#include "patients/archive_intent.h"

#include <algorithm>
#include <array>

#include "patients/patient_file.h"
#include "patients/transaction_archive.h"
#include "platform/pc/dos_file.h"

namespace patients {
namespace {

constexpr size_t kSlotsOffset = 977;
constexpr size_t kSlotsSize = 320;
constexpr size_t kSlotsAt = 12;  // in the intent
constexpr size_t kIntentSize = kSlotsAt + kSlotsSize;

using IntentBytes = std::array<uint8_t, kIntentSize>;

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetLe32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Reads the intent; false when there is none, or for one cut short by the
// end of the program while it was written (before its append began), which
// is removed.
bool ReadIntent(IntentBytes& intent) {
  int handle = -1;
  if (pc::DosOpen(kArchiveIntentName, pc::kOpenRead, handle) != 0) return false;
  uint32_t got = 0;
  const uint16_t error = pc::DosRead(handle, intent.data(), kIntentSize, got);
  pc::DosClose(handle);
  if (error == 0 && got < kIntentSize) ClearArchiveIntent();
  return error == 0 && got == kIntentSize;
}

// The live record of patient `number` into `stored`: record `ref` when it
// is that patient's, else the first such record in the data file. False
// when the file cannot be read or holds no such record.
bool FindPatientRecord(keyfile::RecordRef ref, int32_t number, PatientRecordBytes& stored) {
  const auto is_it = [&](keyfile::RecordRef at) {
    keyfile::ReadRecord(PatientFile.Block(), at, stored);
    if (!keyfile::IsamSuccess) return false;
    PatientRecord record;
    ReadPatientRecord(stored, record);
    return record.RecordStatus == 0 && record.PatientNumber == number;
  };
  if (is_it(ref)) return true;
  for (keyfile::RecordRef at = 1;; ++at) {
    if (is_it(at)) return true;
    if (!keyfile::IsamSuccess) return false;
  }
}

}  // namespace

uint16_t WriteArchiveIntent(uint32_t archive_size, keyfile::RecordRef ref,
                            const PatientRecord& record) {
  IntentBytes intent{};
  PutLe32(&intent[0], archive_size);
  PutLe32(&intent[4], static_cast<uint32_t>(ref));
  PutLe32(&intent[8], static_cast<uint32_t>(record.PatientNumber));
  const PatientRecordBytes bytes = PatientRecordToBytes(record);
  std::copy_n(bytes.begin() + kSlotsOffset, kSlotsSize, intent.begin() + kSlotsAt);
  int handle = -1;
  if (const uint16_t error = pc::DosCreate(kArchiveIntentName, 0, handle, pc::Privacy::kPrivate);
      error != 0) {
    return error;
  }
  uint32_t put = 0;
  uint16_t error = pc::DosWrite(handle, intent.data(), kIntentSize, put);
  if (error == 0 && put != kIntentSize) error = kArchiveDiskFull;
  if (error == 0) error = pc::DosCommit(handle);
  const uint16_t closed = pc::DosClose(handle);
  if (error == 0) error = closed;
  if (error != 0) pc::DosDelete(kArchiveIntentName);
  return error;
}

void ClearArchiveIntent() {
  pc::DosDelete(kArchiveIntentName);
}

void SettleArchiveIntent() {
  IntentBytes intent{};
  if (!ReadIntent(intent)) return;
  const auto number = static_cast<int32_t>(GetLe32(&intent[8]));
  PatientRecordBytes stored{};
  if (!FindPatientRecord(static_cast<keyfile::RecordRef>(GetLe32(&intent[4])), number, stored)) {
    return;
  }
  const bool written =
      std::equal(intent.begin() + kSlotsAt, intent.end(), stored.begin() + kSlotsOffset);
  if (!written && CutArchiveBack(GetLe32(&intent[0])) != 0) return;
  ClearArchiveIntent();
}

}  // namespace patients
