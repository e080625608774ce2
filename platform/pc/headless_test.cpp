#include "platform/pc/headless.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/mouse.h"
#include "platform/pc/runtime.h"
#include "platform/pc/screen.h"
#include "platform/pc/sound.h"

namespace pc {
namespace {

TEST(Headless, StepsAreReleasedOnlyAsTheProgramReads) {
  Headless h;
  h.PushKeys("ab");
  h.PushKey(key::kF1);
  EXPECT_EQ(h.PendingSteps(), 3u);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(h.PendingSteps(), 2u);  // only one key went into the buffer
  EXPECT_TRUE(KeyPressed());        // still the same key: nothing more released
  EXPECT_EQ(h.PendingSteps(), 2u);
  EXPECT_EQ(ReadKey(), 0x1E61);
  EXPECT_EQ(ReadKey(), 0x3062);
  EXPECT_EQ(PeekKey(), key::kF1);
  EXPECT_EQ(ReadKey(), key::kF1);
  EXPECT_FALSE(KeyPressed());
}

TEST(Headless, NothingMoreIsReleasedWhileAKeyIsUnread) {
  Headless h;
  ASSERT_TRUE(MouseReset());
  h.PushKeys("a");
  h.PushClick(3, 3);
  EXPECT_TRUE(KeyPressed());
  GetMouse();
  ButtonPresses(kLeftButton);
  EXPECT_EQ(h.PendingSteps(), 2u);
  ReadKey();
  EXPECT_EQ(GetMouse().buttons, kLeftMask);
}

TEST(Headless, VirtualClock) {
  Headless h;
  h.SetStartTime(MakeDateTime(1996, 2, 29, 23, 59, 59));
  EXPECT_EQ(Now().day_of_week, 4);  // a Thursday
  uint32_t before = BiosTicks();
  EXPECT_EQ(before, TicksAt((23 * 3600 + 59 * 60 + 59) * 1000ull));
  Delay(1500);  // across midnight into March
  DateTime t = Now();
  EXPECT_EQ(t, (DateTime{1996, 3, 1, 5, 0, 0, 0, 50}));
  EXPECT_EQ(BiosTicks(), TicksAt(500));
  EXPECT_EQ(h.VirtualMs(), 1500u);
  EXPECT_EQ(TicksAt(24 * 3600 * 1000ull - 1), kTicksPerDay - 1);
  EXPECT_EQ(TicksAt(1000), 18u);
}

TEST(Headless, WaitStepsLetTimePassWithoutInput) {
  Headless h;
  h.PushWait(500);
  h.PushKeys("x");
  uint64_t t0 = MonotonicMs();
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(MonotonicMs() - t0, 500u);
  EXPECT_TRUE(KeyPressed());
  h.PushWait(700);
  h.PushKeys("y");
  EXPECT_EQ(ReadKey(), 0x2D78);  // the buffered x
  EXPECT_EQ(ReadKey(), 0x1579);  // a blocking read goes through the wait
  EXPECT_EQ(MonotonicMs() - t0, 1200u);
}

TEST(Headless, EmptyPollsCostVirtualTime) {
  Headless h;
  uint64_t t0 = MonotonicMs();
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(KeyPressed());
  Idle();
  EXPECT_EQ(MonotonicMs() - t0, 10u + 55u);
}

TEST(HeadlessDeathTest, RunningOutOfScriptFails) {
  EXPECT_EXIT(
      {
        Headless h;
        TheScreen().Write(1, 1, "Last screen", 0x07);
        h.PushKeys("a");
        ReadKey();
        ReadKey();
      },
      testing::ExitedWithCode(kScriptExhaustedExit), "script has run out(.|\n)*Last screen");
  EXPECT_EXIT(
      {
        Headless h;
        while (!KeyPressed()) {
        }
      },
      testing::ExitedWithCode(kScriptExhaustedExit), "kept waiting");
  EXPECT_EXIT(
      {
        Headless h;
        MouseReset();
        h.PushKeys("ab");
        while (GetMouse().buttons == 0) {
        }
      },
      testing::ExitedWithCode(kScriptExhaustedExit), "without reading the keys given");
}

TEST(HeadlessDeathTest, CtrlBreakWithTheCheckOnEndsWith255AfterTheExitChain) {
  EXPECT_EXIT(
      {
        Headless h;
        InstallExitProc([] { std::fputs("exit chain ran\n", stderr); });
        SetBreakCheck(true);
        h.PushKeys("a");
        h.PushKey(key::kCtrlBreak);
        ReadKey();
        ReadKey();
        std::_Exit(0);
      },
      testing::ExitedWithCode(255), "exit chain ran");
  EXPECT_EXIT(
      {
        Headless h;
        SetBreakCheck(true);
        h.PushKey(key::kCtrlBreak);
        KeyPressed();
        CheckBreak();  // a text write of the toolkit
        std::_Exit(0);
      },
      testing::ExitedWithCode(255), "");
}

TEST(Headless, CtrlBreakWithTheCheckOffIsAKey) {
  Headless h;
  h.PushKey(key::kCtrlBreak);
  EXPECT_EQ(ReadKey(), key::kCtrlBreak);
  EXPECT_FALSE(BreakPending());
  // A plain BIOS read with the check on leaves the break for the toolkit.
  SetBreakCheck(true);
  h.PushKey(key::kCtrlBreak);
  EXPECT_EQ(BiosReadKey(), key::kCtrlBreak);
  EXPECT_TRUE(BreakPending());
}

TEST(Headless, ClicksReachTheMouseDriver) {
  Headless h;
  ASSERT_TRUE(MouseReset());
  EXPECT_EQ(GetMouse().row, 13);
  EXPECT_EQ(GetMouse().col, 41);
  std::vector<MouseEvent> seen;
  SetMouseHandler([&](const MouseEvent& e) { seen.push_back(e); });
  h.PushClick(3, 10, kRightButton);
  h.PushMove(30 - 5, 200);                      // clipped to the screen
  EXPECT_EQ(GetMouse().buttons, kRightMask);    // the press
  EXPECT_EQ(GetMouse().buttons, 0);             // the release
  ButtonCount c = ButtonPresses(kRightButton);  // releases the move
  EXPECT_EQ(c.count, 1);
  EXPECT_EQ(c.row, 3);
  EXPECT_EQ(c.col, 10);
  EXPECT_EQ(ButtonPresses(kRightButton).count, 0);
  EXPECT_EQ(ButtonReleases(kRightButton).count, 1);
  EXPECT_EQ(ButtonPresses(kLeftButton).count, 0);
  EXPECT_EQ(GetMouse().row, 25);
  EXPECT_EQ(GetMouse().col, 80);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].kind, MouseEvent::kPress);
  EXPECT_EQ(seen[2].row, 25);
}

