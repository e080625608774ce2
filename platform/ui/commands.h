// Command numbers with which the toolkit's interactive objects (menus, lists,
// entries) end their processing, and the option bits of their command
// processors.
#pragma once

#include <cstdint>

namespace ui {

inline constexpr int kCmdSelect = 3;  // an item was chosen
inline constexpr int kCmdQuit = 4;    // Esc
inline constexpr int kCmdError = 5;   // the object holds an error

// Command-processor option: mouse buttons count as keys (a driver must be present).
inline constexpr uint16_t kCommandMouse = 0x0002;

}  // namespace ui
