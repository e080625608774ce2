// The shell's globals, live for the whole run of ZEB4. The patient and
// therapist modules read the operation codes the shell sets before it calls
// them; the last-ten-transactions view and the HCFA-1500 forms read the flags.
#pragma once

#include <cstdint>
#include <string>

namespace shell {

// The main loop ends when this is true ("Return to Exit").
extern bool QuitRequested;
// True once the signed-on provider number is on file or was just added.
extern bool ProviderVerified;
// The name the directory search for PROVIDER.DAT found last; empty for none.
extern std::string ProviderFileFound;

// Operation codes handed to the patient and therapist modules. They keep
// their last values between selections; every dispatch that calls one of the
// modules sets MenuAction first, and MenuActionDetail with every MenuAction 4.
// Start-up sets them to 7 and 0 together with the sign-on unit.
extern int16_t MenuAction;
extern int16_t MenuActionDetail;

// 0 none, 1 the older HCFA-1500 layout, 2 the 12/90 layout; set only by the
// layout question before an HCFA-1500 run.
extern int16_t ClaimFormLayout;
// Cleared before each HCFA-1500 run; the 12/90 form sets it after its
// alignment test.
extern bool AlignmentDone;
// True while the last-ten-transactions view runs over many patients.
extern bool AccountViewRun;

// The PROMPT handed to the command processor by "Drop to DOS".
extern std::string DosPromptText;

}  // namespace shell
