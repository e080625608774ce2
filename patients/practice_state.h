// What the shell hands to the practice modules, and what the sign-on leaves
// for them, for the whole run of ZEB4.
#pragma once

#include <cstdint>
#include <string>

namespace patients {

// The working provider: the digit "1".."8" typed at the sign-on and a blank,
// or two blanks before it. It selects whose patients the lists show and is
// stored in every new patient record; it is no access right.
extern std::string CurrentProvNum;

// The operation of the next call of the patient or the therapist module
// (and, with MenuAction 4, the operation that follows the search). A module
// may change MenuAction; the value it leaves stays. 7 and 0 at start.
extern int16_t MenuAction;
extern int16_t MenuActionDetail;

// True once the signed-on provider number is on file (or was just added).
extern bool ProviderVerified;

// 0 none, 1 the older HCFA-1500 layout, 2 the 12/90 layout; set only by the
// layout question before an HCFA-1500 run.
extern int16_t ClaimFormLayout;
// Cleared before each HCFA-1500 run; the 12/90 form sets it after its
// alignment test.
extern bool AlignmentDone;
// True while the last-ten-transactions view runs over many patients.
extern bool AccountViewRun;

}  // namespace patients
