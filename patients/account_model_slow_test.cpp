// The random-money soak: many more seeds and longer runs of the model check.
#include "patients/account_model_fixture.h"

namespace patients {
namespace {

class AccountModelSoak : public pc::DosTestDir {};

TEST_F(AccountModelSoak, ManySeedsOfLongRuns) {
  for (uint32_t seed = 100; seed < 106; ++seed) {
    model::RunRandomVisits(seed, 1500);
    if (HasFailure()) return;
    std::filesystem::remove(std::string(kArchiveFileName));
  }
}

}  // namespace
}  // namespace patients
