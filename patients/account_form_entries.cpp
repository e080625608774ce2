#include "patients/account_form_entries.h"

#include "patients/last_ten_view.h"

namespace patients {
namespace {

void NotYetBuilt() {}

}  // namespace

AccountFormEntries AccountsAndForms = {
    .UpdatePatient = NotYetBuilt,
    .ShowLastTenTransactions = ShowLastTenTransactions,
    .PrintStatement = NotYetBuilt,
    .PrintStandardClaim = NotYetBuilt,
    .PrintHcfa1500Old = NotYetBuilt,
    .PrintHcfa1500V1290 = NotYetBuilt,
};

}  // namespace patients
