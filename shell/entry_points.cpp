#include "shell/entry_points.h"

#include "patients/patient_database.h"
#include "patients/sign_on.h"
#include "patients/therapist_menu.h"

namespace shell {
namespace {

void NotYetBuilt() {}

int NotYetSwapped(std::string_view, bool, std::string_view) {
  return 0;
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
    .PrintIntakeForm = NotYetBuilt,
    .PrintReleaseForm = NotYetBuilt,
    .RunNoteKeeper = NotYetBuilt,
    .SwapUnitInit = NotYetBuilt,
    .RunSwapped = NotYetSwapped,
};

}  // namespace shell
