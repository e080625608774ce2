// What shows the machine to the user and brings its input: the terminal
// backend (a real terminal through ncurses) or the headless backend (a
// script, for tests).
//
// The machine keeps the state the programs see (the screen cells, the key
// buffer, the mouse driver, the sound); a backend only draws that state,
// delivers input into it through DeliverKey/DeliverMouse, and keeps time.
// Exactly one backend serves the machine: the one installed with
// InstallBackend, or else, on first use, the one the environment names
// (ZEB_HEADLESS=script file selects the headless one, otherwise the terminal).
#pragma once

#include <cstdint>

#include "platform/pc/clock.h"
#include "platform/pc/keys.h"
#include "platform/pc/mouse.h"

namespace pc {

class Backend {
 public:
  virtual ~Backend() = default;

  // Brings the display up to date with the screen model, the cursor and the
  // mouse pointer.
  virtual void Present() = 0;

  // Waits at most `timeout_ms` (0: only looks) for input and delivers what
  // came. `must` tells that the program cannot go on without a key (a
  // blocking key read); then the timeout is -1. `extra_fd` (or -1) is a
  // descriptor the caller also waits on; the call returns when it is readable.
  virtual void WaitInput(int timeout_ms, bool must, int extra_fd) = 0;

  virtual uint64_t MonotonicMs() = 0;
  virtual DateTime LocalTime() = 0;
  virtual void Sleep(int ms) = 0;

  virtual void SoundOn(int hz) = 0;
  virtual void SoundOff() = 0;

  // Hands the real terminal to a child program and takes it back, repainting
  // everything. The child finds the screen as the program drew it, presented
  // first, so that a line such as "Dropping to DOS..." or "Loading
  // Communications Program..." is seen while the child starts. Calls nest;
  // only the outermost pair acts.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;

  // Whether there is a real terminal for a child program to take over.
  virtual bool HasTerminal() const { return true; }

  // Whether a mouse can report through this backend.
  virtual bool MouseAvailable() = 0;

  // Gives the terminal back before the program ends (from Halt and RunError).
  virtual void Shutdown() {}
};

// Makes `backend` the machine's backend (nullptr: none, so that the next use
// picks one from the environment). The caller keeps ownership.
void InstallBackend(Backend* backend);
// The installed backend, choosing one from the environment when none is.
Backend& TheBackend();
// The installed backend or nullptr; never chooses one.
Backend* InstalledBackend();

// Called by backends as input arrives.
void DeliverKey(KeyWord k);
void DeliverMouse(const MouseEvent& e);

// Puts the keyboard, the mouse driver and the sound back to power-on state
// (the screen is left to the caller); for a new test.
void ResetMachine();

}  // namespace pc
