// The account's fields read straight from the bytes of a stored record or an
// ARCHIVE.DAT record by the file layout alone, for tests that check what was
// stored without the program's own readers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "patients/amount.h"

namespace patients::bytes_decoder {

inline int32_t Le32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}

// A counted string: its length byte, then at most `capacity` characters.
inline std::string Counted(const uint8_t* p, int capacity) {
  return std::string(reinterpret_cast<const char*>(p + 1), std::min<int>(p[0], capacity));
}

// A 6-byte real in cents, half away from zero: the exponent byte with bias
// 129 (0 is zero), 39 fraction bits in bytes 1..5 low byte first, the sign in
// bit 7 of byte 5. (1 + f / 2^39) 2^(e - 129) is exact in a long double, and
// so is its product with 100.
inline Cents RealCents(const uint8_t* p) {
  if (p[0] == 0) return 0;
  uint64_t fraction = uint64_t{p[5] & 0x7Fu} << 32;
  for (int i = 4; i >= 1; --i) fraction |= uint64_t{p[i]} << (8 * (i - 1));
  const long double value =
      std::ldexp(1.0L + std::ldexp(static_cast<long double>(fraction), -39), p[0] - 129);
  const Cents cents = std::llroundl(value * 100);
  return (p[5] & 0x80) ? -cents : cents;
}

}  // namespace patients::bytes_decoder
