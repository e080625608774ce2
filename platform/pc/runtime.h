// The run time's end of a program: the exit-procedure chain, Halt and the
// run-time error report.
//
// Exit procedures run in the reverse order of their installation, once, on
// every way out of the program: Halt, RunError, a return from main through
// RunExitProcs, and the signals that the terminal backend turns into Halt.
#pragma once

#include <functional>
#include <string_view>

namespace pc {

using ExitProc = std::function<void()>;

// Adds a procedure to the chain; the last added runs first.
void InstallExitProc(ExitProc proc);

// Runs the chain (each procedure once; a procedure that installs another
// gets it run too) and empties it. Safe to call more than once.
void RunExitProcs();

// Ends the program with `code` (0..255) after the exit chain.
[[noreturn]] void Halt(int code);

// Ends the program before or after it took the terminal: the exit chain, the
// terminal given back, then `message` and a line end on standard error, and
// exit code `code`. For what stops a program from starting (a bad setting, a
// terminal it cannot use).
[[noreturn]] void HaltWithMessage(std::string_view message, int code);

// The run time's fatal error: "Runtime error N at SSSS:OOOO." on standard
// output, then Halt(N). There is no code segment here, so the address is
// 0000:0000.
[[noreturn]] void RunError(int code);

}  // namespace pc
