#include "platform/pc/terminal.h"

#include <cstdio>
#include <cstdlib>

namespace pc {

std::unique_ptr<Backend> MakeTerminalBackend() {
  std::fprintf(stderr, "The terminal backend is not built yet; set ZEB_HEADLESS.\n");
  std::exit(1);
}

}  // namespace pc
