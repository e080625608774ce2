// The records of the files `kfutil gen` makes: PATIENTS-shaped, record length
// 2247, each key where the practice program's patient record keeps the fields
// it is built from (little-endian, counted strings as a length byte and the
// characters):
//   0   i32               0, the record-in-use mark
//   4   i32               patient number (1, 2, 3 ... in the order made)
//   8   length byte + 2   provider number, "1 " to "8 " (key 2 as it stands)
//   11  length byte + 15  first name
//   27  length byte + 20  last name
// Key 1 is the last name padded with blanks to 20 characters followed by the
// first name padded to 10: the patient file's key of these names, which are
// upper-case letters without blanks. So a generated file is of the patients
// layout (key_layout.h).
#pragma once

#include <cstdint>

namespace kfutil {

inline constexpr int32_t kPatientRecordLength = 2247;
inline constexpr int kProviderOffset = 8;
inline constexpr int kFirstNameOffset = 11;
inline constexpr int kLastNameOffset = 27;

}  // namespace kfutil