TEST(Headless, MouseWindowKeepsThePointerIn) {
  Headless h;
  ASSERT_TRUE(MouseReset());
  SetMouseWindow(Rect{5, 10, 2, 20});  // corners given the wrong way round
  EXPECT_EQ(MouseWindow(), (Rect{2, 10, 5, 20}));
  SetMousePos(1, 1);
  EXPECT_EQ(GetMouse().row, 2);
  EXPECT_EQ(GetMouse().col, 10);
}

TEST(Headless, NoMouseDriver) {
  Headless h;
  h.SetMousePresent(false);
  EXPECT_FALSE(MouseReset());
  h.PushClick(3, 10);
  GetMouse();
  EXPECT_EQ(ButtonPresses(kLeftButton).count, 0);
  ShowMouse();
  EXPECT_FALSE(MouseVisible());
}

TEST(Headless, SoftPointerIsDrawnOverTheCellNotIntoIt) {
  Headless h;
  ASSERT_TRUE(MouseReset());
  TheScreen().Write(2, 5, "AB", 0x1E);
  SetMousePos(2, 5);
  EXPECT_EQ(h.Row(2).substr(4, 2), "AB");  // hidden after reset
  ShowMouse();
  ShowMouse();  // the counter stops at 0
  EXPECT_TRUE(MouseVisible());
  // Shown, but not drawn until the mouse reports where it is.
  EXPECT_EQ(DisplayedCell(TheScreen(), 2, 5), (Cell{'A', 0x1E}));
  DeliverMouse(MouseEvent{MouseEvent::kMove, 2, 5});
  // Reset masks invert the attribute.
  EXPECT_EQ(DisplayedCell(TheScreen(), 2, 5), (Cell{'A', 0x61}));
  SetTextPointer(0x0000, 0x4F04);
  EXPECT_EQ(h.Row(2).substr(4, 4), "♦B");
  EXPECT_EQ(h.DumpAttrs().substr(161 + 8, 4), "4F1E");
  EXPECT_EQ(TheScreen().Get(2, 5), (Cell{'A', 0x1E}));
  HideMouse();
  EXPECT_FALSE(MouseVisible());
  EXPECT_EQ(h.Row(2).substr(4, 2), "AB");
}

