#include "platform/pc/key_decoder.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

std::vector<InputEvent> Decode(std::string_view bytes, bool timeout = true) {
  KeyDecoder d;
  std::vector<InputEvent> out;
  d.Feed(bytes, out);
  if (timeout) d.Timeout(out);
  return out;
}

std::vector<KeyWord> Keys(std::string_view bytes) {
  std::vector<KeyWord> out;
  for (const InputEvent& e : Decode(bytes)) {
    EXPECT_FALSE(e.is_mouse);
    out.push_back(e.key);
  }
  return out;
}

// The sequences xterm, tmux, rxvt and the Linux console send (their terminfo
// entries and ECMA-48's CSI form), against the BIOS key words.
TEST(KeyDecoder, EscapeSequences) {
  struct Case {
    const char* bytes;
    KeyWord key;
  } cases[] = {
      {"\x1bOP", key::kF1},
      {"\x1bOQ", key::kF2},
      {"\x1bOR", key::kF3},
      {"\x1bOS", key::kF4},
      {"\x1b[11~", key::kF1},
      {"\x1b[14~", key::kF4},
      {"\x1b[15~", key::kF5},
      {"\x1b[17~", key::kF6},
      {"\x1b[21~", key::kF10},
      {"\x1b[23~", key::kF11},
      {"\x1b[24~", key::kF12},
      {"\x1b[[A", key::kF1},
      {"\x1b[[E", key::kF5},
      {"\x1b[1;2P", key::kShiftF1},
      {"\x1b[1;5Q", key::kCtrlF2},
      {"\x1b[1;3Q", key::kAltF2},
      {"\x1bO5Q", key::kCtrlF2},
      {"\x1b[15;2~", key::kShiftF5},
      {"\x1b[21;5~", key::kCtrlF10},
      {"\x1b[24;3~", key::kAltF12},
      {"\x1b[A", key::kUp},
      {"\x1b[B", key::kDown},
      {"\x1b[C", key::kRight},
      {"\x1b[D", key::kLeft},
      {"\x1bOA", key::kUp},
      {"\x1bOD", key::kLeft},
      {"\x1b[H", key::kHome},
      {"\x1b[F", key::kEnd},
      {"\x1bOH", key::kHome},
      {"\x1bOF", key::kEnd},
      {"\x1b[1~", key::kHome},
      {"\x1b[4~", key::kEnd},
      {"\x1b[7~", key::kHome},
      {"\x1b[8~", key::kEnd},
      {"\x1b[2~", key::kIns},
      {"\x1b[3~", key::kDel},
      {"\x1b[5~", key::kPgUp},
      {"\x1b[6~", key::kPgDn},
      {"\x1b[1;5D", key::kCtrlLeft},
      {"\x1b[1;5C", key::kCtrlRight},
      {"\x1b[1;5H", key::kCtrlHome},
      {"\x1b[1;5F", key::kCtrlEnd},
      {"\x1b[5;5~", key::kCtrlPgUp},
      {"\x1b[6;5~", key::kCtrlPgDn},
      {"\x1b[1;3A", key::kAltUp},
      {"\x1b[3;5~", key::kCtrlDel},
      {"\x1b[1;2A", key::kUp},
      {"\x1b[1;7D", key::kCtrlLeft},
      {"\x1b[Z", key::kShiftTab},
      {"\x1b"
       "d",
       key::kAltD},
      {"\x1bX", key::kAltX},
      {"\x1b"
       "1",
       key::kAlt1},
      {"\x1b=", key::kAltEquals},
      {"\x1b\x7f", key::kAltBackspace},
      {"\x1b\r", key::kAltEnter},
      {"\x1b", key::kEsc},
      {"\x1b[", 0x1A00},
      {"\x1bO", key::kAltO},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Keys(c.bytes), std::vector<KeyWord>{c.key}) << testing::PrintToString(c.bytes);
}

TEST(KeyDecoder, PlainBytes) {
  EXPECT_EQ(Keys("aZ \r\t\x7f\x08\x03\x13\x11\x1a\n"),
            (std::vector<KeyWord>{0x1E61, 0x2C5A, 0x3920, key::kEnter, key::kTab, key::kBackspace,
                                  key::kCtrlH, key::kCtrlC, key::kCtrlS, key::kCtrlQ, key::kCtrlZ,
                                  key::kCtrlEnter}));
  EXPECT_EQ(Keys("\x1c"), std::vector<KeyWord>{key::kCtrlBreak});
  EXPECT_EQ(Keys("\xc3\xa9\xe2\x95\x94"), (std::vector<KeyWord>{0x0082, 0x00C9}));  // é ╔
  EXPECT_EQ(Keys("\xe2\x82\xac"
                 "a"),
            std::vector<KeyWord>{0x1E61});  // € has no CP437 form
  EXPECT_EQ(Keys("\xc3"
                 "a"),
            std::vector<KeyWord>{0x1E61});  // a cut character
  // Overlong forms of NUL, Ctrl-\ and Esc are no characters: nothing of them
  // may arrive, least of all the Ctrl-Break that NUL's key word is.
  EXPECT_EQ(Keys("\xc0\x80\xe0\x80\x80\xc0\x9c\xc0\x9b"
                 "a"),
            std::vector<KeyWord>{0x1E61});
}

