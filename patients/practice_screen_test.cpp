/*
 * Checks the screen helpers and the key and mouse reading on a headless machine. Each test queues
 * keys, clicks and waits, calls the helper, and compares the screen rows or the keys returned. The
 * fixture loads the mode 3 colours before each test, while the list key number and the browse
 * filter are globals that the header test sets itself.
 */
#include "patients/practice_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "keyfile/browser/browse.h"
#include "patients/patient_list_position.h"
#include "patients/practice_input.h"
#include "platform/pc/headless.h"
#include "platform/pc/mouse.h"
#include "platform/pc/screen.h"

namespace patients {
namespace {

namespace key = pc::key;

class PracticeScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { PatientColours = ColoursForVideoMode(3); }
  std::string Row(int row) { return pc::TheScreen().RowText(row); }
  pc::Headless machine;
};

TEST_F(PracticeScreenTest, ColourSchemesOfTheVideoModes) {
  EXPECT_EQ(ColoursForVideoMode(3).slots, (std::array<uint8_t, 5>{0x1E, 0x5F, 0x0F, 0x1F, 0x1B}));
  EXPECT_EQ(ColoursForVideoMode(7).slots, (std::array<uint8_t, 5>{0x07, 0x70, 0x0F, 0x07, 0x0F}));
}

TEST_F(PracticeScreenTest, MessageLineVariants) {
  // The row is filled with x first, so the blanks after "Hello" prove that the rest was cleared;
  // the attribute at column 80 shows that the padding has the message colour too.
  pc::TheScreen().Write(25, 1, std::string(80, 'x'), 0x07);
  ShowBottomLine("Hello");
  EXPECT_EQ(Row(25), "Hello" + std::string(75, ' '));
  EXPECT_EQ(pc::TheScreen().Get(25, 80).attr, 0x1B);

  // A right click answers the key wait; the text stays.
  machine.PushClick(3, 3, pc::kRightButton);
  ShowMessageWait("Record saved", true);
  EXPECT_EQ(Row(25).substr(0, 31), " Record saved.  Press any key. ");
  ShowMessageWait("Working", false);
  EXPECT_EQ(Row(25).substr(0, 9), " Working ");

  // An extended key is taken whole: nothing of it is left for the next read.
  machine.PushKey(key::kF10);
  ShowMessageWait("Done", true);
  EXPECT_FALSE(KeyOrMouseWaiting());

  // The clock is virtual, so the delay can be compared exactly.
  const uint64_t start = machine.VirtualMs();
  machine.PushDump();
  ShowMessageFor("Storing...", 1500);
  EXPECT_EQ(machine.VirtualMs() - start, 1500u);
  EXPECT_EQ(Row(25), std::string(80, ' '));
}

TEST_F(PracticeScreenTest, HeaderRow) {
  PatientListKeyNumber = 1;
  DrawPatientHeader(" New Entry ");
  // 18 title characters and 17 blanks put the mode at column 36; its 11 characters and 15 blanks
  // put the key text at column 62, and 3 blanks fill the row to 80.
  std::string row = " Oxbrook - Ver 4.0" + std::string(17, ' ') + " New Entry " +
                    std::string(15, ' ') + " Key: Last Name " + std::string(3, ' ');
  EXPECT_EQ(Row(1), row);
  EXPECT_EQ(Row(2), "\xDA" + std::string(78, '\xC4') + "\xBF");
  EXPECT_EQ(Row(24), "\xC0" + std::string(78, '\xC4') + "\xD9");
  EXPECT_EQ(pc::TheScreen().Get(12, 1).ch, 0xB3);
  EXPECT_EQ(pc::TheScreen().Get(12, 80).ch, 0xB3);
  EXPECT_EQ(pc::TheScreen().Get(1, 1).attr, 0x1B);

  // Being installed is enough for "Controls ON", whatever the filter accepts. It is cleared right
  // after the drawing so that later tests do not inherit it.
  keyfile::SetBrowseFilter([](auto&&...) { return true; });
  DrawScreenHeader(std::string(90, 'M'), 2, PatientColours);
  keyfile::ClearBrowseFilter();
  // The mode is cut to 80 letters and hides the title. It shows through in columns 1 to 49 and in
  // column 61, the one gap between the two texts.
  EXPECT_EQ(Row(1), std::string(49, 'M') + "Controls ON" + "M" + " Key: ProvNum Code ");
}

TEST_F(PracticeScreenTest, ClicksReadAsEnterAndEscKeysWhole) {
  machine.PushClick(4, 4);
  machine.PushClick(4, 4, pc::kRightButton);
  machine.PushKey(key::kShiftF6);
  // The look must not consume anything: the next read still gets the first click.
  EXPECT_TRUE(KeyOrMouseWaiting());
  EXPECT_EQ(ReadKeyOrMouse(), key::kEnter);
  EXPECT_EQ(ReadKeyOrMouse(), key::kEsc);
  EXPECT_EQ(ReadKeyOrMouse(), key::kShiftF6);
  machine.SetMousePresent(false);
  pc::MouseReset();
  machine.PushClick(4, 4);
  machine.PushKeys("a");
  EXPECT_EQ(ReadKeyOrMouse(), pc::KeyForChar('a'));  // no driver: the click is not seen
}

TEST_F(PracticeScreenTest, QuestionsTakeOnlyWholeKeysOfTheChoice) {
  // The "y" typed ahead is dropped; Shift-F6 is 00 59h ("Y"), Alt-2 00 79h
  // ("y"); a left click is Enter.
  machine.PushDump();
  machine.PushKeys("y");
  machine.PushKey(key::kShiftF6);
  machine.PushKey(key::kAlt2);
  machine.PushClick(5, 5);
  // The x is not among the choices and is passed over; the n is upper-cased and ends the question.
  machine.PushKeys("xn");
  EXPECT_FALSE(AskYesNoLine("Should the record really be deleted?"));
  // Had an earlier key been taken as the answer, later steps would still be queued.
  EXPECT_EQ(machine.PendingSteps(), 0u);
  ASSERT_EQ(machine.Dumps().size(), 1u);
  // A dumped row takes 81 characters, 80 cells and a separator, so row 25 starts at 24 * 81.
  EXPECT_EQ(machine.Dumps()[0].substr(24 * 81, 43), "Should the record really be deleted? (Y/N) ");
  EXPECT_EQ(Row(25), std::string(80, ' '));

  machine.PushWait(0);  // nothing typed ahead
  machine.PushKeys("y");
  EXPECT_TRUE(AskYesNoLine("Store New Record?"));
  machine.PushWait(0);
  machine.PushKeys("2");
  EXPECT_EQ(AskChoice("123", "Layout:"), '2');
}

}  // namespace
}  // namespace patients
