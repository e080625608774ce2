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
  // Queues `n` bytes for sending, waiting while flow control holds the line.
  // False when the line failed or the abort procedure asked to stop.
  virtual bool Write(const uint8_t* data, size_t n) = 0;
  // Drops everything received and not yet taken.
  virtual void FlushInput() = 0;
  // Waits until everything queued has left.
  virtual void DrainOutput() = 0;
  // The line speed in bits per second, for time estimates.
  virtual uint32_t Baud() const = 0;
  // The abort procedure: true when the user asked to stop (Esc, Ctrl-C).
  virtual bool AbortRequested() = 0;
  // A monotonic clock in milliseconds.
  virtual uint64_t NowMs() const = 0;
};

}  // namespace serial
