#include "platform/pc/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/pc/backend.h"

namespace pc {
namespace {

std::vector<ExitProc>& Chain() {
  static std::vector<ExitProc> chain;
  return chain;
}

// The terminal goes back to normal after the exit procedures, which may still
// draw, and before anything is written to standard output.
void ShutdownBackend() {
  if (Backend* b = InstalledBackend()) b->Shutdown();
}

}  // namespace

void InstallExitProc(ExitProc proc) {
  Chain().push_back(std::move(proc));
}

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
  ShutdownBackend();
  std::fflush(nullptr);
  std::_Exit(code & 0xFF);
}

void HaltWithMessage(std::string_view message, int code) {
  RunExitProcs();
  ShutdownBackend();
  std::fflush(stdout);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(nullptr);
  std::_Exit(code & 0xFF);
}

void RunError(int code) {
  // The terminal must be back to normal before the report is readable, so the
  // chain runs first, as the run time does.
  RunExitProcs();
  ShutdownBackend();
  std::printf("Runtime error %d at 0000:0000.\n", code);
  std::fflush(nullptr);
  std::_Exit(code & 0xFF);
}

}  // namespace pc
