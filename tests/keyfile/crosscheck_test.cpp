#include "tests/keyfile/crosscheck.h"

namespace kftest {
namespace {

TEST_F(CrossCheckTest, NormalModeWithALargeCache) {
  Run({.calls = 60000, .check_every = 3000, .buffers = 64, .save_mode = false, .seed = 1});
}

// Eight buffers, the fewest the cache takes: pages are evicted and written
// back in the middle of operations all the time.
TEST_F(CrossCheckTest, NormalModeWithEightBuffers) {
  Run({.calls = 30000, .check_every = 3000, .buffers = 8, .save_mode = false, .seed = 2});
}

TEST_F(CrossCheckTest, SaveMode) {
  Run({.calls = 1000, .check_every = 100, .buffers = 8, .save_mode = true, .seed = 3});
}

}  // namespace
}  // namespace kftest
