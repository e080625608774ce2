// Random money: a fixed set of seeds of random visits against the model of
// account_model_fixture.h (the long soak is account_model_slow_test.cpp).
#include "patients/account_model_fixture.h"

namespace patients {
namespace {

class AccountModel : public pc::DosTestDir {};

TEST_F(AccountModel, RandomVisitsMatchTheModelInCents) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    model::RunRandomVisits(seed, 300);
    if (HasFailure()) return;
    std::filesystem::remove(std::string(kArchiveFileName));
  }
}

// The decoder of the test itself, on the format's own vectors, so that the
// model is not checked against a decoder that shares the code's faults.
TEST(AccountModelDecoder, SixByteRealVectors) {
  const struct {
    uint8_t bytes[6];
    Cents cents;
  } cases[] = {
      {{0x81, 0, 0, 0, 0, 0}, 100},
      {{0x80, 0, 0, 0, 0, 0}, 50},
      {{0x81, 0, 0, 0, 0, 0x80}, -100},
      {{0x84, 0, 0, 0, 0, 0x48}, 1250},
      {{0x82, 0, 0, 0, 0, 0xD0}, -325},
      {{0x7A, 0x71, 0x3D, 0x0A, 0xD7, 0x23}, 1},
      {{0x8B, 0x1F, 0x85, 0xEB, 0x51, 0x1A}, 123456},
      {{0x91, 0x52, 0xB8, 0xFE, 0x4F, 0x43}, 9999999},
      {{0x00, 0x12, 0x34, 0, 0, 0x80}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(model::RealCents(c.bytes), c.cents);
}

}  // namespace
}  // namespace patients
