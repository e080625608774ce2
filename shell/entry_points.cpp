#include "shell/entry_points.h"

#include "patients/office_forms.h"
#include "patients/patient_database.h"
#include "patients/sign_on.h"
#include "patients/therapist_menu.h"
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
    .SignOnInit = patients::SignOnUnitInit,
    .EnsureArchiveFile = patients::EnsureArchiveFile,
    .SetTodayStrings = patients::SetTodayStrings,
    .FirstUserSignOn = patients::FirstUserSignOn,
    .ProviderSignOn = patients::ProviderSignOn,
    .TherapistSignOn = patients::TherapistSignOn,
    .TherapistMenu = patients::TherapistMenu,
    .PatientDatabase = patients::PatientDatabase,
    .PrintIntakeForm = patients::PrintIntakeForm,
    .PrintReleaseForm = patients::PrintReleaseForm,
    .RunNoteKeeper = NotYetBuilt,
    .SwapUnitInit = SwapUnitInit,
    .RunSwapped = RunSwappedPlain,
};

}  // namespace shell
