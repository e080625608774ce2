// The Port Parameters and Options windows, the capture-log dialogue and the
// DOS shell, driven by keys on the headless machine with COM2 on a pty.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/pc/dos_fault.h"
#include "platform/pc/keys.h"
#include "platform/serial/testing/temp_dir.h"
#include "terminal/test_session.h"

namespace terminal {
namespace {

using serial::testing::ReadFileOrDie;
using serial::testing::WriteFile;
using testing::FarEnd;
using testing::TerminalTest;

class MenusTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    OpenDefaultPort();
    unsetenv("ZEB_COM5");
  }
  bool Shows(const std::string& text) const {
    return h_.Dumps().back().find(text) != std::string::npos;
  }
};

TEST_F(MenusTest, PortParameterChoicesTakeEffectAtOnce) {
  // B 5, P e, D 7, S 2; a key outside a choice's set is ignored there.
  h_.PushKeys("bx5pqed7s2");
  // The COM choice offers COM1 to COM4 here: 5 is ignored, Esc changes nothing.
  h_.PushKeys("c5");
  h_.PushKey(pc::key::kEsc);
  h_.PushKeys("?");  // refused with the alarm
  h_.PushDump();
  h_.PushKey(pc::key::kEsc);
  PortParametersMenu(s_);
  EXPECT_EQ(s_.port.Settings(), (serial::LineSettings{9600, serial::kParityEven, 7, 2}));
  EXPECT_EQ(s_.port.Com(), 1);
  EXPECT_TRUE(Shows("B = Set BAUD Rate      9600"));
  EXPECT_TRUE(Shows("P = Set Parity         E"));
  EXPECT_TRUE(Shows("COM2 Open at 9600 E 7 2"));
  ASSERT_FALSE(h_.Beeps().empty());
  EXPECT_EQ(h_.Beeps().back().hz, 440);
  EXPECT_EQ(PopupCount(), 0);
}

TEST_F(MenusTest, OptionSwitches) {
  h_.PushKeys("aelihs");
  h_.PushDump();
  h_.PushKeys("h");
  h_.PushKey(pc::key::kEsc);
  OptionsMenu(s_);
  EXPECT_TRUE(Shows("A - ANSI Enabled           (Off)"));
  EXPECT_TRUE(Shows("E - Echo Outgoing Info     (On )"));
  EXPECT_TRUE(Shows("L - Add Line Feeds         (On )"));
  EXPECT_TRUE(Shows("I - Include Directories    (On )"));
  EXPECT_TRUE(Shows("H - Hardware Flow Switch   (On )"));
  EXPECT_TRUE(Shows("S - Software Flow Switch   (On )"));
  EXPECT_FALSE(Shows("ANSI is ON"));
  EXPECT_FALSE(s_.options.ansi);
  EXPECT_TRUE(s_.options.echo && s_.options.add_line_feeds && s_.options.include_directories);
  EXPECT_EQ(s_.port.HardwareFlow(), 0);
  EXPECT_TRUE(s_.port.SoftwareFlow());
}

// P steps the dial method Default -> Tone -> Pulse -> Default; the modem
// gets the tone and the pulse command, and nothing on the way back.
TEST_F(MenusTest, DialMethodCyclesBackToDefault) {
  FarEnd far(pty_);
  for (int i = 0; i < 3; ++i) {
    h_.PushKeys("p");
    // Taken up by the key polls of the wait for the modem's answer, so that
    // no later key is read there as a key typed during the wait.
    h_.PushWait(30000);
    h_.PushDump();
  }
  h_.PushKey(pc::key::kEsc);
  OptionsMenu(s_);
  const std::vector<std::string>& dumps = h_.Dumps();
  ASSERT_EQ(dumps.size(), 3u);
  EXPECT_NE(dumps[0].find("P - Default/Tome/Pulse     (Tone )"), std::string::npos);
  EXPECT_NE(dumps[1].find("P - Default/Tome/Pulse     (Pulse)"), std::string::npos);
  EXPECT_NE(dumps[2].find("P - Default/Tome/Pulse     (Def  )"), std::string::npos);
  EXPECT_EQ(far.Received(), "ATT\rATP\r");
  EXPECT_EQ(s_.modem.DialMethodOf(), kDialDefault);
}

