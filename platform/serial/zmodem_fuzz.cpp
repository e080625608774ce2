// Feeds arbitrary bytes to the Zmodem header and subpacket reader, as a
// peer or line noise could.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/serial/zmodem_frame.h"
#include "platform/serial/zmodem_test_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the checks and the subpacket capacity.
  const bool crc32 = data[0] & 1;
  const size_t cap = 1 + (data[0] >> 1) * 8;
  serial::ScriptLine line(std::vector<uint8_t>(data + 1, data + size));
  serial::ZReader reader(line);
  uint8_t buf[serial::zm::kMaxSubpacket];
  for (int i = 0; i < 64; ++i) {
    serial::ZHeader h;
    serial::ZForm form;
    const serial::ZRead r = reader.ReadHeader(h, form, 10, 4096);
    if (r == serial::ZRead::kTimeout) break;
    size_t n;
    uint8_t end;
    if (reader.ReadSubpacket(buf, cap, n, end, crc32, 10) == serial::ZRead::kTimeout) break;
  }
  return 0;
}
