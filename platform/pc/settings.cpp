#include "platform/pc/settings.h"

#include <cctype>
#include <cstdlib>

namespace pc {

std::string SettingText(const char* name, std::string_view fallback) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string(fallback);
}

long SettingNumber(const char* name, long fallback, long lo, long hi) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return fallback;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  if (*end != '\0' || n < lo || n > hi) return fallback;
  return n;
}

bool SettingSwitch(const char* name, bool fallback) {
  const char* v = std::getenv(name);
  if (v == nullptr) return fallback;
  std::string s;
  for (const char* p = v; *p; ++p) s.push_back(static_cast<char>(std::tolower(*p)));
  if (s == "1" || s == "yes" || s == "on" || s == "true") return true;
  if (s == "0" || s == "no" || s == "off" || s == "false") return false;
  return fallback;
}

}  // namespace pc
