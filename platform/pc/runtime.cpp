#include "platform/pc/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace pc {
namespace {

std::vector<ExitProc>& Chain() {
  static std::vector<ExitProc> chain;
  return chain;
}

}  // namespace

void InstallExitProc(ExitProc proc) { Chain().push_back(std::move(proc)); }

void RunExitProcs() {
  auto& chain = Chain();
  while (!chain.empty()) {
    ExitProc proc = std::move(chain.back());
    chain.pop_back();
    if (proc) proc();
  }
}

void Halt(int code) {
  RunExitProcs();
  std::fflush(nullptr);
  std::_Exit(code & 0xFF);
}

void RunError(int code) {
  // The terminal must be back to normal before the report is readable, so the
  // chain runs first, as the run time does.
  RunExitProcs();
  std::printf("Runtime error %d at 0000:0000.\n", code);
  std::fflush(nullptr);
  std::_Exit(code & 0xFF);
}

}  // namespace pc
