// SHA-256 (FIPS 180-4), for checking the distribution's archive against the
// digest built into the installer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace installer {

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest Sha256(std::string_view data);

// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const Sha256Digest& digest);

}  // namespace installer
