// COMMFIG.DAT: the terminal's configuration record, 16 bytes, packed,
// little-endian:
//   0  u16  mark 6373h (the bytes 73h 63h)
//   2  u8   COM index (0 = COM1 ... 7 = COM8)
//   3  i32  baud
//   7  u8   parity (0 None, 1 Odd, 2 Even, 3 Mark, 4 Space)
//   8  u8   data bits
//   9  u8   stop bits
//  10  u8   dial method (0 Default, 1 Tone, 2 Pulse)
//  11  u8   software flow (0 off, any other value on; written as 1)
//  12  u16  hardware-flow options (0 off)
//  14  u16  the serial port's option word
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace terminal {

inline constexpr uint16_t kConfigMark = 0x6373;
inline constexpr size_t kConfigSize = 16;
inline constexpr std::string_view kDefaultConfigName = "COMMFIG.DAT";

struct CommConfigRecord {
  uint8_t com = 1;
  int32_t baud = 1200;
  uint8_t parity = 0;
  uint8_t data_bits = 8;
  uint8_t stop_bits = 1;
  uint8_t dial_method = 0;
  bool software_flow = false;
  uint16_t hardware_flow = 0;
  uint16_t port_options = 0x0077;
  friend bool operator==(const CommConfigRecord&, const CommConfigRecord&) = default;
};

using ConfigBytes = std::array<uint8_t, kConfigSize>;

ConfigBytes PackConfigBytes(const CommConfigRecord& record);
// False when the mark is not 6373h.
bool UnpackConfigBytes(const ConfigBytes& bytes, CommConfigRecord& record);

// The baud rates the port-parameters menu offers, keys 1 to 9.
inline constexpr int32_t kBaudRates[9] = {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Whether every field holds a value this program can set: COM 0..7, one of
// the nine baud rates, parity 0..4, data bits 5..8, stop bits 1..2, dial
// method 0..2.
bool ConfigInRange(const CommConfigRecord& record);

// Reads a record: true when the file gave 16 bytes with the mark (bytes
// after the 16th are not looked at).
bool ReadCommConfig(std::string_view name, CommConfigRecord& record);

// What writing a configuration file can fail at.
enum class ConfigWrite { kOk, kOpenFailed, kWriteFailed, kCloseFailed };

// Writes the record to `name` through a temporary file beside it that then
// replaces it, so a failure leaves the old file whole.
ConfigWrite WriteCommConfig(std::string_view name, const CommConfigRecord& record);

}  // namespace terminal
