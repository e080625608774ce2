#include "platform/serial/ansi_terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace serial {
namespace {

using namespace std::string_literals;

// A 4-row, 10-column window away from the screen's edges; everything outside
// it holds '#' and must keep it.
const pc::Rect kWindow{3, 5, 6, 14};
constexpr uint8_t kStartAttr = 0x1F;
const std::string kFull = "AAAAAAAAAABBBBBBBBBBCCCCCCCCCCDDDDDDDDD";  // all but the last cell

struct Fed {
  pc::Screen screen;
  AnsiTerminal term{screen, kWindow, kStartAttr};
  std::vector<std::string> replies;
  int bells = 0;

  explicit Fed(const std::string& input) {
    screen.Fill(pc::Rect{}, pc::Cell{'#', 0x07});
    screen.Fill(kWindow, pc::Cell{' ', 0x07});
    screen.SetCursor(kWindow.top, kWindow.left);
    term.SetReply([this](std::string_view r) { replies.emplace_back(r); });
    term.SetBell([this] { ++bells; });
    term.Feed(input);
  }
  std::string Row(int r) const {
    return screen.RowText(kWindow.top + r - 1).substr(kWindow.left - 1, kWindow.Cols());
  }
  pc::Cell Cell(int r, int c) const {
    return screen.Get(kWindow.top + r - 1, kWindow.left + c - 1);
  }
  bool OutsideUntouched() const {
    for (int r = 1; r <= pc::kScreenRows; ++r)
      for (int c = 1; c <= pc::kScreenCols; ++c) {
        bool inside =
            r >= kWindow.top && r <= kWindow.bottom && c >= kWindow.left && c <= kWindow.right;
        if (!inside && screen.Get(r, c) != pc::Cell{'#', 0x07}) return false;
      }
    return true;
  }
};

std::string Pad(std::string s) {
  s.resize(10, ' ');
  return s;
}

TEST(AnsiTerminal, SequencesLeaveTheseCells) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> rows;  // rows 1..4 of the window, padded with blanks
    int row, col;                   // the cursor afterwards
  } cases[] = {
      {"text", "abc", {"abc"}, 1, 4},
      {"cr lf", "abc\r\ndef", {"abc", "def"}, 2, 4},
      {"lf keeps the column", "ab\ncd", {"ab", "  cd"}, 2, 5},
      {"wrap at the last column", "0123456789X", {"0123456789", "X"}, 2, 2},
      {"scroll at the bottom", "1\r\n2\r\n3\r\n4\r\n5", {"2", "3", "4", "5"}, 4, 2},
      {"wrap in the last cell scrolls", "\x1b[4;10HX", {"", "", "         X", ""}, 4, 1},
      {"cup", "\x1b[2;3HX", {"", "  X"}, 2, 4},
      {"cup with f", "\x1b[3;2fX", {"", "", " X"}, 3, 3},
      {"cup clamps", "\x1b[99;99H", {}, 4, 10},
      {"cup huge parameter", "\x1b[99999999999;3H", {}, 4, 3},
      {"cup zero and empty", "\x1b[3;3H\x1b[0;0H", {}, 1, 1},
      {"cup row only", "\x1b[3H", {}, 3, 1},
      {"cup column only", "\x1b[;5H", {}, 1, 5},
      {"cuu", "\x1b[3;5H\x1b[A", {}, 2, 5},
      {"cud", "\x1b[1;5H\x1b[2B", {}, 3, 5},
      {"cuf clamps", "\x1b[20C", {}, 1, 10},
      {"cub zero is one", "\x1b[1;5H\x1b[0D", {}, 1, 4},
      {"cuu clamps", "\x1b[4;2H\x1b[99A", {}, 1, 2},
      {"ed below", kFull + "\x1b[2;4H\x1b[J", {"AAAAAAAAAA", "BBB"}, 2, 4},
      {"ed above", kFull + "\x1b[2;4H\x1b[1J", {"", "    BBBBBB", "CCCCCCCCCC", "DDDDDDDDD"}, 2, 4},
      {"ed all homes", kFull + "\x1b[2J", {}, 1, 1},
      {"el to end",
       kFull + "\x1b[2;4H\x1b[K",
       {"AAAAAAAAAA", "BBB", "CCCCCCCCCC", "DDDDDDDDD"},
       2,
       4},
      {"el to start",
       kFull + "\x1b[2;4H\x1b[1K",
       {"AAAAAAAAAA", "    BBBBBB", "CCCCCCCCCC", "DDDDDDDDD"},
       2,
       4},
      {"el all", kFull + "\x1b[2;4H\x1b[2K", {"AAAAAAAAAA", "", "CCCCCCCCCC", "DDDDDDDDD"}, 2, 4},
      {"save restore", "\x1b[2;3H\x1b[s\x1b[4;8H\x1b[uX", {"", "  X"}, 2, 4},
      {"private mode ignored", "\x1b[?7hA", {"A"}, 1, 2},
      {"key redefinition ignored", "\x1b[0;68;\"DIR\";13pA", {"A"}, 1, 2},
      {"ansi.sys mode ignored", "\x1b[=3hA", {"A"}, 1, 2},
      {"intermediate byte ignored", "\x1b[1 qA", {"A"}, 1, 2},
      {"two-byte escape dropped",
       "\x1b"
       "cA",
       {"A"},
       1,
       2},
      {"stray escape before a glyph",
       "\x1b\xdb"
       "A",
       {"\xdb"
        "A"},
       1,
       3},
      {"other two-byte escapes consumed",
       "\x1b"
       "1\x1b"
       "=\x1b"
       "DA",
       {"A"},
       1,
       2},
      {"character sets consumed", "\x1b(B\x1b)0\x1b%GA\x1b(B", {"A"}, 1, 2},
      {"esc 7 and esc 8",
       "\x1b[2;3H\x1b"
       "7\x1b[4;8HY\x1b"
       "8X",
       {"", "  X", "", "       Y"},
       2,
       4},
      {"cha", "\x1b[2;3H\x1b[7GX", {"", "      X"}, 2, 8},
      {"cha default and clamp", "\x1b[2;3H\x1b[G\x1b[3;1H\x1b[99G", {}, 3, 10},
      {"vpa keeps the column", "\x1b[1;6H\x1b[3dX", {"", "", "     X"}, 3, 7},
      {"cnl", "\x1b[1;6H\x1b[2EX", {"", "", "X"}, 3, 2},
      {"cpl clamps", "\x1b[3;6H\x1b[9FX", {"X"}, 1, 2},
      {"osc ended by bel",
       "\x1b]0;title [H]\x07"
       "A",
       {"A"},
       1,
       2},
      {"osc ended by st", "\x1b]2;a\x1b\\A", {"A"}, 1, 2},
      {"dcs with an escape that is not st", "\x1bPq#1\x1b[2;2HA", {"", " A"}, 2, 3},
      {"can cancels a string",
       "\x1b]0;x\x18"
       "A",
       {"A"},
       1,
       2},
      {"escape inside a quoted string restarts", "\x1b[0;\"DI\x1b[2;2HA", {"", " A"}, 2, 3},
      {"cr inside a sequence acts", "xy\x1b[5\rA", {"Ay"}, 1, 2},
      {"can cancels a sequence",
       "\x1b[5\x18"
       "A",
       {"A"},
       1,
       2},
      {"esc restarts a sequence", "\x1b[5\x1b[2;2HA", {"", " A"}, 2, 3},
      {"backspace",
       "AB\x08"
       "C\x08\x08\x08",
       {"AC"},
       1,
       1},
      {"tab stops", "\tX\r12\tY", {"12      Y"}, 1, 10},
      {"tab stops at the last column", "1234567\tY\tZ", {"1234567 YZ"}, 2, 1},
      {"nul ignored", "\0A"s, {"A"}, 1, 2},
      {"form feed clears", "AB\r\nCD\x0c", {}, 1, 1},
      {"bell writes nothing", "\x07", {}, 1, 1},
      {"controls are glyphs", "\x01\x1a\x7f\x9b\xdb", {"\x01\x1a\x7f\x9b\xdb"}, 1, 6},
      {"unknown final ignored", "\x1b[5zA", {"A"}, 1, 2},
  };
  for (const auto& c : cases) {
    Fed run(c.input);
    for (int r = 1; r <= 4; ++r) {
      std::string want = Pad(r <= static_cast<int>(c.rows.size()) ? c.rows[r - 1] : "");
      EXPECT_EQ(run.Row(r), want) << c.name << " row " << r;
    }
    EXPECT_EQ(run.term.Row(), c.row) << c.name;
    EXPECT_EQ(run.term.Col(), c.col) << c.name;
    EXPECT_TRUE(run.OutsideUntouched()) << c.name;
    EXPECT_TRUE(run.replies.empty()) << c.name;
  }
}