TEST(KeyDecoder, EscIsHeldUntilMoreBytesOrTheTimeout) {
  KeyDecoder d;
  std::vector<InputEvent> out;
  d.Feed("\x1b", out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.Pending());
  d.Feed("[", out);
  d.Feed("1;5", out);
  EXPECT_TRUE(out.empty());
  d.Feed("D", out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].key, key::kCtrlLeft);
  EXPECT_FALSE(d.Pending());
  out.clear();
  d.Feed("\x1b", out);
  d.Timeout(out);
  d.Feed("\x1b\x1b[A", out);  // Esc typed before a cursor key
  EXPECT_EQ(Keys("\x1b\x1b[A"), (std::vector<KeyWord>{key::kEsc, key::kUp}));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].key, key::kEsc);
  EXPECT_EQ(out[1].key, key::kEsc);
  EXPECT_EQ(out[2].key, key::kUp);
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  EXPECT_EQ(Keys("\x1b[99~x"), std::vector<KeyWord>{0x2D78});
  EXPECT_EQ(Keys("\x1b[I\x1b[O"), std::vector<KeyWord>{});  // focus reports
  EXPECT_EQ(Keys("\x1bOM"), std::vector<KeyWord>{});        // keypad Enter in application mode
  EXPECT_EQ(Keys("\x1b[200~"), std::vector<KeyWord>{});
  EXPECT_EQ(Keys("\x1b[1;5"), std::vector<KeyWord>{});  // cut short by the timeout
  EXPECT_EQ(Keys(std::string("\x1b[") + std::string(60, '1') + "~"), std::vector<KeyWord>{});
}

TEST(KeyDecoder, MouseReports) {
  using K = MouseEvent::Kind;
  struct Case {
    const char* bytes;
    MouseEvent event;
  } cases[] = {
      {"\x1b[<0;10;3M", {K::kPress, 3, 10, kLeftButton}},
      {"\x1b[<0;10;3m", {K::kRelease, 3, 10, kLeftButton}},
      {"\x1b[<2;80;25M", {K::kPress, 25, 80, kRightButton}},
      {"\x1b[<1;1;1M", {K::kPress, 1, 1, kMiddleButton}},
      {"\x1b[<35;40;12M", {K::kMove, 12, 40, kRightButton}},  // motion, no button
      {"\x1b[<32;41;12M", {K::kMove, 12, 41, kLeftButton}},   // drag
      {"\x1b[M !!", {K::kPress, 1, 1, kLeftButton}},          // X10 form
      {"\x1b[M\"+%", {K::kPress, 5, 11, kRightButton}},
  };
  for (const Case& c : cases) {
    auto out = Decode(c.bytes);
    ASSERT_EQ(out.size(), 1u) << c.bytes;
    EXPECT_TRUE(out[0].is_mouse);
    EXPECT_EQ(out[0].mouse.kind, c.event.kind) << c.bytes;
    EXPECT_EQ(out[0].mouse.row, c.event.row) << c.bytes;
    EXPECT_EQ(out[0].mouse.col, c.event.col) << c.bytes;
    if (c.event.kind != K::kMove) {
      EXPECT_EQ(out[0].mouse.button, c.event.button) << c.bytes;
    }
  }
  EXPECT_TRUE(Decode("\x1b[<64;10;3M\x1b[<65;10;3M").empty());  // the wheel
  auto x10 = Decode("\x1b[M\"+%\x1b[M#+%");                     // X10 release names no button
  ASSERT_EQ(x10.size(), 2u);
  EXPECT_EQ(x10[1].mouse.kind, MouseEvent::kRelease);
  EXPECT_EQ(x10[1].mouse.button, kRightButton);
}

// A terminal sends what comes fast in one write: each sequence is read from
// its own bytes, never from those of the one after it.
TEST(KeyDecoder, SequencesThatArriveTogether) {
  auto out = Decode("\x1b[<35;40;12M\x1b[<0;7;3M\x1b[<0;7;3m");
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].mouse, (MouseEvent{MouseEvent::kMove, 12, 40, kRightButton}));
  EXPECT_EQ(out[1].mouse, (MouseEvent{MouseEvent::kPress, 3, 7, kLeftButton}));
  EXPECT_EQ(out[2].mouse, (MouseEvent{MouseEvent::kRelease, 3, 7, kLeftButton}));
  EXPECT_EQ(Keys("\x1b[1;5P\x1b[A\x1b[15;2~\x1bOQ"),
            (std::vector<KeyWord>{key::kCtrlF1, key::kUp, key::kShiftF5, key::kF2}));
}

}  // namespace
}  // namespace pc
