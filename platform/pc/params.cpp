/*
 * Keeps one process-wide copy of argv, program name included, from which the count and the
 * arguments are answered.
 */
#include "platform/pc/params.h"

#include <vector>

namespace pc {
namespace {

std::vector<std::string>& Args() {
  static std::vector<std::string> args;
  return args;
}

}  // namespace

void SetCommandLine(int argc, const char* const* argv) {
  Args().assign(argv, argv + argc);
}

int ParamCount() {
  // Before SetCommandLine the list is empty, which must not give -1.
  return Args().empty() ? 0 : static_cast<int>(Args().size()) - 1;
}

std::string ParamStr(int n) {
  return n >= 0 && n < static_cast<int>(Args().size()) ? Args()[static_cast<size_t>(n)]
                                                       : std::string();
}

}  // namespace pc
