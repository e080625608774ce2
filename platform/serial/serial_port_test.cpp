#include "platform/serial/serial_port.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc/runtime.h"
#include "platform/serial/pty_pair.h"
#include "platform/serial/testing/peer_harness.h"

namespace serial {
namespace {

constexpr LineSettings k8N1{9600, kParityNone, 8, 1};

// Waits on bytes that are on their way end when they arrive; only a fault
// runs out this bound.
constexpr int kBoundMs = testing::kPeerBoundMs;

// Polls `cond` until it holds; the pty needs a moment to pass bytes on.
template <class F>
bool WaitFor(F cond) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty.ok()); }
  bool OpenPort(uint16_t in = 4096, uint16_t out = 2078, uint16_t options = 0x77,
                LineSettings line = k8N1) {
    return port.OpenDevice(pty.slave_path(), 1, line, in, out, options);
  }
  std::string Read(size_t n) {
    std::string s;
    uint8_t b;
    while (s.size() < n && port.ReadByte(b, kBoundMs)) s.push_back(static_cast<char>(b));
    return s;
  }
  PtyPair pty;
  SerialPort port;
};

TEST_F(SerialPortTest, BytesCrossBothWaysAndReadsTimeOut) {
  ASSERT_TRUE(OpenPort());
  EXPECT_TRUE(pty.Send("hello"));
  EXPECT_EQ(Read(5), "hello");
  uint8_t b;
  EXPECT_FALSE(port.ReadByte(b, 30));
  EXPECT_EQ(StatusCode, kStatusTimeout);
  EXPECT_FALSE(port.GetChar(b));
  EXPECT_EQ(StatusCode, kPortNoCharacter);

  const std::string out = "ATZ\r";
  EXPECT_TRUE(port.Write(reinterpret_cast<const uint8_t*>(out.data()), out.size()));
  port.DrainOutput();
  auto got = pty.Receive(out.size(), kBoundMs);
  EXPECT_EQ(std::string(got.begin(), got.end()), out);

  EXPECT_TRUE(pty.Send("xy"));
  uint8_t buf[8];
  size_t n = port.ReadSome(buf, sizeof buf, kBoundMs);
  while (n < 2) n += port.ReadSome(buf + n, sizeof buf - n, kBoundMs);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "xy");
}

TEST_F(SerialPortTest, AMegabyteGoesThroughTheSmallRingsIntact) {
  ASSERT_TRUE(OpenPort(64, 32));
  std::vector<uint8_t> data(1 << 20);
  std::mt19937 rng(5);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> echoed;
  std::thread far([&] { echoed = pty.Receive(data.size(), kBoundMs); });
  EXPECT_TRUE(port.Write(data.data(), data.size()));
  port.DrainOutput();
  far.join();
  EXPECT_EQ(echoed, data);

  std::thread back([&] { pty.Send(data.data(), data.size()); });
  std::vector<uint8_t> got(data.size());
  size_t n = 0;
  while (n < got.size()) {
    size_t r = port.ReadSome(got.data() + n, got.size() - n, kBoundMs);
    if (r == 0) break;
    n += r;
  }
  back.join();
  EXPECT_EQ(got, data);
}

TEST_F(SerialPortTest, KeepsLineSettingsThePtyCannotHold) {
  const LineSettings seven_even{2400, kParityEven, 7, 2};
  ASSERT_TRUE(OpenPort(4096, 2078, 0x77, seven_even));
  EXPECT_EQ(port.Settings(), seven_even);
  EXPECT_EQ(port.Baud(), 2400u);
  const LineSettings mark{115200, kParityMark, 5, 1};
  EXPECT_TRUE(port.SetLine(mark));
  EXPECT_EQ(port.Settings(), mark);
  EXPECT_EQ(port.Com(), 1);
  EXPECT_EQ(port.InSize(), 4096);
  EXPECT_EQ(port.OutSize(), 2078);
  EXPECT_EQ(port.Options(), 0x77);
  // A pty has no UART and no modem lines; the port keeps DTR and RTS itself.
  EXPECT_EQ(port.UartClass(), kUartNone);
  EXPECT_FALSE(port.EnableFifo(0x41));
  EXPECT_FALSE(port.FifoOn());
  EXPECT_FALSE(port.HasModemLines());
  EXPECT_TRUE(port.Dtr());  // option 40h raised both
  EXPECT_TRUE(port.Rts());
  port.SetDtr(false);
  EXPECT_FALSE(port.Dtr());
  EXPECT_TRUE(port.Rts());
}