TEST(Headless, SoundsAreRecorded) {
  Headless h;
  Tone(440, 100);
  Sound(880);
  Sound(880);  // already sounding: one record
  Delay(20);
  Sound(0);
  NoSound();
  EXPECT_EQ(h.Beeps(), (std::vector<ToneRecord>{{440, 0, 100}, {880, 100, 20}}));
}

TEST(Headless, DumpsAndScreenText) {
  Headless h;
  TheScreen().Write(1, 1, "\xC9\xCD\xBB", 0x1F);
  TheScreen().Write(25, 80, "\x01", 0x70);
  std::string text = h.DumpText();
  EXPECT_EQ(text.substr(0, text.find('\n')), "╔═╗" + std::string(77, ' '));
  EXPECT_EQ(h.Row(25), std::string(79, ' ') + "☺");
  std::string attrs = h.DumpAttrs();
  EXPECT_EQ(attrs.size(), 25u * 161u);
  EXPECT_EQ(attrs.substr(0, 8), "1F1F1F07");
  EXPECT_EQ(attrs.substr(24 * 161 + 158, 3), "70\n");
  h.PushDump();
  h.PushKeys("k");
  ReadKey();
  ASSERT_EQ(h.Dumps().size(), 1u);
  EXPECT_EQ(h.Dumps()[0], text);
}

TEST(Headless, ScriptLanguage) {
  Headless h;
  ASSERT_TRUE(MouseReset());
  std::string error;
  ASSERT_TRUE(
      h.PushScript("# a comment\n"
                   "keys hé y\n"
                   "\n"
                   "key F1 Alt-X 0000\r\n"
                   "click 2 10 right\n"
                   "wait 250\n"
                   "dump\n",
                   &error))
      << error;
  const KeyWord expected[] = {0x2368, 0x0082, 0x3920, 0x1579, key::kF1, key::kAltX, 0x0000};
  for (KeyWord k : expected) EXPECT_EQ(BiosReadKey(), k);
  uint64_t t = MonotonicMs();
  EXPECT_FALSE(KeyPressed());  // the press
  EXPECT_FALSE(KeyPressed());  // the release
  EXPECT_FALSE(KeyPressed());  // the wait
  EXPECT_EQ(MonotonicMs() - t, 250u);
  EXPECT_FALSE(KeyPressed());  // the dump, then an empty poll
  EXPECT_EQ(MonotonicMs() - t, 251u);
  EXPECT_EQ(ButtonReleases(kRightButton).count, 1);
  EXPECT_EQ(h.Dumps().size(), 1u);
  EXPECT_EQ(h.PendingSteps(), 0u);
}

TEST(Headless, ScriptErrorsNameTheLineAndPushNothing) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"keys a\nkey F13\n", "line 2: unknown key name \"F13\""},
      {"key\n", "line 1: key needs a key name"},
      {"click 26 1\n", "line 1: click needs a row (1-25) and a column (1-80)"},
      {"click 1 81\n", "line 1: click needs a row (1-25) and a column (1-80)"},
      {"press 1 1 thumb\n", "line 1: unknown button \"thumb\""},
      {"move 1 1 left\n", "line 1: unknown button \"left\""},
      {"wait soon\n", "line 1: wait needs milliseconds"},
      {"type abc\n", "line 1: unknown step \"type\""},
      {"dump now\n", "line 1: dump takes nothing"},
  };
  for (const Case& c : cases) {
    Headless h;
    std::string error;
    EXPECT_FALSE(h.PushScript(c.script, &error)) << c.script;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(h.PendingSteps(), 0u);
  }
}

}  // namespace
}  // namespace pc
