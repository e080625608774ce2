#include "shell/program.h"

namespace shell {

int ProgramMain(int, char**) {
  return 0;
}

}  // namespace shell
