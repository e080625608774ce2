// The modem object against the line simulator's modem stand-in, and the
// simulator's line (noise, loss, throttle, peer) seen through the serial port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/serial/hayes_modem.h"
#include "platform/serial/serial_port.h"
#include "platform/serial/testing/peer_harness.h"
#include "tools/linesim/linesim_run.h"

namespace {

using serial::CommandModem;
using serial::SerialPort;
using serial::StatusCode;
using serial::StatusCodeText;

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/linesim_test_XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

using serial::testing::kPeerBoundMs;

std::string ReadText(SerialPort& port, size_t n, int timeout_ms = kPeerBoundMs) {
  std::string s;
  uint8_t b;
  while (s.size() < n && port.ReadByte(b, timeout_ms)) s.push_back(static_cast<char>(b));
  return s;
}

bool WriteText(SerialPort& port, const std::string& s) {
  return port.Write(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

class ModemStandIn : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> extra) {
    std::vector<std::string> args = {"--modem",
                                     "--guard",
                                     "200",
                                     "--timeout",
                                     "120",
                                     "--log",
                                     dir.File("a.log"),
                                     "--answer",
                                     "5550007=BUSY",
                                     "--answer",
                                     "5550003=NO CARRIER",
                                     "--answer",
                                     "5550006=NO DIALTONE",
                                     "--answer",
                                     "5550008=NO ANSWER",
                                     "--answer",
                                     "5550004=ERROR",
                                     "--answer",
                                     "5550009=SILENT",
                                     "--answer",
                                     "5551444=CONNECT 14400/ARQ"};
    args.insert(args.end(), extra.begin(), extra.end());
    sim = std::make_unique<linesim::LinesimRun>(args);
    ASSERT_TRUE(sim->ok());
    ASSERT_TRUE(port.OpenDevice(sim->path_a(), 1, {1200, 0, 8, 1}, 4096, 2078, 0x77));
    port.SetErrorProc([this](SerialPort&, int& code) { reported.push_back(code); });
    // The stand-in answers every command and dial but one; only a fault runs
    // out these bounds.
    modem.SetReplyTimeout(kPeerBoundMs);
    modem.SetDialTimeout(kPeerBoundMs);
    modem.SetGuardTime(300);
  }
  TempDir dir;
  std::unique_ptr<linesim::LinesimRun> sim;
  SerialPort port;
  CommandModem modem{port};
  std::vector<int> reported;
};

TEST_F(ModemStandIn, RefusedCallsAreReportedInTheModemsWords) {
  Start({});
  struct Case {
    const char* number;
    int code;
    const char* text;
  } cases[] = {
      {"5550007", serial::kModemBusy, "BUSY"},
      {"5550003", serial::kModemNoCarrier, "NO CARRIER"},
      {"5550006", serial::kModemNoDialtone, "NO DIALTONE"},
      {"5550008", serial::kModemNoAnswer, "NO ANSWER"},
      {"5550004", serial::kModemError, "ERROR"},
      {"5551234", serial::kModemNoCarrier, "NO CARRIER"},  // nothing to connect to
  };
  for (bool numeric : {false, true}) {
    ASSERT_TRUE(modem.SendCommand(numeric ? "V0" : "V1"));
    for (const auto& c : cases) {
      reported.clear();
      EXPECT_FALSE(modem.Dial(c.number)) << c.number;
      EXPECT_EQ(StatusCode, c.code) << c.number << (numeric ? " V0" : " V1");
      EXPECT_EQ(StatusCodeText(StatusCode), c.text);
      EXPECT_EQ(reported, std::vector<int>{c.code});
      EXPECT_FALSE(modem.Connected());
    }
  }
  modem.SetDialTimeout(300);
  EXPECT_FALSE(modem.Dial("5550009"));
  EXPECT_EQ(StatusCode, serial::kModemNoReply);
  // Echo off, then a command the stand-in does not know.
  EXPECT_TRUE(modem.SendCommand("E0V1"));
  EXPECT_FALSE(modem.SendCommand("%Q"));
  EXPECT_EQ(StatusCode, serial::kModemError);
  EXPECT_TRUE(modem.SendTableCommand(serial::ModemCommand::kSetup));
  EXPECT_NE(Slurp(dir.File("a.log")).find("ATM1L3V1E1\r"), std::string::npos);
}

TEST_F(ModemStandIn, ConnectKeepsTheSpeedUntilTheHangUpTheStandInSees) {
  Start({"--peer", "cat"});
  ASSERT_TRUE(modem.Dial("5551234"));
  EXPECT_TRUE(modem.Connected());
  EXPECT_EQ(modem.ConnectSpeed(), 2400u);
  // The call is bridged to the peer (cat echoes what it gets).
  ASSERT_TRUE(WriteText(port, "hello\n"));
  EXPECT_EQ(ReadText(port, 6), "hello\n");
  EXPECT_EQ(modem.ConnectSpeed(), 2400u);

  // A pty has no DTR, so the hang-up escapes and sends ATH0.
  EXPECT_TRUE(modem.HangUp());
  EXPECT_FALSE(modem.Connected());
  EXPECT_EQ(modem.ConnectSpeed(), 0u);
  std::string log = Slurp(dir.File("a.log"));
  EXPECT_NE(log.find("hello\n+++ATH0\r"), std::string::npos) << log;
  // The stand-in is back in command mode with the call gone.
  EXPECT_TRUE(modem.SendCommand("O") == false);
  EXPECT_EQ(StatusCode, serial::kModemNoCarrier);

  ASSERT_TRUE(modem.Dial("5551444"));
  EXPECT_EQ(modem.ConnectSpeed(), 14400u);
}

TEST_F(ModemStandIn, APeerThatEndsDropsTheCarrier) {
  Start({"--peer", "printf hi"});
  ASSERT_TRUE(modem.Dial("5551234"));
  EXPECT_EQ(ReadText(port, 2), "hi");
  EXPECT_EQ(ReadText(port, 14), "\r\nNO CARRIER\r\n");
}

TEST_F(ModemStandIn, ASecondPtyCarriesTheCallWithNumericResults) {
  Start({"--pair"});
  SerialPort far;
  ASSERT_TRUE(far.OpenDevice(sim->path_b(), 2, {2400, 0, 8, 1}, 4096, 2078, 0));
  ASSERT_TRUE(modem.SendCommand("V0"));
  ASSERT_TRUE(modem.Dial("5551234"));  // answered "10"
  EXPECT_EQ(modem.ConnectSpeed(), 2400u);
  ASSERT_TRUE(WriteText(port, "ping"));
  EXPECT_EQ(ReadText(far, 4), "ping");
  ASSERT_TRUE(WriteText(far, "pong"));
  EXPECT_EQ(ReadText(port, 4), "pong");
  EXPECT_TRUE(modem.HangUp());
  EXPECT_EQ(ReadText(far, 3), "+++");  // the escape travels the line, as on a real modem
  EXPECT_NE(Slurp(dir.File("a.log")).find("ping+++ATH0\r"), std::string::npos);
}

// ---- the line -------------------------------------------------------------

// What `data` becomes through the line. A stream that may lose bytes has no
// known end: it is over once `quiet_ms` pass without a byte.
std::vector<uint8_t> Through(std::vector<std::string> options, const std::vector<uint8_t>& data,
                             int quiet_ms = kPeerBoundMs) {
  options.insert(options.begin(), {"--pair", "--timeout", "120"});
  linesim::LinesimRun sim(options);
  EXPECT_TRUE(sim.ok());
  SerialPort a, b;
  EXPECT_TRUE(a.OpenDevice(sim.path_a(), 0, {9600, 0, 8, 1}, 4096, 2078, 0));
  EXPECT_TRUE(b.OpenDevice(sim.path_b(), 1, {9600, 0, 8, 1}, 4096, 2078, 0));
  EXPECT_TRUE(a.Write(data.data(), data.size()));
  a.DrainOutput();
  std::vector<uint8_t> got(data.size());
  size_t n = 0;
  while (n < got.size()) {
    size_t r = b.ReadSome(got.data() + n, got.size() - n, quiet_ms);
    if (r == 0) break;
    n += r;
  }
  got.resize(n);
  return got;
}

TEST(Line, NoiseIsSeededAndLossShortensTheStream) {
  std::vector<uint8_t> data(20000);
  std::mt19937 rng(3);
  for (auto& b : data) b = static_cast<uint8_t>(rng());

  EXPECT_EQ(Through({}, data), data);
  EXPECT_EQ(Through({"--baud", "115200"}, data), data);

  auto flipped = Through({"--flip", "0.01", "--seed", "7", "--clean", "1000"}, data);
  ASSERT_EQ(flipped.size(), data.size());
  EXPECT_NE(flipped, data);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 1000, flipped.begin()));
  size_t differ = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    int bits = __builtin_popcount(data[i] ^ flipped[i]);
    EXPECT_LE(bits, 1);
    differ += bits;
  }
  EXPECT_GT(differ, 0u);
  EXPECT_EQ(Through({"--flip", "0.01", "--seed", "7", "--clean", "1000"}, data), flipped);

  auto dropped = Through({"--drop", "0.01", "--seed", "7"}, data, 500);
  EXPECT_LT(dropped.size(), data.size());
  EXPECT_GT(dropped.size(), data.size() / 2);
}

