// PATIENTS-shaped keyed files made through the engine, their records as
// gen_layout.h has them. The generated names are upper-case letters, last
// names of 3 to 20 and first names of 2 to 10, every key 1 different.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "keyfile/keyfile.h"
#include "tools/kfutil/gen_layout.h"

namespace kfutil {

struct Patient {
  int32_t number = 0;
  std::string first, last;
  std::string name_key;  // key 1, 30 characters
  std::string provider;  // key 2, "1 " .. "8 "
};

// Patients with different names, the same sequence for the same seed.
class PatientMaker {
 public:
  explicit PatientMaker(uint32_t seed) : random_(seed) {}
  Patient Next();

 private:
  std::string Letters(int min, int max);
  std::mt19937 random_;
  std::unordered_set<std::string> names_;
  int32_t number_ = 0;
};

std::vector<uint8_t> PatientRecord(const Patient& p);
keyfile::KeyDefinitions PatientKeys();

// Creates NAME with `count` patients, inserting each record and its two keys,
// and closes it. The engine must not be initialised yet; it is left released.
bool GeneratePatients(std::string_view name, int32_t count, uint32_t seed, std::string& failure);

}  // namespace kfutil
