/*
 * Turns the configuration record into its 16-byte form and back, and moves that form to and from a
 * file. Reading goes through UnpackConfigBytes, which checks only the mark; whether the values can
 * be used is a separate question for ConfigInRange. Writing packs the record into a temporary file
 * and renames it over the target.
 */
#include "terminal/comm_config.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/pc/dos_file.h"
#include "platform/pc/dos_name.h"

namespace terminal {
namespace {

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

ConfigBytes PackConfigBytes(const CommConfigRecord& r) {
  ConfigBytes b{};
  Put16(&b[0], kConfigMark);
  b[2] = r.com;
  // Unsigned, so that the shifts below take the bytes of a negative value as they are.
  uint32_t baud = static_cast<uint32_t>(r.baud);
  for (int i = 0; i < 4; ++i) b[3 + i] = static_cast<uint8_t>(baud >> (8 * i));
  b[7] = r.parity;
  b[8] = r.data_bits;
  b[9] = r.stop_bits;
  b[10] = r.dial_method;
  b[11] = r.software_flow ? 1 : 0;
  Put16(&b[12], r.hardware_flow);
  Put16(&b[14], r.port_options);
  return b;
}

bool UnpackConfigBytes(const ConfigBytes& b, CommConfigRecord& r) {
  // Returns before the first assignment, so the caller's record is unchanged on a wrong mark.
  if (Get16(&b[0]) != kConfigMark) return false;
  r.com = b[2];
  uint32_t baud = 0;
  // Lowest byte first: B0h 04h 00h 00h gives 04B0h, which is 1200.
  for (int i = 0; i < 4; ++i) baud |= uint32_t{b[3 + i]} << (8 * i);
  r.baud = static_cast<int32_t>(baud);
  r.parity = b[7];
  r.data_bits = b[8];
  r.stop_bits = b[9];
  r.dial_method = b[10];
  r.software_flow = b[11] != 0;
  r.hardware_flow = Get16(&b[12]);
  r.port_options = Get16(&b[14]);
  return true;
}

bool ConfigInRange(const CommConfigRecord& r) {
  return r.com <= 7 && std::ranges::find(kBaudRates, r.baud) != std::end(kBaudRates) &&
         r.parity <= 4 && r.data_bits >= 5 && r.data_bits <= 8 && r.stop_bits >= 1 &&
         r.stop_bits <= 2 && r.dial_method <= 2;
}

bool ReadCommConfig(std::string_view name, CommConfigRecord& record) {
  int handle = -1;
  if (pc::DosOpen(name, pc::kOpenRead, handle) != 0) return false;
  ConfigBytes bytes{};
  uint32_t got = 0;
  uint16_t error = pc::DosRead(handle, bytes.data(), kConfigSize, got);
  pc::DosClose(handle);
  if (error != 0 || got < kConfigSize) return false;
  return UnpackConfigBytes(bytes, record);
}

ConfigWrite WriteCommConfig(std::string_view name, const CommConfigRecord& record) {
  std::string target;
  if (pc::ResolveDosName(name, pc::NameUse::kCreate, target) != 0) return ConfigWrite::kOpenFailed;
  std::string temp = target + ".tmp-" + std::to_string(getpid());
  // O_EXCL refuses a name that already exists, so no other file is overwritten.
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return ConfigWrite::kOpenFailed;
  ConfigBytes bytes = PackConfigBytes(record);
  bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  bool closed = fsync(fd) == 0;
  // close stands first in the condition so that it runs even when fsync failed.
  closed = close(fd) == 0 && closed;
  if (!written || !closed || rename(temp.c_str(), target.c_str()) != 0) {
    unlink(temp.c_str());
    return written ? ConfigWrite::kCloseFailed : ConfigWrite::kWriteFailed;
  }
  return ConfigWrite::kOk;
}

}  // namespace terminal
