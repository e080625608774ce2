#include "shell/entry_points.h"

namespace shell {
namespace {

void NotYetBuilt() {}

int NotYetSwapped(std::string_view, bool, std::string_view) {
  return 0;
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
    .SwapUnitInit = NotYetBuilt,
    .RunSwapped = NotYetSwapped,
};

}  // namespace shell
