// A scripted line with a virtual clock for the Zmodem frame tests and the
// fuzz target.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/serial/line.h"

namespace serial {

// Reads from a fixed input; a wait with nothing left advances the clock by
// the whole wait, so timeouts cost no real time.
class ScriptLine : public Line {
 public:
  explicit ScriptLine(std::vector<uint8_t> input) : in_(input.begin(), input.end()) {}
  bool ReadByte(uint8_t& byte, int timeout_ms) override {
    if (in_.empty()) {
      now_ += static_cast<uint64_t>(timeout_ms);
      return false;
    }
    byte = in_.front();
    in_.pop_front();
    return true;
  }
  bool Write(const uint8_t* data, size_t n) override {
    out.insert(out.end(), data, data + n);
    return true;
  }
  void FlushInput() override {}
  void DrainOutput() override {}
  uint32_t Baud() const override { return 115200; }
  bool AbortRequested() override { return abort; }
  uint64_t NowMs() const override { return now_; }

  std::vector<uint8_t> out;
  bool abort = false;

 private:
  std::deque<uint8_t> in_;
  uint64_t now_ = 0;
};

}  // namespace serial
