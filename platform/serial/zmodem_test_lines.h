// Lines for the Zmodem tests: a scripted line with a virtual clock, and a
// pair of connected in-memory lines (one per thread) that can damage bytes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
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

// One direction of a MemoryPair: a bounded queue, so a fast writer waits
// for its reader as it would on a real line.
struct MemoryPipe {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<uint8_t> q;
  bool closed = false;
  static constexpr size_t kCapacity = 8192;
};

// Damage applied to the bytes written into a pipe: each byte is lost with
// probability 1/drop_every and has one bit flipped with 1/flip_every.
struct Noise {
  uint32_t drop_every = 0;
  uint32_t flip_every = 0;
  uint32_t seed = 1;
};

class MemoryLine : public Line {
 public:
  MemoryLine(std::shared_ptr<MemoryPipe> in, std::shared_ptr<MemoryPipe> out, Noise noise)
      : in_(std::move(in)), out_(std::move(out)), noise_(noise), rng_(noise.seed) {}
  ~MemoryLine() override {
    std::lock_guard<std::mutex> lock(out_->mu);
    out_->closed = true;
    out_->cv.notify_all();
  }
  bool ReadByte(uint8_t& byte, int timeout_ms) override {
    std::unique_lock<std::mutex> lock(in_->mu);
    if (!in_->cv.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                          [&] { return !in_->q.empty() || in_->closed; }) ||
        in_->q.empty()) {
      return false;
    }
    byte = in_->q.front();
    in_->q.pop_front();
    in_->cv.notify_all();
    return true;
  }
  bool Write(const uint8_t* data, size_t n) override {
    std::unique_lock<std::mutex> lock(out_->mu);
    for (size_t i = 0; i < n; ++i) {
      uint8_t c = data[i];
      if (noise_.drop_every && rng_() % noise_.drop_every == 0) continue;
      if (noise_.flip_every && rng_() % noise_.flip_every == 0) c ^= 1 << (rng_() % 8);
      // Bounded wait: a reader that went away must not hang the writer.
      if (!out_->cv.wait_for(lock, std::chrono::seconds(5), [&] {
            return out_->q.size() < MemoryPipe::kCapacity || out_->closed;
          }) ||
          out_->closed) {
        return false;
      }
      out_->q.push_back(c);
      out_->cv.notify_all();
    }
    return true;
  }
  void FlushInput() override {
    std::lock_guard<std::mutex> lock(in_->mu);
    in_->q.clear();
    in_->cv.notify_all();
  }
  void DrainOutput() override {}
  uint32_t Baud() const override { return 115200; }
  bool AbortRequested() override { return abort_after && ++abort_polls >= abort_after; }
  uint64_t NowMs() const override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }

  // The abort procedure answers true from its `abort_after`-th poll on.
  uint32_t abort_after = 0;
  uint32_t abort_polls = 0;

 private:
  std::shared_ptr<MemoryPipe> in_, out_;
  Noise noise_;
  std::minstd_rand rng_;
};

// Two connected lines; `a_to_b` damages what a writes, `b_to_a` what b writes.
struct MemoryPair {
  explicit MemoryPair(Noise a_to_b = {}, Noise b_to_a = {})
      : ab(std::make_shared<MemoryPipe>()),
        ba(std::make_shared<MemoryPipe>()),
        a(ba, ab, a_to_b),
        b(ab, ba, b_to_a) {}
  std::shared_ptr<MemoryPipe> ab, ba;
  MemoryLine a, b;
};

}  // namespace serial
