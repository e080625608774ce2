// Feeds arbitrary bytes to the Kermit packet reader and, for every packet it
// takes, to the data-field decoder and the Send-Init and attribute parsers;
// or (first byte's high bit set) to a whole receive session, as a peer or
// line noise could. Seeds hold C-Kermit's and gkermit's sending sessions.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/serial/kermit.h"
#include "platform/serial/kermit_packet.h"
#include "platform/serial/zmodem_test_lines.h"

namespace {

// One directory for the whole run; received files land (and are replaced) here.
const std::string& ReceiveDir() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/kermit-fuzz-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) std::abort();
    return std::string(made);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace serial::kermit;
  if (size == 0) return 0;
  if (data[0] & 0x80) {
    // The scripted line's virtual clock makes every wait free.
    serial::ScriptLine line(std::vector<uint8_t>(data + 1, data + size));
    serial::Kermit rx(line);
    rx.SetLongPackets(1024);
    rx.SetWindowSize(1 + data[0] % 15);
    rx.SetRetryLimit(3);
    rx.SetReceiveDirectory(ReceiveDir());
    rx.Receive("");
    return 0;
  }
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
