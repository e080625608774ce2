// The shell's globals, live for the whole run of ZEB4. The patient and
// therapist modules read the operation codes the shell sets before it calls
// them; the last-ten-transactions view and the HCFA-1500 forms read the flags.
#pragma once

#include <cstdint>
#include <string>

#include "patients/practice_state.h"

namespace shell {

// The main loop ends when this is true ("Return to Exit").
extern bool QuitRequested;
// The name the directory search for PROVIDER.DAT found last; empty for none.
extern std::string ProviderFileFound;

// Read and written by the practice modules too, so they live there: the
// provider number found on file, the operation codes handed to the patient
// and therapist modules (every dispatch that calls one of them sets
// MenuAction first, and MenuActionDetail with every MenuAction 4), the
// HCFA-1500 layout and alignment, and the last-ten view's run flag.
using patients::AccountViewRun;
using patients::AlignmentDone;
using patients::ClaimFormLayout;
using patients::MenuAction;
using patients::MenuActionDetail;
using patients::ProviderVerified;

// The PROMPT handed to the command processor by "Drop to DOS".
extern std::string DosPromptText;

}  // namespace shell
