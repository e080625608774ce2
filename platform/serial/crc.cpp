#include "platform/serial/crc.h"

#include <array>

namespace serial {
namespace {

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i << 8);
    for (int b = 0; b < 8; ++b)
      c = (c & 0x8000) ? static_cast<uint16_t>((c << 1) ^ 0x1021) : c << 1;
    t[i] = c;
  }
  return t;
}

template <typename T>
constexpr std::array<T, 256> MakeReflectedTable(T poly) {
  std::array<T, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    T c = static_cast<T>(i);
    for (int b = 0; b < 8; ++b)
      c = (c & 1) ? static_cast<T>((c >> 1) ^ poly) : static_cast<T>(c >> 1);
    t[i] = c;
  }
  return t;
}

constexpr auto kCrc16Table = MakeCrc16Table();
constexpr auto kCrc32Table = MakeReflectedTable<uint32_t>(0xEDB88320u);
constexpr auto kKermitTable = MakeReflectedTable<uint16_t>(0x8408);

}  // namespace

uint16_t Crc16Byte(uint8_t byte, uint16_t crc) {
  return static_cast<uint16_t>((crc << 8) ^ kCrc16Table[((crc >> 8) ^ byte) & 0xFF]);
}

uint16_t Crc16(const uint8_t* data, size_t n, uint16_t crc) {
  for (size_t i = 0; i < n; ++i) crc = Crc16Byte(data[i], crc);
  return crc;
}

uint32_t Crc32Update(const uint8_t* data, size_t n, uint32_t reg) {
  for (size_t i = 0; i < n; ++i) reg = (reg >> 8) ^ kCrc32Table[(reg ^ data[i]) & 0xFF];
  return reg;
}

uint32_t Crc32(const uint8_t* data, size_t n) {
  return ~Crc32Update(data, n);
}

uint16_t CrcKermit(const uint8_t* data, size_t n, uint16_t crc) {
  for (size_t i = 0; i < n; ++i)
    crc = static_cast<uint16_t>((crc >> 8) ^ kKermitTable[(crc ^ data[i]) & 0xFF]);
  return crc;
}

uint8_t Checksum8(const uint8_t* data, size_t n, uint8_t sum) {
  for (size_t i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + data[i]);
  return sum;
}

}  // namespace serial
