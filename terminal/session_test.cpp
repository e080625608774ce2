// The terminal program on the headless machine with COM2 on a pty: start-up
// and its configuration file, the X and L keys, the COM change, the dialer
// and the fatal ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/pc/keys.h"
#include "platform/serial/testing/temp_dir.h"
#include "terminal/test_session.h"

namespace terminal {
namespace {

using serial::testing::ReadFileOrDie;
using serial::testing::WriteFile;
using testing::FarEnd;
using testing::TerminalTest;

std::vector<uint8_t> ConfigFile(const CommConfigRecord& r) {
  ConfigBytes b = PackConfigBytes(r);
  return {b.begin(), b.end()};
}

class SessionTest : public TerminalTest {
 protected:
  // Keys that leave the terminal loop: Alt-X answered Y.
  void PushExit() {
    h_.PushKey(pc::key::kAltX);
    h_.PushKeys("y");
  }
  // The prompt row as the dumps recorded it.
  std::string DumpRow(size_t dump, int row) const {
    const std::string& d = h_.Dumps().at(dump);
    size_t at = 0;
    for (int i = 1; i < row; ++i) at = d.find('\n', at) + 1;
    return d.substr(at, d.find('\n', at) - at);
  }
  static std::string Trim(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
};

TEST_F(SessionTest, StartsWithTheDefaultsAndSendsNothing) {
  FarEnd far(pty_);
  PushExit();
  EXPECT_EQ(TerminalMain(s_, {}), 0);
  EXPECT_EQ(PackCommConfig(s_), CommConfigRecord{});
  EXPECT_EQ(far.Received(), "");
}

TEST_F(SessionTest, ToneDialingInTheFileIsSentOnceAtStart) {
  FarEnd far(pty_);
  WriteFile(Path("COMMFIG.DAT"), ConfigFile(CommConfigRecord{.dial_method = kDialTone}));
  StartComms(s_, {});
  EXPECT_EQ(far.Received(), "ATT\r");
  EXPECT_EQ(s_.modem.DialMethodOf(), kDialTone);
}

// A configuration the start cannot use ends the program with exit code 1,
// the text on the screen and on standard error.
TEST_F(SessionTest, BadConfigurationsAtStartAreFatal) {
  std::vector<uint8_t> good = ConfigFile(CommConfigRecord{});
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::vector<std::string> args;
    const char* words;
  };
  std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
  std::vector<uint8_t> slow = ConfigFile(CommConfigRecord{.baud = 50});
  std::vector<uint8_t> nine = ConfigFile(CommConfigRecord{.data_bits = 9});
  const Case cases[] = {
      {"15 bytes", shorter, {}, "Error reading COMMFIG.DAT"},
      {"another program's file", std::vector<uint8_t>(512, 0x41), {"PATIENTS.DAT"},
       "Error reading PATIENTS.DAT"},
      {"a baud the port refuses", slow, {}, "Failed to open port"},
      {"data bits the port refuses", nine, {}, "Failed to open port"},
      {"a name longer than 79", {}, {std::string(80, 'N')}, "Error reading NNNN"},
  };
  for (const Case& c : cases) {
    std::string name = c.args.empty() ? "COMMFIG.DAT" : c.args[0];
    if (!c.file.empty()) WriteFile(Path(name), c.file);
    EXPECT_EXIT(TerminalMain(s_, c.args), ::testing::ExitedWithCode(1), c.words) << c.what;
    unlink(Path(name).c_str());
  }
}

// The first parameter names the file read at start, and both the X and the
// L prompt offer it.
TEST_F(SessionTest, SaveAndLoadRoundTripEveryFieldUnderTheStartName) {
  FarEnd far(pty_);
  s_.config_name = "OTHER.DAT";
  OpenDefaultPort();
  CommConfigRecord changed{.com = 1, .baud = 9600, .parity = 2, .data_bits = 7, .stop_bits = 2,
                           .dial_method = kDialPulse, .software_flow = true,
                           .hardware_flow = kHardwareFlowRtsCts, .port_options = 0x0077};
  ApplyCommConfig(s_, changed);
  ASSERT_EQ(PackCommConfig(s_), changed);
  h_.PushKey(pc::key::kEnter);
  SaveCommConfig(s_);
  EXPECT_EQ(ReadFileOrDie(Path("OTHER.DAT")), ConfigFile(changed));

  ApplyCommConfig(s_, CommConfigRecord{});
  ASSERT_EQ(PackCommConfig(s_), CommConfigRecord{});
  h_.PushKey(pc::key::kEnter);
  LoadCommConfig(s_);
  EXPECT_EQ(PackCommConfig(s_), changed);
  EXPECT_EQ(s_.port.Settings(), (serial::LineSettings{9600, 2, 7, 2}));
  EXPECT_TRUE(s_.port.HwFlowActive());
  EXPECT_TRUE(s_.port.SwFlowActive());
}

// A record with a field out of range is refused as unreadable and changes
// nothing; one whose port cannot be opened brings the old port back.
TEST_F(SessionTest, LoadRefusesBadRecordsAndKeepsThePortWorking) {
  FarEnd far(pty_);
  setenv("ZEB_COM5", "/nonexistent/tty", 1);
  OpenDefaultPort();
  const CommConfigRecord before = PackCommConfig(s_);
  struct Case {
    const char* what;
    CommConfigRecord record;
  };
  const Case bad[] = {{"COM9", {.com = 8}},
                      {"1201 baud", {.baud = 1201}},
                      {"parity 5", {.parity = 5}},
                      {"4 data bits", {.data_bits = 4}},
                      {"3 stop bits", {.stop_bits = 3}},
                      {"dial method 3", {.dial_method = 3}}};
  for (const Case& c : bad) {
    WriteFile(Path("BAD.DAT"), ConfigFile(c.record));
    s_.load_name = "BAD.DAT";
    h_.PushKey(pc::key::kEnter);
    h_.PushDump();
    h_.PushKey(pc::key::kEnter);  // the alert's key
    LoadCommConfig(s_);
    EXPECT_EQ(Trim(DumpRow(h_.Dumps().size() - 1, PromptRow())), "Unable to read BAD.DAT")
        << c.what;
    EXPECT_EQ(PackCommConfig(s_), before) << c.what;
    EXPECT_TRUE(s_.port.IsOpen()) << c.what;
  }

  WriteFile(Path("COM5.DAT"), ConfigFile(CommConfigRecord{.com = 4, .baud = 2400}));
  s_.load_name = "COM5.DAT";
  h_.PushKey(pc::key::kEnter);
  h_.PushDump();
  h_.PushKey(pc::key::kEnter);
  LoadCommConfig(s_);
  EXPECT_EQ(Trim(DumpRow(h_.Dumps().size() - 1, PromptRow())), "Unable to open COM5");
  EXPECT_EQ(PackCommConfig(s_), before);
  ASSERT_TRUE(s_.port.IsOpen());
  // The port still carries bytes.
  s_.port.Write(reinterpret_cast<const uint8_t*>("hi"), 2);
  s_.port.DrainOutput();
  EXPECT_TRUE(far.WaitFor("hi"));
  unsetenv("ZEB_COM5");
}

TEST_F(SessionTest, SaveAsksBeforeReplacingAFileThatIsNoConfiguration) {
  OpenDefaultPort();
  std::vector<uint8_t> patients(4096, 0x5A);
  WriteFile(Path("PATIENTS.DAT"), patients);
  s_.save_name = "PATIENTS.DAT";
  h_.PushKey(pc::key::kEnter);
  h_.PushDump();
  h_.PushKey(pc::key::kEnter);  // the default: No
  SaveCommConfig(s_);
  EXPECT_NE(h_.Dumps().back().find("Overwrite it? [N]"), std::string::npos);
  EXPECT_EQ(ReadFileOrDie(Path("PATIENTS.DAT")), patients);

  h_.PushKey(pc::key::kEnter);
  h_.PushKeys("y");
  SaveCommConfig(s_);
  EXPECT_EQ(ReadFileOrDie(Path("PATIENTS.DAT")), ConfigFile(PackCommConfig(s_)));

  // A configuration file is replaced without a question.
  h_.PushKey(pc::key::kEnter);
  SaveCommConfig(s_);
  EXPECT_EQ(h_.PendingSteps(), 0u);
  EXPECT_EQ(ReadFileOrDie(Path("PATIENTS.DAT")), ConfigFile(PackCommConfig(s_)));
}

// When neither the new nor the old port opens, there is no port to go on
// with: the program ends.
TEST_F(SessionTest, ComChangeWithNoPortLeftIsFatal) {
  std::string link = Path("com2");
  ASSERT_EQ(symlink(pty_.slave_path().c_str(), link.c_str()), 0);
  setenv("ZEB_COM2", link.c_str(), 1);
  setenv("ZEB_COM5", "/nonexistent/tty", 1);
  OpenDefaultPort();
  unlink(link.c_str());
  h_.PushKey(pc::key::kEnter);
  EXPECT_EXIT(ChangeComPort(s_, 4), ::testing::ExitedWithCode(1),
              "Error reinitializing TerminalUart");
  unsetenv("ZEB_COM5");
}

TEST_F(SessionTest, ComChangeToAPortThatFailsKeepsTheOldOne) {
  setenv("ZEB_COM5", "/nonexistent/tty", 1);
  OpenDefaultPort();
  h_.PushKey(pc::key::kEnter);
  ChangeComPort(s_, 4);
  EXPECT_EQ(s_.port.Com(), 1);
  EXPECT_TRUE(s_.port.IsOpen());
  unsetenv("ZEB_COM5");
}

// A fatal end with the capture log open loses nothing captured.
TEST_F(SessionTest, FatalErrorFlushesTheCaptureLog) {
  EXPECT_EXIT(
      {
        StartComms(s_, {});
        s_.log.Open("CAP.TXT", false);
        for (char c : std::string("captured")) s_.log.PutByte(static_cast<uint8_t>(c));
        FatalError("Insufficient memory ");
      },
      ::testing::ExitedWithCode(1), "Insufficient memory");
  std::vector<uint8_t> got = ReadFileOrDie(Path("CAP.TXT"));
  EXPECT_EQ(std::string(got.begin(), got.end()), "captured");
}

// The whole number typed is dialled, never a part of it.
TEST_F(SessionTest, DialSendsTheWholeTypedNumber) {
  FarEnd far(pty_);
  OpenDefaultPort();
  std::string number = "1234567890,,,,*70,5551234#9999";
  ASSERT_EQ(number.size(), kDialStringMax);
  h_.PushKeys(number + "9\r");  // the 31st character is not taken
  DialNumber(s_);
  EXPECT_TRUE(far.WaitFor("ATD" + number + "\r"));
  EXPECT_EQ(s_.dial_string, number);
  EXPECT_EQ(s_.modem.ConnectSpeed(), 2400u);
}

}  // namespace
}  // namespace terminal
