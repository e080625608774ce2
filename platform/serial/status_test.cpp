#include "platform/serial/status.h"

#include <gtest/gtest.h>

namespace serial {
namespace {

TEST(Status, TextsOfCodes) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {kStatusUserAbort, "User aborted while waiting"},
      {kStatusTimeout, "Timed out waiting for data"},
      {kStatusTooManyErrors, "Too many errors received during protocol"},
      {kStatusNoFilename, "No filename specified for receive"},
      {10000 + kStatusTimeout, "Timed out waiting for data"},  // a class offset is ignored
      {9999, "Unknown error code 9999"},
      {-3, "Unknown error code -3"},
  };
  for (const auto& c : cases) EXPECT_EQ(StatusCodeText(c.code), c.text) << c.code;
}

// The status window has 40 cells for the text.
TEST(Status, EveryTextFitsTheStatusWindow) {
  for (int code = 0; code < 100; ++code) EXPECT_LE(StatusCodeText(code).size(), 40u) << code;
}

}  // namespace
}  // namespace serial
