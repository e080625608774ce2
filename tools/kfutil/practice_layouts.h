// The record layouts of the practice program's own keyed files, read from
// the records' bytes as their formats lay them out (little-endian, counted
// strings as a length byte and the characters):
//   PATIENTS  record length 2247; key 1 (30, unique) the last name at 27
//             (20 characters) and the first name at 11 (15), each without
//             trailing blanks and upper-cased, padded or cut to 20 and 10;
//             key 2 (2, duplicates) the provider number at 8
//   PROVIDER  record length 318; key 1 (30, unique) the same of the last name
//             at 20 (15) and the first name at 4 (15); key 2 (2, unique) the
//             provider number at 103
// Upper-casing is a to z and the code-page-437 letters 84h, 94h and 81h.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kfutil {

inline constexpr int32_t kProviderRecordLength = 318;

std::string PatientsKey(std::span<const uint8_t> record, int key);
std::string ProviderKey(std::span<const uint8_t> record, int key);

}  // namespace kfutil
