// Feeds arbitrary bytes to the Kermit packet reader and, for every packet it
// takes, to the data-field decoder and the Send-Init and attribute parsers.
#include <cstddef>
#include <cstdint>

#include "platform/serial/kermit_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace serial::kermit;
  if (size == 0) return 0;
  PacketReader reader;
  reader.SetCheck(1 + data[0] % 3);
  const Quoting quotings[] = {{'#', 0, 0}, {'#', '&', '~'}};
  for (size_t i = 1; i < size; ++i) {
    if (reader.Feed(data[i]) != PacketReader::Result::kPacket) continue;
    const Packet& p = reader.packet();
    for (const Quoting& q : quotings) {
      std::vector<uint8_t> out;
      Decode(p.data.data(), p.data.size(), q, out);
    }
    ParseParams(p.data.data(), p.data.size());
    ParseAttributes(p.data);
  }
  return 0;
}
