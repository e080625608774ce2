/*
 * Holds the single provider record that the forms and sign-on share.
 */
#include "patients/provider_record.h"

namespace patients {

ProviderRecord ActiveProvider;

}  // namespace patients
