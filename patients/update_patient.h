// UpdatePatient: the update run on CurrentPatient (the record PatientListRef
// names) in the mode of MenuAction: 5 or 23 the two treatment pages, whose
// charges the user may post to the account; 10 or 22 the accounting entry
// screen. The changed copy is stored after "Store Changed data?".
//
// The store, in this order, under the update lock:
//  1. the stored record is read again; when it is erased or no longer the
//     record the visit started from, nothing is written;
//  2. when the visit moved transactions out of the slots: the intent of the
//     store is written (archive_intent.h), then those transactions are
//     appended to ARCHIVE.DAT and committed; a failure asks whether to try
//     again, and no means nothing is stored;
//  3. the record is written (with its keys where they changed); when that
//     fails, the record as it was is written back and ARCHIVE.DAT is cut
//     back to its size before step 2;
//  4. the intent is removed.
// A program that ends between steps 2 and 4 leaves the intent, which the
// next operation of the patient module settles: so the archive never holds
// the transactions of a visit that was not stored, nor lacks those of one
// that was.
#pragma once

namespace patients {

void UpdatePatient();

}  // namespace patients