TEST(Line, APeerWithoutTheModemEndsTheSimulatorWithItsCode) {
  linesim::LinesimRun sim({"--peer", "printf abc; exit 5", "--timeout", "60"});
  ASSERT_TRUE(sim.ok());
  SerialPort port;
  ASSERT_TRUE(port.OpenDevice(sim.path_a(), 0, {9600, 0, 8, 1}, 4096, 2078, 0));
  EXPECT_EQ(ReadText(port, 3), "abc");
  EXPECT_EQ(sim.Wait(kPeerBoundMs), 5);
}

// A throttled line takes no more than it can carry and buffer: a sender
// that writes without pause is held back, as flow control on a real line
// would hold it, instead of "finishing" long before the far end has it all.
TEST(Line, AThrottledLineHoldsTheSenderBack) {
  linesim::LinesimRun sim({"--pair", "--baud", "1200", "--timeout", "120"});
  ASSERT_TRUE(sim.ok());
  int fd = open(sim.path_a().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  termios t{};
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  cfmakeraw(&t);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
  // Far more than a second of a 1200-bps line and all its buffers.
  constexpr size_t kLimit = 1 << 20;
  const std::vector<uint8_t> chunk(4096, 'x');
  size_t taken = 0;
  for (int full = 0; full < 10 && taken < kLimit;) {
    ssize_t w = write(fd, chunk.data(), chunk.size());
    if (w > 0) {
      taken += static_cast<size_t>(w);
      continue;
    }
    ASSERT_TRUE(w < 0 && errno == EAGAIN) << std::strerror(errno);
    pollfd pfd{fd, POLLOUT, 0};
    if (poll(&pfd, 1, 200) == 0) ++full;
  }
  close(fd);
  // The ptys' own buffers (some 20 KB each way) and the line's.
  EXPECT_LT(taken, 128u * 1024) << "the line took everything the sender wrote";
}

// Bad options are named with what was wrong with them, before any pty is made.
TEST(Options, AreCheckedAndNamed) {
  TempDir dir;
  struct Case {
    std::string args;
    int exit;
    std::string says;
  } cases[] = {
      {"--help", 0, ""},
      {"--drop 2", 2, "--drop 2: not a chance from 0 to 1"},
      {"--baud fast", 2, "--baud fast: not a whole number"},
      {"--timeout", 2, "--timeout needs a value"},
      {"--answer 555", 2, "--answer 555: not NUMBER=OUTCOME"},
      {"--bogus", 2, "unknown option --bogus"},
      {"--pair --peer true", 2, "--pair and --peer exclude each other"},
      {"--log " + dir.File("no/such") + " --timeout 1", 2, dir.File("no/such") + ": No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string err = dir.File("err");
    int rc =
        std::system((std::string(LINESIM_PATH) + " " + c.args + " >/dev/null 2>" + err).c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), c.exit);
    EXPECT_NE(Slurp(err).find(c.says), std::string::npos) << Slurp(err);
  }
}

}  // namespace
