#include "platform/serial/hayes_modem.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/serial/pty_pair.h"

namespace serial {
namespace {

TEST(ParseModemResult, WordsNumbersAndSpeeds) {
  struct Case {
    const char* line;
    ModemResult result;
    uint32_t speed;
  } cases[] = {
      {"OK", ModemResult::kOk, 0},
      {" ok ", ModemResult::kOk, 0},
      {"0", ModemResult::kOk, 0},
      {"CONNECT", ModemResult::kConnect, 0},
      {"CONNECT 2400", ModemResult::kConnect, 2400},
      {"CONNECT 14400/ARQ", ModemResult::kConnect, 14400},
      {"1", ModemResult::kConnect, 0},
      {"5", ModemResult::kConnect1200, 1200},
      {"10", ModemResult::kConnect2400, 2400},
      {"12", ModemResult::kConnect9600, 9600},
      {"RING", ModemResult::kRing, 0},
      {"NO CARRIER", ModemResult::kNoCarrier, 0},
      {"3", ModemResult::kNoCarrier, 0},
      {"ERROR", ModemResult::kError, 0},
      {"4", ModemResult::kError, 0},
      {"NO DIALTONE", ModemResult::kNoDialtone, 0},
      {"6", ModemResult::kNoDialtone, 0},
      {"BUSY", ModemResult::kBusy, 0},
      {"7", ModemResult::kBusy, 0},
      {"NO ANSWER", ModemResult::kNoAnswer, 0},
      {"8", ModemResult::kNoAnswer, 0},
      {"13", ModemResult::kNone, 0},
      {"14400", ModemResult::kNone, 0},
      {"", ModemResult::kNone, 0},
      {"OKAY", ModemResult::kNone, 0},
      {"CONNECTED", ModemResult::kNone, 0},
      {"CONNECT 99999999999999", ModemResult::kConnect, 999999999},
  };
  for (const auto& c : cases) {
    uint32_t speed = 77;
    EXPECT_EQ(ParseModemResult(c.line, speed), c.result) << c.line;
    EXPECT_EQ(speed, c.speed) << c.line;
  }
}

// A far end that expects one command line and answers it.
class ModemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(port.OpenDevice(pty.slave_path(), 0, {2400, 0, 8, 1}, 4096, 2078, 0x77));
    modem.SetReplyTimeout(300);
    modem.SetDialTimeout(300);
    port.SetErrorProc([this](SerialPort&, int& code) { reported = code; });
  }
  void TearDown() override {
    if (far.joinable()) far.join();
  }
  void Answer(std::string reply) {
    far = std::thread([this, reply] {
      heard = pty.ReceiveUntil("\r", 2000);
      pty.Send(reply);
    });
  }
  PtyPair pty;
  SerialPort port;
  CommandModem modem{port};
  std::thread far;
  std::string heard;
  int reported = 0;
};

TEST_F(ModemTest, CommandsGetThePrefixAndSkipTheEcho) {
  struct Case {
    const char* reply;
    bool ok;
    int code;
  } cases[] = {
      {"ATT\r\r\nOK\r\n", true, kStatusOk},
      {"0\r", true, kStatusOk},
      {"\r\nRING\r\n\r\nOK\r\n", true, kStatusOk},
      {"ATT\r\r\nERROR\r\n", false, kModemError},
      {"4\r", false, kModemError},
      {"ATT\r", false, kModemNoReply},
  };
  for (const auto& c : cases) {
    reported = 0;
    Answer(c.reply);
    EXPECT_EQ(modem.SendTableCommand(ModemCommand::kToneDial), c.ok) << c.reply;
    far.join();
    EXPECT_EQ(heard, "ATT\r");
    EXPECT_EQ(StatusCode, c.code) << c.reply;
    EXPECT_EQ(reported, c.ok ? 0 : c.code);
  }
  EXPECT_EQ(StatusCodeText(kModemNoReply), "No response from modem");
}

TEST_F(ModemTest, DialKeepsTheConnectSpeedOrReportsTheRefusal) {
  struct Case {
    const char* reply;
    bool ok;
    uint32_t speed;
    int code;
    const char* text;
  } cases[] = {
      {"ATD5551234\r\r\nCONNECT 2400\r\n", true, 2400, kStatusOk, nullptr},
      {"\r\nCONNECT 14400/ARQ\r\n", true, 14400, kStatusOk, nullptr},
      {"10\r", true, 2400, kStatusOk, nullptr},
      {"ATD5551234\r\r\nCONNECT\r\n", true, 0, kStatusOk, nullptr},
      {"ATD5551234\r\r\nBUSY\r\n", false, 0, kModemBusy, "BUSY"},
      {"7\r", false, 0, kModemBusy, "BUSY"},
      {"\r\nNO CARRIER\r\n", false, 0, kModemNoCarrier, "NO CARRIER"},
      {"\r\nNO DIALTONE\r\n", false, 0, kModemNoDialtone, "NO DIALTONE"},
      {"\r\nNO ANSWER\r\n", false, 0, kModemNoAnswer, "NO ANSWER"},
      {"", false, 0, kModemNoReply, "No response from modem"},
  };
  for (const auto& c : cases) {
    Answer(c.reply);
    EXPECT_EQ(modem.Dial("5551234"), c.ok) << c.reply;
    far.join();
    EXPECT_EQ(heard, "ATD5551234\r");
    EXPECT_EQ(modem.Connected(), c.ok);
    EXPECT_EQ(modem.ConnectSpeed(), c.speed) << c.reply;
    EXPECT_EQ(StatusCode, c.code) << c.reply;
    if (c.text) {
      EXPECT_EQ(StatusCodeText(c.code), c.text);
    }
    pty.Receive(1, 50);  // the CR that stops a silent modem
  }
}

TEST_F(ModemTest, ALongNumberIsRefusedNotCut) {
  EXPECT_FALSE(modem.Dial(std::string(CommandModem::kMaxNumber + 1, '5')));
  EXPECT_EQ(StatusCode, kModemNumberTooLong);
  EXPECT_EQ(reported, kModemNumberTooLong);
  EXPECT_TRUE(pty.Receive(1, 50).empty());
}

TEST_F(ModemTest, EscapeStopsTheDialWait) {
  int polls = 0;
  port.SetAbortProc([&] { return ++polls == 3; });
  modem.SetDialTimeout(5000);
  EXPECT_FALSE(modem.Dial("5551234"));
  EXPECT_EQ(StatusCode, kStatusUserAbort);
  EXPECT_EQ(reported, kStatusUserAbort);
  EXPECT_EQ(pty.ReceiveUntil("\r\r", 2000), "ATD5551234\r\r");  // the dial, then the stop
  // The abort was used up: the next command waits for its reply as usual.
  Answer("\r\nOK\r\n");
  EXPECT_TRUE(modem.SendCommand("H0"));
}

}  // namespace
}  // namespace serial
