// ARCHIVE.PND, the intent of a store that appends to ARCHIVE.DAT: written
// and committed before the append, removed once the patient record is
// written (or the append undone). A program that ends in between leaves it,
// and the next operation of the patient module settles what it left: the
// appended records stay when the record holds the slots the intent names,
// and are cut off when it does not, so that no transaction is in the
// archive and in a record's slots at once.
//
//   offset  size  field
//        0     4  the archive's size before the append (whole records)
//        4     4  the record number of the patient record being stored
//        8     4  its patient number, which finds it again after a rebuild
//                 (which numbers the records anew)
//       12   320  the ten slots the record holds once it is written
//
// The file holds patient data and is created owner-only.
#pragma once

#include <cstdint>

#include "keyfile/keyfile.h"
#include "patients/patient_record.h"

namespace patients {

inline constexpr std::string_view kArchiveIntentName = "ARCHIVE.PND";

// The intent of storing `record` at `ref` after an append at `archive_size`.
// 0 or the DOS error (nothing of it then stays on the disk).
uint16_t WriteArchiveIntent(uint32_t archive_size, keyfile::RecordRef ref,
                            const PatientRecord& record);
// The store is over, one way or the other.
void ClearArchiveIntent();
// Settles an intent left by an earlier run, reading the record through the
// open PATIENTS file; nothing when there is none. An intent that cannot be
// read whole, or a record that cannot be read, is left for the next time.
void SettleArchiveIntent();

}  // namespace patients
