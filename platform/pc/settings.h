// The machine's settings: ZEB_ environment variables. Each has a default that
// needs no set-up; a value that cannot be read falls back to the default.
#pragma once

#include <string>
#include <string_view>

namespace pc {

std::string SettingText(const char* name, std::string_view fallback);
// A decimal number within [lo, hi]; anything else gives `fallback`.
long SettingNumber(const char* name, long fallback, long lo, long hi);
// "1", "yes", "on", "true" / "0", "no", "off", "false" (any case).
bool SettingSwitch(const char* name, bool fallback);

}  // namespace pc
