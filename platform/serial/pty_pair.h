// A pseudo-terminal pair: the slave end is a tty device a SerialPort opens by
// path (as ZEB_COM<n> names it); the master end is the far side of the line,
// read and written as a plain descriptor by a test or the line simulator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace serial {

class PtyPair {
 public:
  // Opens a new pair in raw mode (no echo, no line editing, 8 bits).
  // ok() is false when the system has no pty to give.
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // Closes the master end: the slave side then sees the line fail, as when
  // the far program ends.
  void CloseMaster();

  bool ok() const { return master_ >= 0; }
  int master() const { return master_; }
  const std::string& slave_path() const { return slave_path_; }

  // Writes all of `data` to the master end; false on an error.
  bool Send(const void* data, size_t n);
  bool Send(const std::string& s) { return Send(s.data(), s.size()); }
  // Reads from the master end until `n` bytes came or `timeout_ms` passed
  // without any; returns what came.
  std::vector<uint8_t> Receive(size_t n, int timeout_ms);
  // Reads until `text` has appeared in what came, or `timeout_ms` passed
  // without a byte; returns everything read.
  std::string ReceiveUntil(const std::string& text, int timeout_ms);

 private:
  int master_ = -1;
  int slave_keep_ = -1;  // keeps the slave side alive while the port is closed
  std::string slave_path_;
};

}  // namespace serial
