// Runs the two ends of a transfer at once, one thread each.
#pragma once

#include <functional>
#include <thread>

namespace serial::testing {

struct PairResult {
  bool sent = false;
  bool received = false;
};

inline PairResult RunPair(const std::function<bool()>& send, const std::function<bool()>& receive) {
  PairResult r;
  std::thread t([&] { r.received = receive(); });
  r.sent = send();
  t.join();
  return r;
}

}  // namespace serial::testing
