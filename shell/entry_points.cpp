#include "shell/entry_points.h"

#include "shell/swap_executor.h"

namespace shell {
namespace {

void NotYetBuilt() {}

// The terminal program runs with no routine of the caller's around it.
int RunSwappedPlain(std::string_view command, bool via_command_processor,
                    std::string_view swap_name) {
  return RunSwapped(command, via_command_processor, nullptr, swap_name);
}

}  // namespace

ModuleEntries Modules = {
    .SignOnInit = NotYetBuilt,
    .EnsureArchiveFile = NotYetBuilt,
    .SetTodayStrings = NotYetBuilt,
    .FirstUserSignOn = NotYetBuilt,
    .ProviderSignOn = NotYetBuilt,
    .TherapistSignOn = NotYetBuilt,
    .TherapistMenu = NotYetBuilt,
    .PatientDatabase = NotYetBuilt,
    .PrintIntakeForm = NotYetBuilt,
    .PrintReleaseForm = NotYetBuilt,
    .RunNoteKeeper = NotYetBuilt,
    .SwapUnitInit = SwapUnitInit,
    .RunSwapped = RunSwappedPlain,
};

}  // namespace shell
