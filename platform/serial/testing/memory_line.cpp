#include "platform/serial/testing/memory_line.h"

#include <chrono>

namespace serial::testing {

struct MemoryLinePair::Pipe {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<uint8_t> bytes;
  bool closed = false;
  LineNoise noise;
  std::mt19937 rng{1};
  uint64_t sent = 0;

  void Put(const uint8_t* data, size_t n) {
    std::lock_guard<std::mutex> lock(mu);
    std::uniform_real_distribution<double> chance(0, 1);
    for (size_t i = 0; i < n; ++i) {
      uint8_t b = data[i];
      if (sent++ >= noise.after) {
        if (noise.drop_rate > 0 && chance(rng) < noise.drop_rate) continue;
        if (noise.flip_rate > 0 && chance(rng) < noise.flip_rate)
          b ^= static_cast<uint8_t>(1u << (rng() % 8));
      }
      bytes.push_back(b);
    }
    cv.notify_all();
  }

  bool Take(uint8_t& b, int timeout_ms) {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait_for(lock, std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms),
                [&] { return !bytes.empty() || closed; });
    if (bytes.empty()) return false;
    b = bytes.front();
    bytes.pop_front();
    return true;
  }
};

class MemoryLinePair::End : public Line {
 public:
  End(std::shared_ptr<Pipe> in, std::shared_ptr<Pipe> out, uint32_t baud)
      : in_(std::move(in)), out_(std::move(out)), baud_(baud) {}

  bool ReadByte(uint8_t& byte, int timeout_ms) override { return in_->Take(byte, timeout_ms); }
  bool Write(const uint8_t* data, size_t n) override {
    {
      std::lock_guard<std::mutex> lock(out_->mu);
      if (out_->closed) return false;
    }
    out_->Put(data, n);
    return true;
  }
  void FlushInput() override {
    std::lock_guard<std::mutex> lock(in_->mu);
    in_->bytes.clear();
  }
  void DrainOutput() override {}
  uint32_t Baud() const override { return baud_; }
  bool AbortRequested() override { return abort_; }
  uint64_t NowMs() const override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
  std::atomic<bool> abort_{false};

 private:
  std::shared_ptr<Pipe> in_, out_;
  uint32_t baud_;
};

MemoryLinePair::MemoryLinePair(uint32_t baud)
    : ab_(std::make_shared<Pipe>()),
      ba_(std::make_shared<Pipe>()),
      a_(std::make_unique<End>(ba_, ab_, baud)),
      b_(std::make_unique<End>(ab_, ba_, baud)) {}

MemoryLinePair::~MemoryLinePair() = default;

Line& MemoryLinePair::a() {
  return *a_;
}
Line& MemoryLinePair::b() {
  return *b_;
}

void MemoryLinePair::SetNoiseAToB(const LineNoise& noise) {
  std::lock_guard<std::mutex> lock(ab_->mu);
  ab_->noise = noise;
  ab_->rng.seed(noise.seed);
}

void MemoryLinePair::SetNoiseBToA(const LineNoise& noise) {
  std::lock_guard<std::mutex> lock(ba_->mu);
  ba_->noise = noise;
  ba_->rng.seed(noise.seed);
}

void MemoryLinePair::Hangup() {
  for (auto* p : {ab_.get(), ba_.get()}) {
    std::lock_guard<std::mutex> lock(p->mu);
    p->closed = true;
    p->cv.notify_all();
  }
}

void MemoryLinePair::SetAbortA(bool on) {
  a_->abort_ = on;
}
void MemoryLinePair::SetAbortB(bool on) {
  b_->abort_ = on;
}

uint64_t MemoryLinePair::BytesAToB() const {
  std::lock_guard<std::mutex> lock(ab_->mu);
  return ab_->sent;
}

}  // namespace serial::testing