TEST_F(SerialPortTest, RefusedSettingsLeaveNothingOpen) {
  struct Case {
    LineSettings line;
    uint16_t in, out;
    int code;
  } cases[] = {
      {{100, 0, 8, 1}, 4096, 2078, kPortBadBaud},
      {{230400, 0, 8, 1}, 4096, 2078, kPortBadBaud},
      {{1200, 5, 8, 1}, 4096, 2078, kPortBadParity},
      {{1200, 0, 4, 1}, 4096, 2078, kPortBadDataBits},
      {{1200, 0, 9, 1}, 4096, 2078, kPortBadDataBits},
      {{1200, 0, 8, 0}, 4096, 2078, kPortBadStopBits},
      {{1200, 0, 8, 3}, 4096, 2078, kPortBadStopBits},
      {{1200, 0, 8, 1}, 0, 2078, kPortBadBuffer},
      {{1200, 0, 8, 1}, 4096, 0, kPortBadBuffer},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(port.OpenDevice(pty.slave_path(), 0, c.line, c.in, c.out, 0)) << c.code;
    EXPECT_EQ(StatusCode, c.code);
    EXPECT_FALSE(port.IsOpen());
  }
  EXPECT_FALSE(port.Open(8, k8N1, 4096, 2078, 0));
  EXPECT_EQ(StatusCode, kPortBadIndex);
  EXPECT_FALSE(port.OpenDevice("/nonexistent/tty", 0, k8N1, 4096, 2078, 0));
  EXPECT_EQ(StatusCode, kPortNoDevice);
  EXPECT_FALSE(port.OpenDevice("/dev/null", 0, k8N1, 4096, 2078, 0));
  EXPECT_EQ(StatusCode, kPortNotTty);
  ASSERT_TRUE(OpenPort());
  EXPECT_FALSE(port.SetLine({1200, 0, 8, 7}));
  EXPECT_EQ(port.Settings(), k8N1);
}

TEST_F(SerialPortTest, ComIndexFindsItsDeviceThroughTheEnvironment) {
  unsetenv("ZEB_COM3");
  EXPECT_EQ(ComDevicePath(2), "/dev/ttyS2");
  setenv("ZEB_COM3", pty.slave_path().c_str(), 1);
  EXPECT_EQ(ComDevicePath(2), pty.slave_path());
  EXPECT_TRUE(port.Open(2, k8N1, 4096, 2078, 0));
  EXPECT_EQ(port.Com(), 2);
  unsetenv("ZEB_COM3");
  EXPECT_FALSE(IsPs2Class());
  setenv("ZEB_COM7", "/dev/null", 1);
  EXPECT_TRUE(IsPs2Class());
  unsetenv("ZEB_COM7");
}

TEST_F(SerialPortTest, XonXoffKeepsItsThresholdsBothWays) {
  ASSERT_TRUE(OpenPort(100, 50));
  port.SwFlowOn(80, 20);
  std::string fill(80, 'a');
  EXPECT_TRUE(pty.Send(fill));
  // The ring reaches the buffer-full count: the far side gets XOFF.
  EXPECT_TRUE(WaitFor([&] { return port.InCount() >= 80; }));
  EXPECT_EQ(pty.Receive(1, kBoundMs), std::vector<uint8_t>{kXoff});
  EXPECT_EQ(Read(59), std::string(59, 'a'));
  EXPECT_TRUE(pty.Receive(1, 50).empty());  // 21 left: not yet at the resume count
  EXPECT_EQ(Read(1), "a");
  EXPECT_EQ(pty.Receive(1, kBoundMs), std::vector<uint8_t>{kXon});
  EXPECT_EQ(Read(20), std::string(20, 'a'));

  // XOFF from the far side holds our output; XON releases it. Neither byte
  // reaches the reader.
  EXPECT_TRUE(pty.Send(std::string{char(kXoff)}));
  EXPECT_TRUE(WaitFor([&] { return port.CharReady() || port.OutputHeld(); }));
  const uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_TRUE(port.Write(abc, 3));
  EXPECT_TRUE(pty.Receive(1, 50).empty());
  EXPECT_TRUE(pty.Send(std::string{char(kXon)} + "z"));
  port.DrainOutput();
  EXPECT_EQ(pty.Receive(3, kBoundMs), (std::vector<uint8_t>{'a', 'b', 'c'}));
  EXPECT_EQ(Read(1), "z");

  // Held output fills the ring; a write then gives up after the write timeout.
  EXPECT_TRUE(pty.Send(std::string{char(kXoff)}));
  EXPECT_TRUE(WaitFor([&] { return port.CharReady() || port.OutputHeld(); }));
  port.SetWriteTimeout(50);
  std::vector<uint8_t> big(60, 'q');
  EXPECT_FALSE(port.Write(big.data(), big.size()));
  EXPECT_EQ(StatusCode, kPortWriteTimeout);
  EXPECT_FALSE(port.TransReady());
  EXPECT_FALSE(port.PutChar('x'));
  EXPECT_EQ(StatusCode, kPortOutputFull);
  port.FlushOutput();
  EXPECT_TRUE(port.TransReady());

  // With software flow off the two bytes are data again.
  port.SwFlowOff();
  EXPECT_TRUE(pty.Send(std::string{char(kXoff)}));
  EXPECT_EQ(Read(1), std::string{char(kXoff)});
}

