// The patient list's current position, which the list sets and the pages
// show: the record, the key the list runs on and that key's value there.
#pragma once

#include <cstdint>

#include "keyfile/keyfile.h"

namespace patients {

// The list's current record; 0 for none. Set by the list and by an add.
extern keyfile::RecordRef PatientListRef;
// 1, the name key (the list never runs on key 2).
extern int16_t PatientListKeyNumber;
extern keyfile::KeyString PatientListKey;

}  // namespace patients
