// Fixtures written by hand as commented hex: pairs of hex digits, "??" for a
// byte that carries no meaning, "XX*N" or "??*N" for N of them, and "#" to
// the end of the line as a comment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kftest {

// A byte value, or -1 for any byte.
using HexPattern = std::vector<int>;

// Reads fixtures/NAME; an empty pattern and a failed test when it is unreadable.
HexPattern LoadHex(const std::string& name);
// The pattern's bytes with 0 for each "??".
std::vector<uint8_t> Concrete(const HexPattern& pattern);
// "" when the bytes match the pattern, else where they first differ.
std::string MatchHex(const std::vector<uint8_t>& bytes, const HexPattern& pattern);

}  // namespace kftest
