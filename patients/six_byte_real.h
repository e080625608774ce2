// The 6-byte real of the practice files: the money amounts of a patient
// record and of an account transaction.
//
//   byte 0      exponent e with bias 129; e = 0 is the value 0, whatever the
//               other bytes hold
//   bytes 1..5  a 39-bit fraction f, least significant byte first, in bits
//               0..38; bit 7 of byte 5 is the sign (set: negative)
//   value       (-1)^sign x (1 + f / 2^39) x 2^(e - 129)
//
// For example 1.0 is 81 00 00 00 00 00, -3.25 is 82 00 00 00 00 D0 and 0.01
// (the nearest value) is 7A 71 3D 0A D7 23.
//
// The program holds amounts as whole cents (amount.h). Every conversion here
// is exact integer arithmetic: the encoder rounds the exact quotient
// cents / 100 once, to the nearest 40-bit significand (ties to even); the
// decoder is exact. So every amount of at most 2^39 cents in size reads back
// as the cents it was written from. The bytes are kept as they were read, so
// a value that no encoder here would write (a zero with a non-zero fraction,
// an amount that is not whole cents) survives a record's read and write.
#pragma once

#include <array>
#include <cstdint>

namespace patients {

struct SixByteReal {
  std::array<uint8_t, 6> bytes{};

  bool IsZero() const { return bytes[0] == 0; }
  bool IsNegative() const { return !IsZero() && (bytes[5] & 0x80) != 0; }

  // The nearest value to cents / 100.
  static SixByteReal FromCents(int64_t cents);
  // The value x 100, rounded to the nearest whole cent (ties away from zero);
  // a value beyond the range of int64_t cents gives the nearest end of it.
  int64_t ToCents() const;
  // The exact value: 40 significant bits and exponents of 2^-128 to 2^126
  // all fit a double.
  double ToDouble() const;

  // The same number: both zero (any sign, any fraction), or the same bytes
  // (a non-zero value has exactly one encoding).
  friend bool SameNumber(const SixByteReal& a, const SixByteReal& b) {
    return (a.IsZero() && b.IsZero()) || a.bytes == b.bytes;
  }
};

}  // namespace patients
