/*
 * Fills the shared table of function pointers with the routines that update, show and print the
 * current patient's account.
 */
#include "patients/account_form_entries.h"

#include "patients/hcfa1500.h"
#include "patients/last_ten_view.h"
#include "patients/standard_claim.h"
#include "patients/statement.h"
#include "patients/update_patient.h"

namespace patients {

// Left non-const so an entry can be rebound at run time; an entry omitted here would be null, and
// calling it would crash.
AccountFormEntries AccountsAndForms = {
    .UpdatePatient = UpdatePatient,
    .ShowLastTenTransactions = ShowLastTenTransactions,
    .PrintStatement = PrintStatement,
    .PrintStandardClaim = PrintStandardClaim,
    .PrintHcfa1500Old = PrintHcfa1500Old,
    .PrintHcfa1500V1290 = PrintHcfa1500V1290,
};

}  // namespace patients
