// Transfers on the serial port itself: what the port's hooks see while one
// runs, and Esc pressed while an upload waits for room in a full output
// buffer (the usual state of a streaming upload).
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial/ascii.h"
#include "platform/serial/pty_pair.h"
#include "platform/serial/serial_port.h"
#include "platform/serial/testing/temp_dir.h"
#include "platform/serial/xmodem.h"
#include "platform/serial/ymodem.h"
#include "platform/serial/zmodem.h"
#include "platform/serial/zmodem_frame.h"

namespace serial {
namespace {

using testing::TempDir;
using testing::WriteFile;

constexpr LineSettings k8N1{115200, kParityNone, 8, 1};

TEST(TransferOnPort, HandlesThePortsErrorsForItsWholeRun) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  SerialPort port;
  ASSERT_TRUE(port.OpenDevice(pty.slave_path(), 0, k8N1, 4096, 2078, 0));
  TempDir dir;
  WriteFile(dir / "t.txt", {'h', 'i', '\r', '\n'});
  Ascii ascii(port);
  std::vector<bool> seen;
  ascii.SetStatusProc([&](Transfer&, bool, bool) { seen.push_back(port.ProtocolActive()); });
  for (bool callers_setting : {false, true}) {
    seen.clear();
    port.SetProtocolActive(callers_setting);
    EXPECT_TRUE(ascii.Transmit(dir / "t.txt")) << ascii.StatusText();
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
    EXPECT_EQ(port.ProtocolActive(), callers_setting);  // given back afterwards
  }
}

// The far side starts the upload and then stops reading, so the port's
// output buffer fills and the upload waits in its write; the port's abort
// procedure (the terminal's Esc) fires only then.
TEST(TransferOnPort, EscDuringABlockedWriteCancelsAndClearsTheAbort) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<Transfer>(Line&)> make;
    std::string start;  // what the receiver says before it stops reading
  };
  ZEncoder enc;
  std::vector<uint8_t> zstart;
  enc.Header(ZForm::kHex, ZHeader::Flags(zm::ZRINIT, zm::CANFDX | zm::CANOVIO | zm::CANFC32),
             zstart);
  enc.Header(ZForm::kHex, ZHeader::Pos(zm::ZRPOS, 0), zstart);
  const Case cases[] = {
      {"Zmodem", [](Line& l) { return std::make_unique<Zmodem>(l); },
       std::string(zstart.begin(), zstart.end())},
      {"Ymodem-G", [](Line& l) { return std::make_unique<Ymodem>(l, true, true); }, "GG"},
      {"Xmodem-1K-G", [](Line& l) { return std::make_unique<Xmodem>(l, true, true); }, "G"},
  };
  TempDir dir;
  WriteFile(dir / "big.txt", std::vector<uint8_t>(1 << 20, 'x'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SerialPort port;
    ASSERT_TRUE(port.OpenDevice(pty.slave_path(), 0, k8N1, 4096, 2078, 0));
    std::atomic<bool> fired{false};
    port.SetAbortProc([&] {
      if (fired || port.OutCount() < port.OutSize()) return false;
      fired = true;
      return true;
    });
    std::unique_ptr<Transfer> t = c.make(port);
    ASSERT_TRUE(pty.Send(c.start));
    bool sent = true;
    std::thread upload([&] { sent = t->Transmit(dir / "big.txt"); });
    // Nothing is read until the abort has fired: the write is blocked then.
    while (!fired) std::this_thread::yield();
    std::string seen;
    const std::string cancel(5, '\x18');
    while (seen.find(cancel) == std::string::npos) {
      pollfd pfd{pty.master(), POLLIN, 0};
      char buf[4096];
      ssize_t n = poll(&pfd, 1, 10000) > 0 ? read(pty.master(), buf, sizeof buf) : 0;
      if (n <= 0) break;
      seen.append(buf, static_cast<size_t>(n));
      if (seen.size() > 8192) seen.erase(0, seen.size() - 8192);
    }
    upload.join();
    EXPECT_FALSE(sent);
    EXPECT_EQ(t->StatusText(), "User aborted while waiting");
    EXPECT_NE(seen.find(cancel), std::string::npos) << "no cancel reached the peer";
    // The abort was the transfer's: the port's next wait is an ordinary one.
    uint8_t b;
    EXPECT_FALSE(port.ReadByte(b, 20));
    EXPECT_EQ(StatusCode, kStatusTimeout);
  }
}

}  // namespace
}  // namespace serial
