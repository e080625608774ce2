#include "tests/keyfile/crosscheck.h"

namespace kftest {
namespace {

TEST_F(CrossCheckTest, AMillionCallsInNormalMode) {
  Run({.calls = 1000000, .check_every = 5000, .buffers = 16, .save_mode = false, .seed = 11});
}

TEST_F(CrossCheckTest, SaveModeLonger) {
  Run({.calls = 20000, .check_every = 500, .buffers = 8, .save_mode = true, .seed = 12});
}

}  // namespace
}  // namespace kftest
