#include "shell/globals.h"

namespace shell {

bool QuitRequested = false;
std::string ProviderFileFound;
std::string DosPromptText;

}  // namespace shell
