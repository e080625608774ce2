// The keyed file PROVIDER (records of 318 bytes; key 1 the name, 30
// characters, and key 2 the provider number, 2 characters, both unique), the
// therapist entry form, and the add, modify and delete flows of the
// therapist menu.
//
// A therapist record always carries the provider number signed on when it
// was last stored, and PROVIDER holds at most one record per number: both
// keys are checked before anything is stored.
#pragma once

#include <cstdint>

#include "keyfile/keyfile.h"
#include "patients/practice_file.h"
#include "patients/provider_record.h"

namespace patients {

extern PracticeFile TherapistFile;
extern PracticeColours TherapistColours;

// The therapist list's current position (the list always runs on key 1).
extern keyfile::RecordRef TherapistListRef;
extern int16_t TherapistListKeyNumber;
extern keyfile::KeyString TherapistListKey;
// The record of the list's highlighted row, shown and edited by modify and
// delete.
extern ProviderRecord TherapistEditBuffer;

void ClearProviderRecord(ProviderRecord& record);
// RecordStatus and the 26 texts of the form (EmployerIrsNumber is not one).
bool ProviderRecordsEqual(const ProviderRecord& a, const ProviderRecord& b);

// Key 1: the last name, upper-cased without trailing blanks, padded or cut to
// 20, then the first name so to 10; key 2: ProvNum.
keyfile::KeyString MakeTherapistKey(const ProviderRecord& record, int16_t key);

void SetTherapistColours();
void DrawTherapistHeader(std::string_view mode);
void DrawTherapistForm();
void ShowTherapistRecord(const ProviderRecord& record);
// The 26-stop entry loop; Esc ends it, keeping every change. The provider
// number is not edited: it becomes CurrentProvNum.
void EditTherapistFields(ProviderRecord& record);

// The flows; true when the file changed. An add also makes the new record
// the ActiveProvider (it is the signed-on provider's own) and sets
// ProviderVerified.
bool AddTherapist();
bool ModifyTherapist();
bool DeleteTherapist();
void RunTherapistRebuild();

}  // namespace patients
