// The byte line a transfer or the terminal runs over: the serial port, or a
// pipe or pty pair in tests. Protocols see only this.
#pragma once

#include <cstddef>
#include <cstdint>

namespace serial {

class Line {
 public:
  virtual ~Line() = default;

  // Takes one received byte, waiting at most `timeout_ms` (0: only what is
  // already there). False when none came in time or the line failed.
  virtual bool ReadByte(uint8_t& byte, int timeout_ms) = 0;
  // Takes up to `n` received bytes: waits at most `timeout_ms` for the first,
  // then takes only what is already there. Returns how many were taken (0: none
  // came in time or the line failed). Lines with a buffer of their own replace
  // this with a faster form.
  virtual size_t ReadSome(uint8_t* data, size_t n, int timeout_ms) {
    size_t got = 0;
    if (n == 0 || !ReadByte(data[0], timeout_ms)) return 0;
    for (got = 1; got < n && ReadByte(data[got], 0); ++got) {
    }
    return got;
  }
  // Queues `n` bytes for sending, waiting while flow control holds the line.
  // False when the line failed or the abort procedure asked to stop.
  virtual bool Write(const uint8_t* data, size_t n) = 0;
  // Drops everything received and not yet taken.
  virtual void FlushInput() = 0;
  // Drops everything queued and not yet sent (a cancel that must not wait
  // behind a stalled block). Lines that queue nothing of their own keep this.
  virtual void FlushOutput() {}
  // Waits until everything queued has left.
  virtual void DrainOutput() = 0;
  // The line speed in bits per second, for time estimates.
  virtual uint32_t Baud() const = 0;
  // The abort procedure: true when the user asked to stop (Esc, Ctrl-C). An
  // abort that ended one of the line's own waits is reported here once.
  virtual bool AbortRequested() = 0;
  // A monotonic clock in milliseconds.
  virtual uint64_t NowMs() const = 0;
  // Set while a transfer runs on the line: the transfer handles the line's
  // errors itself, so a line with an error procedure keeps it silent. Lines
  // without one keep these.
  virtual void SetProtocolActive(bool on) { (void)on; }
  virtual bool ProtocolActive() const { return false; }
};

}  // namespace serial