TEST(AnsiTerminal, AttributesAndErasesUseThePcColours) {
  Fed run("X\x1b[0mA\x1b[1;31mB\x1b[44mC\x1b[7mD\x1b[27;22;39;49mE\x1b[5mF\x1b[8mG\x1b[mH");
  const uint8_t want[] = {kStartAttr, 0x07, 0x0C, 0x1C, 0x49, 0x07, 0x87, 0x80, 0x07};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(run.Cell(1, i + 1).attr, want[i]) << i;
  EXPECT_EQ(run.Row(1), Pad("XABCDEFGH"));

  Fed erase("\x1b[41m\x1b[2J");
  EXPECT_EQ(erase.Cell(4, 10), (pc::Cell{' ', 0x4F}));
  EXPECT_EQ(erase.term.Attr(), 0x4F);
  Fed scroll("\x1b[42m\x1b[4;1H\n");
  EXPECT_EQ(scroll.Cell(4, 1), (pc::Cell{' ', 0x2F}));

  // ESC 7 keeps the attributes with the position; ESC [ s only the position.
  Fed saved(
      "\x1b[31m\x1b"
      "7\x1b[42mA\x1b"
      "8B\x1b[s\x1b[46m\x1b[uC");
  EXPECT_EQ(saved.Cell(1, 1), (pc::Cell{'B', 0x1C}));
  EXPECT_EQ(saved.Cell(1, 2), (pc::Cell{'C', 0x3C}));
}

