/*
 * Holds the patient module's shared records and turns a record into its 2247 stored bytes and
 * back. Equality uses the field walk of PatientRecord::Fields, so a new field is compared unless
 * it is named as an exception.
 */
#include "patients/patient_record.h"

#include <string_view>

namespace patients {

PatientRecord CurrentPatient;
PatientRecord PatientEditCopy;
PatientRecord PatientRereadCopy;
PatientRecord PatientFilterTemplate;

void ReadPatientRecord(std::span<const uint8_t, kPatientRecordSize> bytes, PatientRecord& record) {
  ReadRecordBytes<PatientRecord>(bytes, record);
}

PatientRecordBytes PatientRecordToBytes(const PatientRecord& record) {
  return RecordBytes(record);
}

void ClearPatientRecord(PatientRecord& record) {
  record = PatientRecord{};
}

bool PatientRecordsEqual(const PatientRecord& a, const PatientRecord& b) {
  bool same = true;
  PatientRecord::Fields(
      [&same](std::string_view name, const auto& x, const auto& y) {
        // Returning here only skips this field; the walk still visits the rest.
        if (name == "PatientNumber" || name == "Transactions") return;
        same = same && layout::SameValue(x, y);
      },
      a, b);
  return same;
}

}  // namespace patients
