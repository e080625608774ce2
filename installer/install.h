// ZEBINST: the form, then the subdirectory on the target drive, the copy of
// ZEB.EXE from the source drive's root into it, the check and unpacking of
// the copy in place of running it, and the copy's removal.
#pragma once

#include <string>
#include <string_view>

namespace installer {

// How the installer ends.
struct InstallEnd {
  int exit_code = 0;
  bool run_error = false;  // through the run time's error report, with exit_code as its number
  std::string transcript;  // the text written through the text window, lines ended by "\n"
};

// Every step of the installer on the machine as it stands (screen, keys,
// drive map, current directory), but the end of the program itself.
// `payload_sha256_hex` is the digest ZEB.EXE must have.
InstallEnd Install(std::string_view payload_sha256_hex);

// The program: Install, then its transcript on standard output once the
// terminal is given back (the screen it was written on is gone by then),
// then the end as InstallEnd says.
[[noreturn]] void RunInstall(std::string_view payload_sha256_hex);

}  // namespace installer
