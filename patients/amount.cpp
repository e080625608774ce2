/*
 * Converts money between text and whole cents in integer arithmetic. ParseAmount moves one index
 * through blanks, sign, units and decimals, and rejects text left over. ChargeFromText turns a
 * rejection into 0, while AmountText goes the other way and pads with leading blanks, which
 * ParseAmount skips.
 */
#include "patients/amount.h"

namespace patients {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<Cents> ParseAmount(std::string_view text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return std::nullopt;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';

  // Whole units, then the decimals: two kept, the third rounds, more only
  // have to be digits. Counting stops at the limit, so nothing overflows.
  Cents units = 0;
  const size_t first_digit = i;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    units = units * 10 + (text[i] - '0');
    // Tested per digit, so leading zeros may run to any length.
    if (units > kMaxAmountCents / 100) return std::nullopt;
  }
  if (i == first_digit) return std::nullopt;
  Cents cents = units * 100;
  if (i < text.size()) {
    if (text[i++] != '.') return std::nullopt;
    const size_t first_decimal = i;
    for (int place = 0; i < text.size() && IsDigit(text[i]); ++i, ++place) {
      const int digit = text[i] - '0';
      if (place == 0) cents += digit * 10;
      if (place == 1) cents += digit;
      // The carry can reach the units: "0.995" goes 90, 99, 100.
      if (place == 2 && digit >= 5) ++cents;
    }
    if (i == first_decimal || i < text.size()) return std::nullopt;
  }
  // Rounding can pass the limit even when the units did not: "999999999.995".
  if (cents > kMaxAmountCents) return std::nullopt;
  return negative ? -cents : cents;
}

Cents ChargeFromText(std::string_view text) {
  return ParseAmount(text).value_or(0);
}

std::string AmountText(Cents cents, int width) {
  const bool negative = cents < 0;
  // Negating as unsigned keeps the lowest int64_t value defined.
  const uint64_t size = negative ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  std::string text = std::to_string(size / 100) + "." + std::to_string(size % 100 / 10) +
                     std::to_string(size % 10);
  // The sign is added separately because -5 has zero units, yet must give "-0.05".
  if (negative) text.insert(0, "-");
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace patients
