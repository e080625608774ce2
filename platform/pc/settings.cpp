#include "platform/pc/settings.h"

#include <cctype>
#include <cstdlib>

#include "platform/pc/drive_map.h"
#include "platform/pc/runtime.h"

namespace pc {
namespace {

// The value of a setting, or nullopt when it is unset or empty.
std::optional<std::string> Value(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

uint32_t Number(const char* name, uint32_t fallback, uint32_t lo, uint32_t hi,
                std::string_view meaning) {
  std::optional<std::string> v = Value(name);
  if (!v) return fallback;
  // Nine digits at most, so that the number cannot overflow on its way in.
  bool ok = v->size() <= 9;
  for (char c : *v) ok = ok && std::isdigit(static_cast<unsigned char>(c));
  const unsigned long n = ok ? std::strtoul(v->c_str(), nullptr, 10) : 0;
  if (!ok || n < lo || n > hi)
    BadSetting(name, *v,
               std::string(meaning) + " must be a whole number from " + std::to_string(lo) +
                   " to " + std::to_string(hi) + " (" + std::to_string(fallback) +
                   " when not set)");
  return static_cast<uint32_t>(n);
}

}  // namespace

void BadSetting(std::string_view name, std::string_view value, std::string_view problem) {
  std::string text = "Bad setting " + std::string(name) + "=" + std::string(value) + ": " +
                     std::string(problem) + ".";
  HaltWithMessage(text, 1);
}

void CheckSettings() {
  VideoModeSetting();
  MouseSetting();
  HeapKbSetting();
  EmsKbSetting();
  DriveLetters();  // drive_map reads and checks every ZEB_DRIVE_<L>
}

int VideoModeSetting() {
  std::optional<std::string> v = Value("ZEB_VIDEO");
  if (!v || *v == "3") return 3;
  if (*v == "7") return 7;
  BadSetting("ZEB_VIDEO", *v, "the video mode is 3 (colour, the default) or 7 (monochrome)");
}

bool MouseSetting() {
  std::optional<std::string> v = Value("ZEB_MOUSE");
  if (!v) return true;
  std::string s;
  for (char c : *v) s.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (s == "1" || s == "yes" || s == "on" || s == "true") return true;
  if (s == "0" || s == "no" || s == "off" || s == "false") return false;
  BadSetting("ZEB_MOUSE", *v,
             "the mouse is on (1, yes, on, true; the default) or off (0, no, off, false)");
}

uint32_t HeapKbSetting() {
  return Number("ZEB_HEAP_KB", 368, 64, 1024, "the heap's size in KB");
}

uint32_t EmsKbSetting() {
  return Number("ZEB_EMS_KB", 1024, 0, 32768, "the expanded memory in KB");
}

std::string PrinterSetting() {
  return Value("ZEB_PRN").value_or("PRN.OUT");
}

std::string HeadlessScriptSetting() {
  return Value("ZEB_HEADLESS").value_or("");
}

std::string HeadlessDumpSetting() {
  return Value("ZEB_HEADLESS_DUMP").value_or("");
}

std::optional<std::string> DriveSetting(char letter) {
  const std::string name = std::string("ZEB_DRIVE_") + letter;
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::string ComSetting(int n) {
  return Value(("ZEB_COM" + std::to_string(n)).c_str()).value_or("");
}

}  // namespace pc