TEST_F(SerialPortTest, HardwareFlowLowersRtsAtItsThresholdsAndCtsOfAPtyIsUp) {
  ASSERT_TRUE(OpenPort(100, 50));
  port.HwFlowOn(80, 20, kHwUseRts | kHwRequireCts);
  EXPECT_TRUE(port.HwFlowActive());
  EXPECT_TRUE(pty.Send(std::string(90, 'r')));  // past the buffer-full count
  EXPECT_TRUE(WaitFor([&] { return port.InCount() >= 90; }));
  EXPECT_FALSE(port.Rts());  // lowered at the buffer-full count
  const uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_FALSE(port.OutputHeld());
  EXPECT_TRUE(port.Write(abc, 3));
  port.DrainOutput();
  EXPECT_EQ(pty.Receive(3, kBoundMs), (std::vector<uint8_t>{'a', 'b', 'c'}));
  EXPECT_EQ(Read(69), std::string(69, 'r'));
  EXPECT_FALSE(port.Rts());  // 21 left: not yet at the resume count
  EXPECT_EQ(Read(1), "r");
  EXPECT_TRUE(port.Rts());
  EXPECT_EQ(Read(20), std::string(20, 'r'));
  port.HwFlowOff();
  EXPECT_FALSE(port.HwFlowActive());
}

TEST_F(SerialPortTest, AbortDuringAWaitIsReportedOnce) {
  ASSERT_TRUE(OpenPort());
  int polls = 0;
  port.SetAbortProc([&] { return ++polls == 3; });
  uint8_t b;
  EXPECT_FALSE(port.ReadByte(b, 5000));
  EXPECT_EQ(StatusCode, kStatusUserAbort);
  EXPECT_TRUE(port.AbortRequested());
  EXPECT_FALSE(port.AbortRequested());
}

TEST_F(SerialPortTest, FailuresGoToTheErrorProcedure) {
  std::vector<int> seen;
  port.SetErrorProc([&](SerialPort&, int& code) {
    seen.push_back(code);
    code = 0;
  });
  const uint8_t x = 'x';
  EXPECT_FALSE(port.Write(&x, 1));  // not open
  EXPECT_EQ(seen, std::vector<int>{kPortNotOpen});
  EXPECT_EQ(StatusCode, 0);  // the procedure cleared it

  ASSERT_TRUE(OpenPort());
  pty.CloseMaster();
  uint8_t b;
  EXPECT_FALSE(port.ReadByte(b, kBoundMs));
  EXPECT_EQ(StatusCode, kStatusLineFailed);
  std::vector<uint8_t> data(5000, 'x');
  EXPECT_FALSE(port.Write(data.data(), data.size()));
  EXPECT_EQ(seen.back(), kStatusLineFailed);
}

TEST_F(SerialPortTest, DetachedPortDropsWhatCameMeanwhile) {
  ASSERT_TRUE(OpenPort());
  port.SaveRegisters();
  port.Detach();
  EXPECT_TRUE(pty.Send("lost"));
  EXPECT_FALSE(port.CharReady());
  port.RestoreRegisters();
  port.Attach();
  EXPECT_TRUE(pty.Send("kept"));
  EXPECT_EQ(Read(4), "kept");
}

TEST_F(SerialPortTest, ExitProcedureClosesOpenPorts) {
  ASSERT_TRUE(OpenPort());
  pc::RunExitProcs();
  EXPECT_FALSE(port.IsOpen());
  ASSERT_TRUE(OpenPort());  // and a port opened later is registered again
  pc::RunExitProcs();
  EXPECT_FALSE(port.IsOpen());
}

TEST(PortStatusText, PortCodesHaveTextsThroughStatusCodeText) {
  EXPECT_STREQ(PortStatusText(kPortOutputFull), "Output buffer full");
  EXPECT_EQ(PortStatusText(kStatusTimeout), nullptr);
  EXPECT_EQ(StatusCodeText(kPortNoDevice), "Unable to open serial device");
  EXPECT_EQ(StatusCodeText(10000 + kPortBadBaud), "Invalid baud rate");
  EXPECT_EQ(StatusCodeText(8099), "Unknown error code 8099");
}

}  // namespace
}  // namespace serial
