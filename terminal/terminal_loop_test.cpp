// The terminal loop on the headless machine with COM2 on a pty: what the
// line brings, what the keys send, the capture log, the windows of the keys
// (as golden screens) and a line that goes away.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/pc/keys.h"
#include "platform/serial/testing/temp_dir.h"
#include "terminal/test_session.h"
#include "tests/shell/golden.h"

namespace terminal {
namespace {

using serial::testing::ReadFileOrDie;
using testing::FarEnd;
using testing::TerminalTest;

class LoopTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    OpenDefaultPort();
  }
  // Alt-X answered Y, with the screen taken before.
  void PushExit() {
    h_.PushDump();
    h_.PushKey(pc::key::kAltX);
    h_.PushKeys("y");
  }
  // Row `row` of the last dump.
  std::string Shown(int row) const {
    const std::string& d = h_.Dumps().back();
    size_t at = 0;
    for (int i = 1; i < row; ++i) at = d.find('\n', at) + 1;
    return d.substr(at, d.find('\n', at) - at);
  }
  // Everything the far end got after the loop ended.
  std::string FarReceived() {
    std::vector<uint8_t> got = pty_.Receive(65536, 200);
    return std::string(got.begin(), got.end());
  }
};

// Alt-X answered N or Esc goes on; Y ends it. Keys go to the line, an
// extended key as 00h and its scan code.
TEST_F(LoopTest, KeysGoToTheLineAndAltXAsksFirst) {
  h_.PushKeys("at");
  h_.PushKey(pc::key::kAltX);
  h_.PushKeys("n");
  h_.PushKey(pc::key::kAltX);
  h_.PushKey(pc::key::kEsc);
  h_.PushKey(pc::key::kUp);
  h_.PushKey(pc::key::kEnter);
  PushExit();
  RunTerminal(s_);
  EXPECT_EQ(FarReceived(), std::string("at\x00\x48\r", 5));
  EXPECT_EQ(PopupCount(), 0);
}

// With Add Line Feeds a received CR is shown and logged as CR LF, also past
// the ANSI emulator; a received LF stays single; escape sequences are logged
// as they came.
TEST_F(LoopTest, CaptureHoldsTheReceivedBytesWithTheAddedLineFeeds) {
  s_.options.add_line_feeds = true;
  s_.log.Open("CAP.TXT", false);
  std::string sent = "one\rtwo\n\x1b[31mred\x1b[0m\r";
  ASSERT_TRUE(pty_.Send(sent));
  ASSERT_TRUE(PortHolds(sent.size()));
  PushExit();
  RunTerminal(s_);
  s_.log.Close();
  std::vector<uint8_t> got = ReadFileOrDie(Path("CAP.TXT"));
  EXPECT_EQ(std::string(got.begin(), got.end()), "one\r\ntwo\n\x1b[31mred\x1b[0m\r\n");
  EXPECT_EQ(Shown(2).substr(0, 3), "one");
  EXPECT_EQ(Shown(3).substr(0, 3), "two");
  EXPECT_EQ(Shown(4).substr(3, 3), "red");
}

// Echo shows a typed character only when it could be sent, and echoed keys
// never reach the capture log.
TEST_F(LoopTest, EchoOnlyWhatWasSent) {
  s_.options.echo = true;
  s_.log.Open("CAP.TXT", false);
  h_.PushKeys("ok");
  PushExit();
  RunTerminal(s_);
  EXPECT_EQ(Shown(2).substr(0, 2), "ok");
  s_.log.Close();
  EXPECT_TRUE(ReadFileOrDie(Path("CAP.TXT")).empty());
  EXPECT_EQ(FarReceived(), "ok");

}

// With the output held by the far side's XOFF and the output buffer full, a
// typed character is neither sent nor echoed.
TEST_F(LoopTest, NoEchoWhenTheOutputBufferIsFull) {
  s_.options.echo = true;
  s_.port.SetSoftwareFlow(true);
  ASSERT_TRUE(pty_.Send("\x13"));
  bool held = false;
  for (int waited = 0; !held && waited < serial::testing::kPeerBoundMs; waited += 5) {
    s_.port.CharReady();  // takes the XOFF in
    held = s_.port.OutputHeld();
    if (!held) usleep(5000);
  }
  ASSERT_TRUE(held);
  while (s_.port.TransReady()) s_.port.PutChar('x');
  const size_t queued = s_.port.OutCount();
  h_.PushKeys("no");
  PushExit();
  RunTerminal(s_);
  EXPECT_EQ(Shown(2).substr(0, 2), "  ");
  EXPECT_EQ(s_.port.OutCount(), queued);
}

