// The terminal backend: the machine on a real terminal through ncurses.
#pragma once

#include <memory>

#include "platform/pc/backend.h"

namespace pc {

// Takes over the terminal on standard input and output. When there is no
// terminal, or one it cannot draw on (unknown to terminfo, without cursor
// addressing, smaller than 80 x 25), it says so on standard error and
// ends the program with exit code 1.
std::unique_ptr<Backend> MakeTerminalBackend();

}  // namespace pc
