// PATIENTS-shaped keyed files: record length 2247, key 1 the 30-character
// name (unique), key 2 the provider number (duplicates).
//
// A generated record carries its keys where the practice program's patient
// record keeps the fields they are built from (little-endian, counted
// strings as a length byte and the characters):
//   0   i32               0, the record-in-use mark
//   4   i32               patient number (1, 2, 3 ... in the order made)
//   8   length byte + 2   provider number, "1 " to "8 " (key 2 as it stands)
//   11  length byte + 15  first name
//   27  length byte + 20  last name
// Key 1 is the last name padded with blanks to 20 characters followed by the
// first name padded to 10; the generated names are upper-case letters, last
// names of 3 to 20 and first names of 2 to 10, every key 1 different.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "keyfile/keyfile.h"

namespace kfutil {

inline constexpr int32_t kPatientRecordLength = 2247;
inline constexpr int kProviderOffset = 8;
inline constexpr int kFirstNameOffset = 11;
inline constexpr int kLastNameOffset = 27;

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
