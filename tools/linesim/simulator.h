// The line simulator's engine: a pty for the program under test ("side A"),
// a far side (a second pty, or a peer program on a pty of its own), and
// between them a line with optional throttling, byte loss and bit errors. In
// modem mode side A first talks to a Hayes modem stand-in, and the line to
// the far side exists only while a call is up.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace linesim {

struct Options {
  std::string link_a, link_b;  // symlinks made to the pty devices
  bool second_pty = false;     // the far side is a second pty (side B)
  std::string peer;            // or a peer command; "{pty}" becomes its tty's path
  uint32_t baud = 0;           // throttle each direction to this many bits/s
  double drop = 0;             // chance that a byte on the line is lost
  double flip = 0;             // chance that a byte gets one bit flipped
  uint32_t seed = 1;
  uint64_t clean = 0;        // bytes each direction passes untouched first
  std::string log_a, log_b;  // every byte received from side A / the far side
  bool modem = false;
  uint32_t speed = 2400;                       // the speed CONNECT names
  std::map<std::string, std::string> answers;  // dialled number -> outcome
  std::string default_answer;                  // outcome for other numbers
  int guard_ms = 1000;                         // escape guard time
  int timeout_s = 0;                           // give up after this long (0: never)
  bool verbose = false;
};

// Runs until a signal, the timeout, or (without the modem) the peer's end.
// Prints the pty paths on standard output first, one a line (side A, then
// side B when there is one). Returns the exit code.
int Run(const Options& options);

}  // namespace linesim