TEST_F(MenusTest, CaptureLogDialogue) {
  WriteFile(Path("LOG.TXT"), {'o', 'l', 'd'});
  // An existing file: No to append, No to overwrite opens nothing.
  h_.PushKeys("LOG.TXT\r");
  h_.PushKeys("n");
  h_.PushKeys("n");
  ToggleDiskLog(s_);
  EXPECT_FALSE(s_.log.IsOpen());
  // Yes to append (the default), then closed with its name.
  h_.PushKey(pc::key::kEnter);
  h_.PushKey(pc::key::kEnter);
  ToggleDiskLog(s_);
  ASSERT_TRUE(s_.log.IsOpen());
  ShowPortStatusLine(s_);
  EXPECT_NE(h_.Row(StatusRow()).find("CAPTURE is ON"), std::string::npos);
  s_.log.PutByte('!');
  h_.PushDump();
  h_.PushKey(pc::key::kEnter);
  ToggleDiskLog(s_);
  EXPECT_FALSE(s_.log.IsOpen());
  EXPECT_EQ(ReadFileOrDie(Path("LOG.TXT")), (std::vector<uint8_t>{'o', 'l', 'd', '!'}));
  EXPECT_TRUE(Shows("Close the Disk Log File? [Y]"));
  // A name that cannot be opened: the DOS error.
  s_.disk_log_name = "NOWHERE/LOG.TXT";
  h_.PushKey(pc::key::kEnter);
  h_.PushDump();
  h_.PushKey(pc::key::kEnter);
  ToggleDiskLog(s_);
  EXPECT_TRUE(Shows("Error 3 opening NOWHERE/LOG.TXT"));
  EXPECT_FALSE(s_.log.IsOpen());
  // A write that failed while logging is reported when the log closes.
  s_.log.Open("FULL.TXT", false);
  for (int i = 0; i < 1024; ++i) s_.log.PutByte('x');
  pc::ArmDosFault(1, pc::DosFault::kShortWrite);
  s_.log.PutByte('y');
  for (int i = 0; i < 1023; ++i) s_.log.PutByte('x');
  pc::ResetDosCallCount();
  h_.PushKey(pc::key::kEnter);
  h_.PushDump();
  h_.PushKey(pc::key::kEnter);
  ToggleDiskLog(s_);
  EXPECT_TRUE(Shows("Error 101 closing FULL.TXT"));
}

// Alt-D runs the command processor with the line detached, and the screen
// and the line come back.
TEST_F(MenusTest, DosShellRunsComspecAndGivesTheLineBack) {
  std::string script = Path("shell.sh");
  std::ofstream(script) << "#!/bin/sh\necho ran > " << Path("MARKER") << "\n";
  chmod(script.c_str(), 0700);
  setenv("COMSPEC", script.c_str(), 1);
  h_.PushDump();
  h_.PushKey(pc::key::kAltD);
  h_.PushDump();
  h_.PushKey(pc::key::kAltX);
  h_.PushKeys("y");
  testing::FarEnd far(pty_, false);
  RunTerminal(s_);
  unsetenv("COMSPEC");
  EXPECT_EQ(ReadFileOrDie(Path("MARKER")), (std::vector<uint8_t>{'r', 'a', 'n', '\n'}));
  ASSERT_EQ(h_.Dumps().size(), 2u);
  EXPECT_EQ(h_.Dumps()[0], h_.Dumps()[1]);
  EXPECT_TRUE(s_.port.Write(reinterpret_cast<const uint8_t*>("back"), 4));
  s_.port.DrainOutput();
  EXPECT_TRUE(far.WaitFor("back"));
}

}  // namespace
}  // namespace terminal
