// Helpers of the Kermit interop and throughput tests: the C-Kermit command
// lines, the line simulator's options for a noisy line to a peer, and our
// port on a pty.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/serial/serial_port.h"

namespace serial::kermit_testing {

// The directory of this test binary, where the build also puts zxfer.
inline std::string BinaryDir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string path(buf, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.find_last_of('/'));
}

// linesim's options for a line with noise whose far end runs `peer_command`
// in the directory `cwd` (see linesim::LinesimRun).
inline std::vector<std::string> NoisyLineArgs(const std::string& cwd,
                                              const std::string& peer_command, double flip,
                                              double drop, uint32_t seed) {
  return {"--peer",    "cd '" + cwd + "' && " + peer_command,
          "--flip",    std::to_string(flip),
          "--drop",    std::to_string(drop),
          "--seed",    std::to_string(seed),
          "--clean",   "2000",
          "--timeout", "240"};
}

// C-Kermit with windows of 15 and 1024-character packets, names as they
// stand, an existing file replaced.
inline std::string CKermitSettings() {
  return "set carrier-watch off,set flow none,set parity none,set streaming off,"
         "set window 15,set receive packet-length 1024,set send packet-length 1024,"
         "set file type binary,set file names literal,set file collision overwrite,"
         "set receive pathnames off";
}

inline std::vector<std::string> CKermit(const std::string& tty, const std::string& action) {
  return {"kermit", "-Y", "-H",     "-B", "-l",
          tty,      "-b", "115200", "-C", CKermitSettings() + "," + action + ",exit"};
}

// The same as one shell command line for the line simulator ({pty} is its
// tty). Its console is kept off the line: C-Kermit reads its keyboard during a
// transfer, and line bytes taken as keys cancel files (X) or the batch (Z).
inline std::string CKermitShell(const std::string& action) {
  return "exec kermit -Y -H -B -l {pty} -b 115200 -C '" + CKermitSettings() + "," + action +
         ",exit' </dev/null >/dev/null";
}

inline bool OpenPort(SerialPort& port, const std::string& path) {
  return port.OpenDevice(path, 1, {115200, kParityNone, 8, 1}, 4096, 2078, 0);
}

}  // namespace serial::kermit_testing
