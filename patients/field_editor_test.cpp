/*
 * Drives EditField with scripted keys on a headless machine and compares the text, exit key, beeps
 * and screen cells it leaves. Keys are queued before the call, and each script has to end in one
 * of the exit keys, because the edit loop returns on nothing else. One table covers the single
 * keys and their edge cases; the separate tests look at the screen during an edit, the silent
 * style and the counted-string overload.
 */
#include "patients/field_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patients/text_helpers.h"
#include "platform/pc/headless.h"
#include "platform/pc/screen.h"

namespace patients {
namespace {

namespace key = pc::key;

// Characters below 100h stand for the keys that type them.
std::vector<pc::KeyWord> Keys(std::initializer_list<pc::KeyWord> keys) {
  std::vector<pc::KeyWord> out;
  // Values from 100h up pass unchanged, so 0x1B00 stays an extended key with scan code 1Bh instead
  // of turning into the character 1Bh.
  for (pc::KeyWord k : keys) out.push_back(k < 0x100 ? pc::KeyForChar(static_cast<uint8_t>(k)) : k);
  return out;
}

// `last` has to be an exit key of the edit; `Typed("")` is that key alone.
std::vector<pc::KeyWord> Typed(const std::string& text, pc::KeyWord last = key::kEnter) {
  std::vector<pc::KeyWord> out;
  for (char c : text) out.push_back(pc::KeyForChar(static_cast<uint8_t>(c)));
  out.push_back(last);
  return out;
}

class EditFieldTest : public ::testing::Test {
 protected:
  // The default FieldStyle points at this global, so setting it here fixes the normal colour that
  // the tests expect as 1Eh.
  void SetUp() override { PatientColours = ColoursForVideoMode(3); }
  pc::Headless machine;
};

TEST_F(EditFieldTest, Keys) {
  // Contains End, which moves the cursor when it is not an exit key, so a case can show that the
  // exit takes precedence.
  const std::vector<pc::KeyWord> kPageKeys = {key::kEnter, key::kEsc,  key::kUp,
                                              key::kEnd,   key::kDown, key::kPgDn};
  struct Case {
    const char* what;
    std::string text;
    int length;
    std::vector<pc::KeyWord> keys;
    std::string result;
    pc::KeyWord exit;
    size_t beeps;
    // Cases that leave this out get these three keys. A case that gives its own list replaces the
    // set and does not add to it: with Esc alone, Enter is refused and beeps once.
    std::vector<pc::KeyWord> exit_keys = {key::kEnter, key::kEsc, key::kUp};
  };
  // Results are the trimmed text. Typing "abcd" into 3 positions leaves the cursor on the third
  // after "c", so "d" replaces it and gives "abd". For Backspace on "ABCD", two Rights put the
  // cursor on "C", the deletion gives "ACD" with the cursor still on "C", and "x" makes it "AxD".
  const Case cases[] = {
      {"blanks behind the text, Right over them", "ABC", 8,
       Keys({key::kRight, key::kRight, key::kRight, key::kRight, key::kEnter}), "ABC", key::kEnter,
       0},
      {"typing overwrites and stays on the last position", "", 3, Typed("abcd"), "abd", key::kEnter,
       0},
      {"a 12th character of a social security number", "", 11, Typed("123-45-67890"), "123-45-6780",
       key::kEnter, 0},
      {"a text longer than the field is cut", "ABCDEFGH", 4, Typed(""), "ABCD", key::kEnter, 0},
      {"F9 on position 2 of six letters", "ABCDEF", 6, Keys({key::kRight, key::kF9, key::kEnter}),
       "A", key::kEnter, 0},
      {"Backspace at position 1 does nothing", "AB", 2, Keys({key::kBackspace, key::kEnter}), "AB",
       key::kEnter, 0},
      {"Backspace deletes left of the cursor", "ABCD", 4,
       Keys({key::kRight, key::kRight, key::kBackspace, 'x', key::kEnter}), "AxD", key::kEnter, 0},
      {"7Fh from a terminal is Backspace", "AB", 2, Keys({key::kRight, 0x7F, key::kEnter}), "B",
       key::kEnter, 0},
      {"Del moves the rest left", "ABC", 3, Keys({key::kDel, key::kEnter}), "BC", key::kEnter, 0},
      {"Del on the last position blanks it", "ABC", 3, Keys({key::kEnd, key::kDel, key::kEnter}),
       "AB", key::kEnter, 0},
      {"Ins opens a blank and loses the last character", "ABC", 3,
       Keys({key::kRight, key::kIns, key::kEnter}), "A B", key::kEnter, 0},
      {"Ins on the last position blanks it", "ABC", 3, Keys({key::kEnd, key::kIns, key::kEnter}),
       "AB", key::kEnter, 0},
      {"Home and End", "ABCD", 4, Keys({key::kEnd, 'x', key::kHome, 'y', key::kEnter}), "yBCx",
       key::kEnter, 0},
      {"PgUp outside the exit keys blanks the field", "ABC", 3,
       Keys({key::kRight, key::kPgUp, 'Z', key::kEnter}), "Z", key::kEnter, 0},
      {"Left on position 1 and Right on the last refuse", "AB", 2,
       Keys({key::kLeft, key::kRight, key::kRight, key::kEnter}), "AB", key::kEnter, 2},
      {"Enter outside the exit keys refuses",
       "A",
       1,
       Keys({key::kEnter, key::kEsc}),
       "A",
       key::kEsc,
       1,
       {key::kEsc}},
      {"an extended exit key ends the edit", "A", 1, Keys({key::kPgDn}), "A", key::kPgDn, 0,
       kPageKeys},
      {"End as an exit key ends instead of moving", "AB", 2, Keys({key::kEnd}), "AB", key::kEnd, 0,
       kPageKeys},
      {"Alt-] (scan 1Bh) is not Esc", "A", 1, Keys({0x1B00, key::kEsc}), "A", key::kEsc, 1},
      {"H (48h) types, it is not Up", "", 2, Keys({'H', key::kUp}), "H", key::kUp, 0},
      {"Shift-F6 (scan 59h) neither types Y nor ends", "", 2, Keys({key::kShiftF6, key::kEnter}),
       "", key::kEnter, 1},
      {"a control character and Tab refuse", "", 2, Keys({key::kCtrlA, key::kTab, key::kEnter}), "",
       key::kEnter, 2},
      {"code page 437 letters type", "", 2, Keys({0x84, 0xE1, key::kEnter}), "\x84\xE1",
       key::kEnter, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::ResetMachine();
    for (pc::KeyWord k : c.keys) machine.PushKey(k);
    // Beeps are counted from here, so a case is judged only by those of its own edit.
    const size_t beeps_before = machine.Beeps().size();
    std::string text = c.text;
    pc::KeyWord exit = 0;
    EditField(text, 5, 7, c.length, c.exit_keys, exit);
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(exit, c.exit);
    // Nothing left in the queue shows that the edit did not end on an earlier key than the
    // script's last.
    EXPECT_EQ(machine.PendingSteps(), 0u);
    ASSERT_EQ(machine.Beeps().size() - beeps_before, c.beeps);
    for (size_t i = beeps_before; i < machine.Beeps().size(); ++i) {
      EXPECT_EQ(machine.Beeps()[i].hz, 440);
      EXPECT_EQ(machine.Beeps()[i].ms, 400u);
    }
    // The field stands padded to its length in the normal colour.
    EXPECT_EQ(pc::TheScreen().RowText(7).substr(4, c.length), PadCut(c.result, c.length));
    // The cells up to the padded end are checked, so blanks left in the highlight colour would
    // fail as well.
    for (int col = 5; col < 5 + c.length; ++col) EXPECT_EQ(pc::TheScreen().Get(7, col).attr, 0x1E);
  }
}

TEST_F(EditFieldTest, HighlightedWhileEditingAndCursorStays) {
  machine.PushKeys("x");
  // Queued between the two keys, the dump shows the field after "x" was typed and before Enter
  // ends the edit.
  machine.PushDump();
  machine.PushKey(key::kEnter);
  std::string text = "ABC";
  pc::KeyWord exit = 0;
  EditField(text, 10, 3, 5, {key::kEnter}, exit);
  ASSERT_EQ(machine.Dumps().size(), 1u);
  // A dumped row takes 81 characters, so row 3 starts at 2 * 81 = 162 and column 10 is 9 further
  // on, at 171.
  EXPECT_EQ(machine.Dumps()[0].substr(2 * 81 + 9, 5), "xBC  ");
  EXPECT_EQ(pc::TheScreen().Get(3, 10).attr, 0x1E);
  // Typing "x" moved the cursor from column 10 to 11, and the final repaint leaves it there.
  EXPECT_EQ(pc::TheScreen().CursorCol(), 11);
  EXPECT_EQ(pc::TheScreen().CursorRow(), 3);
  EXPECT_EQ(text, "xBC");
}

TEST_F(EditFieldTest, SilentStyleRefusesWithoutSound) {
  // Left on position 1 is a refusal, which would beep in the default style.
  machine.PushKey(key::kLeft);
  machine.PushKey(key::kEnter);
  std::string text;
  pc::KeyWord exit = 0;
  EditField(text, 1, 1, 3, {key::kEnter}, exit, FieldStyle{&PatientColours, false});
  EXPECT_TRUE(machine.Beeps().empty());
}

TEST_F(EditFieldTest, CountedStringKeepsTheEditedBlanksBehindItsValue) {
  CountedString<8> field;
  // The first byte is the length, 5, so the value is "Smith" and "xyz" are leftovers behind it.
  field.bytes = {5, 'S', 'm', 'i', 't', 'h', 'x', 'y', 'z'};
  machine.PushKey(key::kPgUp);
  machine.PushKeys("Li\r");
  pc::KeyWord exit = 0;
  // The overload for a TextRef takes a span and no braced list, hence the vector; the temporary
  // lives until the call returns.
  EditField(field.Ref(), 1, 1, 8, std::vector<pc::KeyWord>{key::kEnter}, exit);
  EXPECT_EQ(field.View(), "Li");
  // Length 2, then the value and six blanks: the edit has overwritten the old bytes up to position
  // 8.
  EXPECT_EQ(field.bytes, (std::array<uint8_t, 9>{2, 'L', 'i', ' ', ' ', ' ', ' ', ' ', ' '}));
}

}  // namespace
}  // namespace patients
