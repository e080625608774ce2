#include "patients/six_byte_real.h"

#include <bit>
#include <cmath>
#include <limits>

namespace patients {
namespace {

using u128 = unsigned __int128;

constexpr int kBias = 129;
constexpr int kFractionBits = 39;
constexpr uint64_t kHiddenBit = uint64_t{1} << kFractionBits;

// The 40-bit significand with its hidden bit, and the power of two of its
// lowest bit: value = significand x 2^LowBitPower.
uint64_t Significand(const SixByteReal& r) {
  uint64_t f = 0;
  for (int i = 5; i >= 1; --i) f = (f << 8) | r.bytes[i];
  return (f & (kHiddenBit - 1)) | kHiddenBit;
}

int LowBitPower(const SixByteReal& r) {
  return r.bytes[0] - kBias - kFractionBits;
}

// q / d rounded to the nearest integer, ties to even.
u128 DivideNearestEven(u128 q, u128 d) {
  u128 whole = q / d, rest = q % d;
  if (2 * rest > d || (2 * rest == d && (whole & 1) != 0)) ++whole;
  return whole;
}

// 100 x 2^n <= a, for the a of one amount (below 2^64) and n of -8..64.
bool HundredTimesPowerAtMost(int n, uint64_t a) {
  if (n >= 0) return (u128{100} << n) <= a;
  return u128{100} <= (u128{a} << -n);
}

}  // namespace

SixByteReal SixByteReal::FromCents(int64_t cents) {
  SixByteReal r;
  if (cents == 0) return r;
  const bool negative = cents < 0;
  const uint64_t a = negative ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);

  // n = floor(log2(a / 100)): 2^n <= a / 100 < 2^(n+1). With t = floor(log2 a)
  // and 64 <= 100 < 128 it is t - 7 or t - 6.
  const int t = std::bit_width(a) - 1;
  int n = HundredTimesPowerAtMost(t - 6, a) ? t - 6 : t - 7;

  // The significand a / 100 x 2^(39 - n), in [2^39, 2^40] after rounding.
  const int shift = kFractionBits - n;
  u128 q = shift >= 0 ? DivideNearestEven(u128{a} << shift, 100)
                      : DivideNearestEven(a, u128{100} << -shift);
  if (q == u128{kHiddenBit} << 1) {  // rounding carried into the next power
    q >>= 1;
    ++n;
  }
  const uint64_t f = static_cast<uint64_t>(q) - kHiddenBit;
  r.bytes[0] = static_cast<uint8_t>(n + kBias);
  for (int i = 1; i <= 5; ++i) r.bytes[i] = static_cast<uint8_t>(f >> (8 * (i - 1)));
  if (negative) r.bytes[5] |= 0x80;
  return r;
}

int64_t SixByteReal::ToCents() const {
  if (IsZero()) return 0;
  constexpr auto kMax = static_cast<u128>(std::numeric_limits<int64_t>::max());
  const u128 hundredfold = u128{Significand(*this)} * 100;  // below 2^47
  const int p = LowBitPower(*this);
  u128 size;
  if (p >= 0) {
    size = p > 63 ? kMax : std::min(hundredfold << p, kMax);
  } else if (-p > 48) {
    size = 0;  // below half a cent
  } else {
    const u128 half = u128{1} << (-p - 1);
    size = (hundredfold + half) >> -p;  // ties away from zero
  }
  const auto cents = static_cast<int64_t>(size);
  return IsNegative() ? -cents : cents;
}

double SixByteReal::ToDouble() const {
  if (IsZero()) return 0.0;
  const double v = std::ldexp(static_cast<double>(Significand(*this)), LowBitPower(*this));
  return IsNegative() ? -v : v;
}

}  // namespace patients
