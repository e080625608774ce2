// Feeds arbitrary bytes to the Zmodem header and subpacket reader and to a
// whole receive session, as a peer or line noise could.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/serial/zmodem.h"
#include "platform/serial/zmodem_frame.h"
#include "platform/serial/zmodem_test_lines.h"

namespace {

// One directory for the whole run, removed at exit; received files land
// (and are replaced) here.
std::string dir_made;

void RemoveDir() {
  std::error_code ec;
  std::filesystem::remove_all(dir_made, ec);
}

const std::string& ReceiveDir() {
  if (dir_made.empty()) {
    char tmpl[] = "/tmp/zmodem-fuzz-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) std::abort();
    dir_made = made;
    std::atexit(RemoveDir);
  }
  return dir_made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<uint8_t> input(data + 1, data + size);
  if (data[0] & 0x80) {
    // A receive session: the virtual clock makes every wait free.
    serial::ScriptLine line(input);
    serial::Zmodem rx(line);
    rx.SetRetryLimit(3);
    rx.SetReceiveDirectory(ReceiveDir());
    rx.Receive("");
    return 0;
  }
  // The first byte picks the checks and the subpacket capacity.
  const bool crc32 = data[0] & 1;
  const size_t cap = 1 + ((data[0] & 0x7F) >> 1) * 16;
  serial::ScriptLine line(input);
  serial::ZReader reader(line);
  uint8_t buf[serial::zm::kMaxSubpacket];
  for (int i = 0; i < 64; ++i) {
    serial::ZHeader h;
    serial::ZForm form;
    if (reader.ReadHeader(h, form, 10, 4096) == serial::ZRead::kTimeout) break;
    size_t n;
    uint8_t end;
    if (reader.ReadSubpacket(buf, cap, n, end, crc32, 10) == serial::ZRead::kTimeout) break;
  }
  return 0;
}
