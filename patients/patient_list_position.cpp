/*
 * Defines the shared list position, which starts with no record on key 1.
 */
#include "patients/patient_list_position.h"

namespace patients {

keyfile::RecordRef PatientListRef = 0;
int16_t PatientListKeyNumber = 1;
keyfile::KeyString PatientListKey;

}  // namespace patients
