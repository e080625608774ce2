// The keyed file PATIENTS (records of 2247 bytes; key 1 the name, 30
// characters, unique; key 2 the provider number, duplicates allowed), the
// patient numbers of PTRECNO, and the three storing dialogues of the patient
// module: add, modify and delete.
#pragma once

#include <cstdint>
#include <optional>

#include "keyfile/keyfile.h"
#include "patients/patient_record.h"
#include "patients/practice_file.h"

namespace patients {

extern PracticeFile PatientFile;

// Key 1: the last name without trailing blanks, upper-cased, padded or cut to
// 20, then the first name the same way to 10; key 2: ProvNum as stored.
keyfile::KeyString MakePatientKey(const PatientRecord& record, int16_t key);
RecordKeys PatientKeys(const PatientRecord& record);

// The engine's update lock; always taken.
bool LockPatientFile();

// The next patient number from PTRECNO, which is created holding 3000 when it
// does not exist and then holds the number after the one handed out; it is
// replaced whole (through a temporary file) and left read-only. A PTRECNO
// that cannot be read or written, or holds no number from 1 to 2^31 - 2,
// shows a message and gives nullopt: nothing is handed out.
std::optional<int32_t> TakePatientNumber();

// The check before a changed record is written, under the update lock:
// record `ref` read into `stored` and PatientRereadCopy. False, with the
// update lock ended and the reason shown, when it cannot be read, is erased
// or is no longer CurrentPatient (which then becomes the record read).
bool RereadBeforeWrite(keyfile::RecordRef ref, PatientRecordBytes& stored);

// The dialogues, on PatientEditCopy; modify and delete work on CurrentPatient
// at PatientListRef. Each returns true when it changed the file.
bool AddPatient();
bool ModifyPatient();
bool DeletePatient();

// The rebuild mode of the patient list: close, rebuild, reopen (each failure
// ends the program), the list position reset.
void RunPatientRebuild();

}  // namespace patients
