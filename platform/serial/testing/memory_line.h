// Two connected in-memory Lines for protocol tests, with optional noise.
//
// What one end writes the other end reads, byte for byte, unless noise is
// set for that direction: each byte is then lost or has one bit flipped with
// the given probabilities (a seeded generator, so a run can be repeated).
// Both ends are safe to use from two threads, one thread per end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <random>

#include "platform/serial/line.h"

namespace serial::testing {

struct LineNoise {
  double flip_rate = 0;  // chance that a byte gets one bit flipped
  double drop_rate = 0;  // chance that a byte is lost
  uint32_t seed = 1;
  uint64_t after = 0;  // bytes that pass untouched first
};

class MemoryLinePair {
 public:
  explicit MemoryLinePair(uint32_t baud = 115200);
  ~MemoryLinePair();

  Line& a();
  Line& b();
  // Noise on what `a` sends (to_b) or what `b` sends.
  void SetNoiseAToB(const LineNoise& noise);
  void SetNoiseBToA(const LineNoise& noise);
  // The line drops: every read and write on both ends fails from now on,
  // once the bytes already sent are taken.
  void Hangup();
  // The abort procedure of end a or b reports `on`.
  void SetAbortA(bool on);
  void SetAbortB(bool on);
  // Bytes sent so far from a to b (before noise).
  uint64_t BytesAToB() const;

 private:
  struct Pipe;
  class End;
  std::shared_ptr<Pipe> ab_, ba_;
  std::unique_ptr<End> a_, b_;
};

}  // namespace serial::testing
