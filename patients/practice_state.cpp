/*
 * Defines the state shared by the practice modules, with its values at program start.
 */
#include "patients/practice_state.h"

namespace patients {

std::string CurrentProvNum = "  ";
int16_t MenuAction = 7;
int16_t MenuActionDetail = 0;
bool ProviderVerified = false;
int16_t ClaimFormLayout = 0;
bool AlignmentDone = false;
bool AccountViewRun = false;

}  // namespace patients
