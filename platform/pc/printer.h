// The printer device PRN (LPT1).
//
// ZEB_PRN names where printed output goes:
//   a path      a file (appended, created owner-only: printouts hold patient
//               data) or a device such as /dev/usb/lp0 (never created);
//   |command    a program and its arguments, split at blanks and run without
//               a shell; each print job (open to close) is one run of it,
//               with the job's bytes on its standard input.
// Unset, output is appended to the file PRN.OUT in the current directory.
//
// The device is opened lazily, at the first byte written: a session that
// never prints leaves no empty job behind, and nothing written is lost. Bytes
// go out raw, as written (no translation of line ends, form feeds or ^Z).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class Printer {
 public:
  // `target` in the form of ZEB_PRN.
  explicit Printer(std::string target);
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // The BIOS status byte (interrupt 17h, function 2): 90h ready. A device
  // that reports its lines gives them; a device under /dev that does not
  // exist gives 4Ah (not connected); a device that cannot be opened, a file
  // or command that cannot be used (no write permission, a file without its
  // owner's write bit, no such program) gives 08h (I/O error, off line);
  // anything else is ready.
  uint8_t Status() const;

  // DOS error numbers; 0 for success.
  uint16_t Write(std::string_view bytes);
  // Ends the job: closes the file, or closes the command's input and waits for
  // it. A command that fails, or ends without reading the whole job, gives
  // an error.
  uint16_t Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Sends the next job to `target`; ignored while a job is open.
  void Retarget(std::string target);

 private:
  uint16_t Open();
  bool IsCommand() const { return !target_.empty() && target_[0] == '|'; }
  bool IsDevicePath() const { return target_.starts_with("/dev/"); }
  std::vector<std::string> CommandArgs() const;

  std::string target_;
  // Whether the command's process has ended (its status in child_status_).
  bool CommandEnded();
  uint16_t WriteToCommand(std::string_view bytes);

  int fd_ = -1;
  int child_ = -1;   // the command's process, while a job runs
  int reader_ = -1;  // the read end of its input pipe
  bool child_ended_ = false;
  int child_status_ = 0;
};

// LPT1, from ZEB_PRN, which is read again whenever no job is open: a change
// takes effect at the next job.
Printer& ThePrinter();
// The BIOS status of printer `port` (1..3); only LPT1 exists (LPT2 and LPT3
// report 00h).
uint8_t PrinterStatus(int port);

}  // namespace pc
