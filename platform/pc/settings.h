// The machine's settings: the ZEB_ environment variables, each read here and
// nowhere else. Every setting has a default that needs no set-up, and an empty
// value is the default (but ZEB_DRIVE_<L>= removes drive L). A value that is
// set but not allowed ends the program through BadSetting, with a message
// that names the setting and the values it allows: a program never runs on a
// value it would misread. CheckSettings reads every setting once, so that a
// program that calls it at start stops before it takes the terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// Reads every setting; the first bad one ends the program.
void CheckSettings();

// Ends the program, before or after it took the terminal, with
// "Bad setting NAME=VALUE: PROBLEM." on standard error and exit code 1.
[[noreturn]] void BadSetting(std::string_view name, std::string_view value,
                             std::string_view problem);

// ZEB_VIDEO: 3 (colour, the default) or 7 (monochrome).
int VideoModeSetting();
// ZEB_MOUSE: whether a mouse driver is loaded; on by default.
bool MouseSetting();
// ZEB_HEAP_KB: the heap's size in KB, 64 to 1024 (default 368).
uint32_t HeapKbSetting();
// ZEB_EMS_KB: expanded memory in KB, 0 (none) to 32768 (default 1024).
uint32_t EmsKbSetting();
// ZEB_PRN: where the printer's output goes (default "PRN.OUT").
std::string PrinterSetting();
// ZEB_HEADLESS and ZEB_HEADLESS_DUMP: the key script and where its dumps
// go; "" when not set.
std::string HeadlessScriptSetting();
std::string HeadlessDumpSetting();
// ZEB_DRIVE_<L>: nullopt when not set, "" when set empty (the drive removed).
// drive_map checks the value's form.
std::optional<std::string> DriveSetting(char letter);
// ZEB_COM<n> for n = 1..8: the port's device, "" when not set.
std::string ComSetting(int n);

}  // namespace pc