// The line's far side goes away: the loop goes on and Alt-X still leaves.
TEST_F(LoopTest, ALineThatVanishesLeavesTheTerminalUsable) {
  pty_.CloseMaster();
  h_.PushKeys("typed");
  PushExit();
  RunTerminal(s_);
  EXPECT_EQ(Shown(StatusRow()).substr(0, 4), "COM2");
}

// A flood of malformed and hostile sequences writes nothing outside the
// terminal window and sends nothing but cursor reports.
TEST_F(LoopTest, MalformedAnsiFloodStaysInsideTheWindow) {
  FarEnd far(pty_, false);
  h_.SetIdleLimitMs(UINT64_MAX);  // each BEL in the flood rings for 200 ms
  PutText(1, 1, "TITLE", 0x1E);
  PutText(23, 1, "PROMPT", 0x0E);
  PutText(24, 1, "STATUS", 0x2F);
  PutText(25, 1, "KEYS", 0x1E);
  std::string flood;
  uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0xFF; };
  const char* pieces[] = {"\x1b[", "\x1b[999;999H", "\x1b[-5A", "\x1b[99999999999B", "\x1b[6n",
                          "\x1b[2J", "\x1b[;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;m", "\x1b[?7h",
                          "\x1b[0;68;\"dir\";13p", "\x1b]0;title\x07", "\r\n", "\x0c"};
  for (int i = 0; i < 20000; ++i) {
    if (next() % 3 == 0) {
      flood += pieces[next() % std::size(pieces)];
    } else {
      flood.push_back(static_cast<char>(next()));
    }
  }
  s_.ansi = std::make_unique<serial::AnsiTerminal>(pc::TheScreen(), pc::Rect{2, 1, 22, 80},
                                                  RoleAttr(kRoleTerminal));
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    pty_.Send(flood);
    sent = true;
  });
  // Once the flood is all in the pty, a pause in it means its end.
  size_t shown = 0;
  for (int idle = 0; !sent || idle < 200;) {
    if (ShowReceived(s_)) {
      idle = 0;
      ++shown;
    } else {
      ++idle;
      usleep(1000);
    }
  }
  sender.join();
  EXPECT_GT(shown, 0u);
  EXPECT_EQ(h_.Row(1).substr(0, 5), "TITLE");
  EXPECT_EQ(h_.Row(23).substr(0, 6), "PROMPT");
  EXPECT_EQ(h_.Row(24).substr(0, 6), "STATUS");
  EXPECT_EQ(h_.Row(25).substr(0, 4), "KEYS");
  EXPECT_GE(pc::TheScreen().CursorRow(), 2);
  EXPECT_LE(pc::TheScreen().CursorRow(), 22);
  std::string replies = far.Received();
  for (size_t at = 0; at < replies.size();) {
    size_t end = replies.find('R', at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(replies.substr(at, 2), "\x1b[");
    at = end + 1;
  }
}

// The main screen, the help window, the two settings windows and the
// protocol picker, as the Parts give their texts and colours.
TEST_F(LoopTest, ScreensOfTheKeys) {
  struct Case {
    const char* name;
    std::vector<pc::KeyWord> keys;  // after which the screen is taken
  };
  const Case cases[] = {
      {"main", {}},
      {"help", {pc::key::kF1}},
      {"port_parameters", {pc::key::kF2}},
      {"options", {pc::key::kF5}},
      {"protocol_picker", {pc::key::kPgUp}},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          pc::Headless h;
          for (pc::KeyWord k : c.keys) h.PushKey(k);
          // The screen is taken once the program waits for a key it is not given.
          h.SetIdleLimitMs(2500);  // past the start-up message
          h.OnExhausted([&](const std::string&) {
            std::string diff =
                shell_test::CheckGolden(c.name, shell_test::GoldenOf(h.DumpText(), h.DumpAttrs()));
            std::fprintf(stderr, "%s", diff.c_str());
            std::exit(diff.empty() ? 0 : 3);
          });
          Session s;
          TerminalMain(s, {});
        },
        ::testing::ExitedWithCode(0), "")
        << c.name;
  }
}

}  // namespace
}  // namespace terminal
