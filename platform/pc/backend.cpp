#include "platform/pc/backend.h"

#include <memory>

#include "platform/pc/headless.h"
#include "platform/pc/machine_internal.h"
#include "platform/pc/settings.h"
#include "platform/pc/terminal.h"

namespace pc {
namespace {

Backend* installed = nullptr;
// The backend chosen from the environment; it lives as long as the program.
std::unique_ptr<Backend> from_environment;

}  // namespace

void InstallBackend(Backend* backend) {
  installed = backend;
}

Backend* InstalledBackend() {
  return installed;
}

Backend& TheBackend() {
  if (installed == nullptr) {
    // A bad setting stops the program here, before it takes the terminal.
    CheckSettings();
    std::string script = HeadlessScriptSetting();
    from_environment = script.empty() ? MakeTerminalBackend() : Headless::FromScriptFile(script);
    installed = from_environment.get();
  }
  return *installed;
}

void ResetMachine() {
  internal::ResetKeyboard();
  internal::ResetMouse();
  internal::ResetSound();
}

}  // namespace pc
