// The body of ZEB4: every module brought up in its fixed order, then the main
// menu until "Return to Exit", then exit code 0.
#pragma once

namespace shell {

[[noreturn]] void ProgramMain();

}  // namespace shell
