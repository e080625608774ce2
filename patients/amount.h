// Money amounts as whole cents, and their texts.
//
// The program computes with amounts only as whole cents (int64_t); they meet
// the files as 6-byte reals (six_byte_real.h) and the user as texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace patients {

using Cents = int64_t;

// The largest amount a text may give: 999,999,999.99. Every amount up to it
// survives the 6-byte real exactly.
inline constexpr Cents kMaxAmountCents = 99'999'999'999;

// The amount a typed text gives, by the whole-text grammar
//     [blanks] [+ or -] digits [. digits]
// Digits past the second decimal round to the nearest cent (ties away from
// zero). nullopt for anything else: an empty text, trailing blanks or
// letters, "1e3", "inf", "0x10", ".5", "5.", or more than kMaxAmountCents.
std::optional<Cents> ParseAmount(std::string_view text);

// A typed charge: ParseAmount, with 0 for a text that is not an amount.
Cents ChargeFromText(std::string_view text);

// The amount with two decimals, right-aligned in `width` positions and longer
// when it needs more: 0 in 5 is " 0.00", -4500 in 5 is "-45.00".
std::string AmountText(Cents cents, int width);

}  // namespace patients
