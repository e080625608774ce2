// UpdatePatient: the update run on CurrentPatient (the record PatientListRef
// names) in the mode of MenuAction: 5 or 23 the two treatment pages, whose
// charges the user may post to the account; 10 or 22 the accounting entry
// screen. The changed copy is stored after "Store Changed data?".
//
// The store, in this order, under the update lock:
//  1. the stored record is read again; when it is erased or no longer the
//     record the visit started from, nothing is written;
//  2. the transactions the visit moved out of the slots are appended to
//     ARCHIVE.DAT and committed; a failure asks whether to try again, and
//     no means nothing is stored;
//  3. the record is written (with its keys where they changed); when that
//     fails, ARCHIVE.DAT is cut back to its size before step 2.
// So the archive never holds the transactions of a visit that was not
// stored, except when the program ends between steps 2 and 3: then the
// stored record still holds in its oldest slots what the archive holds last.
#pragma once

namespace patients {

void UpdatePatient();

}  // namespace patients
