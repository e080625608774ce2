// The routines the shell calls in modules that later work builds: sign-on,
// the patient module, the therapist module, the office forms, the clinical
// note keeper and the swap executor.
//
// The shell reaches them only through `Modules`, so that its tests can bind
// recorders. The sign-on, the patient and the therapist modules, and the
// swap executor (part of the shell), are bound to their routines from the
// start; each of the others starts bound to a routine that does nothing, so
// that a menu item whose module is not there yet accepts the selection and
// the menu comes back. A module's own work binds its real routine here.
#pragma once

#include <string_view>

namespace shell {

struct ModuleEntries {
  // Sign-on unit: its start-up step (the current provider number blank),
  // then the steps of the main routine before the menu.
  void (*SignOnInit)();
  void (*EnsureArchiveFile)();
  void (*SetTodayStrings)();
  void (*FirstUserSignOn)();
  void (*ProviderSignOn)();
  // Therapist module: the look-up of the signed-on number (sets
  // ProviderVerified when it is on file) and the therapist menu, which runs
  // the mode in MenuAction.
  void (*TherapistSignOn)();
  void (*TherapistMenu)();
  // Patient module: runs the mode in MenuAction (and MenuActionDetail).
  void (*PatientDatabase)();
  // Office forms.
  void (*PrintIntakeForm)();
  void (*PrintReleaseForm)();
  // Clinical note keeper.
  void (*RunNoteKeeper)();
  // Swap executor: its start-up step, and the run of `command` with ZEB4
  // swapped out. Returns 0 when the program was started, -5 when no swap
  // space could be prepared, 1 when the swap-out failed, else the DOS error.
  void (*SwapUnitInit)();
  int (*RunSwapped)(std::string_view command, bool via_command_processor,
                    std::string_view swap_name);
};

extern ModuleEntries Modules;

}  // namespace shell
