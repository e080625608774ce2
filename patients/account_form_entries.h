// The patient module's calls into the account update, the last-ten view and
// the printed forms, which later work builds. Each starts bound to a routine
// that does nothing, as a menu item of a module not built yet does; the
// module that builds one binds it here.
#pragma once

namespace patients {

struct AccountFormEntries {
  // The update run on CurrentPatient at PatientListRef, in the mode of
  // MenuAction: 5 or 23 the treatment pages, 10 or 22 the accounting screen.
  void (*UpdatePatient)();
  // The last ten transactions of CurrentPatient.
  void (*ShowLastTenTransactions)();
  // The forms of CurrentPatient, printed to the open PrnFile.
  void (*PrintStatement)();
  void (*PrintStandardClaim)();
  void (*PrintHcfa1500Old)();
  void (*PrintHcfa1500V1290)();
};

extern AccountFormEntries AccountsAndForms;

}  // namespace patients