TEST(AnsiTerminal, CursorPositionReportIsTheOnlyReply) {
  Fed run("\x1b[3;7H\x1b[6n\x1b[5n\x1b[0c\x1b[99;99H\x1b[6n");
  EXPECT_EQ(run.replies, (std::vector<std::string>{"\x1b[3;7R", "\x1b[4;10R"}));
}

TEST(AnsiTerminal, BellRingsAndLongSequencesStayBounded) {
  Fed bell("\x07\x1b[2\x07");
  EXPECT_EQ(bell.bells, 2);

  std::string params;
  for (int i = 0; i < 40; ++i) params += "1;";
  Fed run("\x1b[" + params + "44mZ");
  // Dropped at its 64th byte, the rest is text: no attribute changed.
  for (int r = 1; r <= 4; ++r)
    for (int c = 1; c <= 10; ++c)
      if (run.Cell(r, c).ch != ' ') {
        EXPECT_EQ(run.Cell(r, c).attr, kStartAttr);
      }
  EXPECT_TRUE(run.OutsideUntouched());

  // A control string is allowed more, but not without end.
  Fed title("\x1b]0;" + std::string(4000, 't') +
            "\x07"
            "A");
  EXPECT_EQ(title.Row(1), Pad("A"));
  Fed endless("\x1b]0;" + std::string(5000, 't'));
  EXPECT_EQ(endless.Row(1), std::string(10, 't'));
}

TEST(AnsiTerminal, PlainWritesShowEscapeAndTabAsGlyphs) {
  Fed run("");
  for (uint8_t b : {uint8_t{0x1B}, uint8_t{'['}, uint8_t{'2'}, uint8_t{'J'}, uint8_t{0x09},
                    uint8_t{0x0C}, uint8_t{'\r'}, uint8_t{'\n'}, uint8_t{'x'}})
    run.term.WriteChar(b);
  EXPECT_EQ(run.Row(1), Pad("\x1b[2J\x09\x0c"));
  EXPECT_EQ(run.Row(2), Pad("x"));
}

}  // namespace
}  // namespace serial
