#include "shell/globals.h"

namespace shell {

bool QuitRequested = false;
bool ProviderVerified = false;
std::string ProviderFileFound;
int16_t MenuAction = 0;
int16_t MenuActionDetail = 0;
int16_t ClaimFormLayout = 0;
bool AlignmentDone = false;
bool AccountViewRun = false;
std::string DosPromptText;

}  // namespace shell
