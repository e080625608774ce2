#include "platform/serial/crc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace serial {
namespace {

const uint8_t* Check() {
  return reinterpret_cast<const uint8_t*>("123456789");
}

// The catalogued check values of each algorithm over "123456789".
TEST(Crc, CheckValues) {
  EXPECT_EQ(Crc16(Check(), 9), 0x31C3);
  EXPECT_EQ(Crc32(Check(), 9), 0xCBF43926u);
  EXPECT_EQ(CrcKermit(Check(), 9), 0x2189);
  EXPECT_EQ(Checksum8(Check(), 9), 0xDD);
}

TEST(Crc, PiecesGiveTheCheckOfTheWhole) {
  const uint8_t* d = Check();
  EXPECT_EQ(Crc16(d + 4, 5, Crc16(d, 4)), Crc16(d, 9));
  uint16_t byte_wise = 0;
  for (int i = 0; i < 9; ++i) byte_wise = Crc16Byte(d[i], byte_wise);
  EXPECT_EQ(byte_wise, Crc16(d, 9));
  EXPECT_EQ(~Crc32Update(d + 2, 7, Crc32Update(d, 2)), Crc32(d, 9));
  EXPECT_EQ(CrcKermit(d + 1, 8, CrcKermit(d, 1)), CrcKermit(d, 9));
  EXPECT_EQ(Checksum8(d + 3, 6, Checksum8(d, 3)), Checksum8(d, 9));
}

// A block followed by its own CRC-16, high byte first, checks to 0: the
// property receivers may use instead of comparing.
TEST(Crc, BlockWithItsCrcLeavesZero) {
  uint8_t block[130];
  for (int i = 0; i < 128; ++i) block[i] = static_cast<uint8_t>(i * 7 + 3);
  uint16_t crc = Crc16(block, 128);
  block[128] = static_cast<uint8_t>(crc >> 8);
  block[129] = static_cast<uint8_t>(crc);
  EXPECT_EQ(Crc16(block, 130), 0);
}

}  // namespace
}  // namespace serial
