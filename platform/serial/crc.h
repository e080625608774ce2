// Block checks of the transfer protocols.
//
// Each function continues from `crc` (or `sum`), so a check over a block
// sent in pieces is the check of the pieces in order. Start values are the
// default arguments.
#pragma once

#include <cstddef>
#include <cstdint>

namespace serial {

// CRC-16/CCITT as Xmodem, Ymodem and Zmodem use it: polynomial 1021h, most
// significant bit first, start 0, no final inversion. Sent high byte first.
uint16_t Crc16(const uint8_t* data, size_t n, uint16_t crc = 0);
uint16_t Crc16Byte(uint8_t byte, uint16_t crc);

// CRC-32 as Zmodem uses it (the IEEE 802.3 CRC): reflected polynomial
// EDB88320h. `Crc32Update` runs the register (start FFFFFFFFh) without the
// final inversion; `Crc32` is the finished value of a whole block.
uint32_t Crc32Update(const uint8_t* data, size_t n, uint32_t reg = 0xFFFFFFFFu);
uint32_t Crc32(const uint8_t* data, size_t n);

// The Kermit block check 3: CRC-CCITT reflected (polynomial 8408h), start 0.
uint16_t CrcKermit(const uint8_t* data, size_t n, uint16_t crc = 0);

// The Xmodem checksum: the sum of the data bytes modulo 256.
uint8_t Checksum8(const uint8_t* data, size_t n, uint8_t sum = 0);

}  // namespace serial
