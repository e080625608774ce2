#include "patients/account_form_entries.h"

#include "patients/update_patient.h"

namespace patients {
namespace {

void NotYetBuilt() {}

}  // namespace

AccountFormEntries AccountsAndForms = {
    .UpdatePatient = UpdatePatient,
    .ShowLastTenTransactions = NotYetBuilt,
    .PrintStatement = NotYetBuilt,
    .PrintStandardClaim = NotYetBuilt,
    .PrintHcfa1500Old = NotYetBuilt,
    .PrintHcfa1500V1290 = NotYetBuilt,
};

}  // namespace patients
