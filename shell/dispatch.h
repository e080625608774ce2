// The dispatch table of the main loop: what each selected item key does.
// Keys not in the table (the items that open submenus and those whose
// feature does not exist) do nothing: the menu comes back.
#pragma once

#include <cstdint>
#include <optional>

namespace shell {

enum class Feature : uint8_t {
  kPatientModule,    // Modules.PatientDatabase
  kTherapistModule,  // Modules.TherapistMenu
  kTerminalProgram,  // ZEBLINK through Modules.RunSwapped
  kNoteKeeper,       // Modules.RunNoteKeeper
  kIntakeForm,       // Modules.PrintIntakeForm
  kReleaseForm,      // Modules.PrintReleaseForm
  kChampusNotice,    // a notice for 4 seconds
  kHcfaLayout,       // the layout question, then the patient module
  kDropToDos,        // the command processor
  kReturnToExit,     // ends the main loop
};

// The main window drawn around the call: none, drawn, or drawn and cleared.
enum class FeatureWindow : uint8_t { kNone, kMain, kMainCleared };

struct DispatchEntry {
  int key;
  FeatureWindow window;
  Feature feature;
  // Set before the call; empty ones are left as they are.
  std::optional<int16_t> menu_action;
  std::optional<int16_t> menu_action_detail;
  std::optional<bool> account_view_run;
};

// The entry for `key`, or nullptr when the key does nothing.
const DispatchEntry* FindDispatch(int key);

}  // namespace shell
