// What each engine error code means, for messages that report a failed call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace keyfile {

// The meaning of `code` as the error table gives it; "unknown error" for a
// code the engine does not raise.
std::string_view IsamErrorText(int16_t code);

// "IsamError N (meaning)"; for 10140 the DOS error behind it (DosErrorCode)
// is named too.
std::string DescribeIsamError(int16_t code);

}  // namespace keyfile
