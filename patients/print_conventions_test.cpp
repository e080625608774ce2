#include "patients/print_conventions.h"

#include <gtest/gtest.h>

#include <string>

#include "patients/prn_file.h"
#include "patients/provider_record.h"
#include "platform/pc/dos_test_dir.h"
#include "platform/pc/headless.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "platform/pc/text_window.h"

namespace patients {
namespace {

namespace key = pc::key;

class PrintConventionsTest : public pc::DosTestDir {
 protected:
  void SetUp() override {
    DosTestDir::SetUp();
    unsetenv("ZEB_PRN");  // PRN.OUT in the test folder
    ActiveProvider = ProviderRecord{};
  }
  void TearDown() override {
    unsetenv("ZEB_PRN");
    DosTestDir::TearDown();
  }
  // The bytes that `print` sends as one job.
  template <class F>
  std::string Printed(F print) {
    std::filesystem::remove(Host("PRN.OUT"));
    EXPECT_TRUE(OpenPrnFile());
    print();
    EXPECT_TRUE(ClosePrnFile());
    return HostText("PRN.OUT");
  }
  pc::Headless machine;
};

TEST_F(PrintConventionsTest, CentredLinesRoundHalfAwayFromZero) {
  struct Case {
    int length, blanks;
  } cases[] = {{0, 40}, {29, 26}, {34, 23}, {79, 1}, {80, 0}, {81, 0}, {120, 0}};
  for (const Case& c : cases) {
    const std::string text(static_cast<size_t>(c.length), 'x');
    EXPECT_EQ(Printed([&] { PrintCentered(text); }),
              std::string(static_cast<size_t>(c.blanks), ' ') + text + "\r\n")
        << c.length;
  }
  EXPECT_EQ(Printed([] { PrintSpaces(0), PrintSpaces(-3), PrintSpaces(2); }), "  ");
}

TEST_F(PrintConventionsTest, FieldsReachTheirColumnsByReturnAndBlanks) {
  // The first field of a line uses blanks alone; the next ones return first.
  // An empty field is still positioned; fields are cut to their room and to
  // column 80.
  EXPECT_EQ(Printed([] {
              PrintAt(11, "ABC");
              PrintAt(4, "");
              PrintAt(21, "LONG TEXT", 4);
              PrintAt(78, "12345");
              PrintLineEnd();
              PrintAt(1, "next");
              PrintFormFeed();
              PrintAt(3, "page");
            }),
            std::string(10, ' ') + "ABC" + "\r   " + "\r" + std::string(20, ' ') + "LONG" + "\r" +
                std::string(77, ' ') + "123" + "\r\n" + "next" + "\f" + "  page");
  // After the rule the head is not at the start of a line.
  EXPECT_EQ(Printed([] {
              PrintRule();
              PrintAt(1, "x");
            }),
            std::string(80, '_') + "\rx");
}

TEST_F(PrintConventionsTest, MoneyHasTwoDecimalsInAtLeastThreeCharacters) {
  EXPECT_EQ(MoneyText(0), "0.00");
  EXPECT_EQ(MoneyText(5), "0.05");
  EXPECT_EQ(MoneyText(-5), "-0.05");
  EXPECT_EQ(MoneyText(1250), "12.50");
  EXPECT_EQ(MoneyText(-325), "-3.25");
  EXPECT_EQ(MoneyText(99'999'999'999), "999999999.99");
}

TEST_F(PrintConventionsTest, LetterheadOfTheProvider) {
  ActiveProvider.FirstName.Assign("Ann");
  ActiveProvider.LastName.Assign("M\x81ller");
  ActiveProvider.Title.Assign("Ph.D.");
  ActiveProvider.Address.Assign("12 Elm Street");
  ActiveProvider.City.Assign("Springfield");
  ActiveProvider.State.Assign("IL");
  ActiveProvider.ZipCode.Assign("62701");
  ActiveProvider.Telephone.Assign("217-555-0100");
  const std::string head = std::string(32, ' ') + "ANN M\x9aLLER, PH.D.\r\n" +
                           std::string(34, ' ') + "12 Elm Street\r\n" +
                           std::string(30, ' ') + "Springfield ,IL 62701\r\n";
  EXPECT_EQ(ProviderNameLine(), "Ann M\x81ller, Ph.D.");
  EXPECT_EQ(Printed(PrintLetterhead), head);
  EXPECT_EQ(Printed(PrintReleaseLetterhead),
            head + std::string(29, ' ') + "Telephone  217-555-0100\r\n");
}

// The printer check against the real printer targets of ZEB_PRN.
class PrinterCheckTest : public PrintConventionsTest {
 protected:
  std::string Row(int row) { return machine.Row(row); }
  void ExpectWindowRestored() {
    EXPECT_EQ(pc::TextWindow(), pc::Rect{});
    EXPECT_EQ(pc::TextAttr(), 0x1B);
  }
  static std::string Padded(const std::string& text) {
    return "    " + text + std::string(76 - text.size(), ' ');
  }
  // A printer in a folder that does not exist: it cannot be used.
  void OffLinePrinter() { setenv("ZEB_PRN", "/nonexistent-zeb-folder/PRN.OUT", 1); }
};

TEST_F(PrinterCheckTest, MessagesOfTheStatusBytes) {
  struct Case {
    uint8_t status;
    std::string_view message;
  } cases[] = {
      {0x90, ""},
      {0x02, "Printer is not connected"},
      {0x4A, "Printer is not connected"},
      {0x00, "Printer is OFF Line"},
      {0x08, "Printer is OFF Line"},
      {0x10, "Printer is OFF Line"},
      {0x18, "Printer is OFF Line"},
      {0x58, "Printer is OFF Line"},
      {0x28, "Printer is OUT of Paper"},
      {0x38, "Printer is OUT of Paper"},
      {0x88, "Printer OR Buffer is turned OFF"},
      {0xC8, "Printer OR Buffer is turned OFF"},
      {0xD0, "Output device is NOT ready"},  // ready and acknowledging is not 90h
      {0x80, "Output device is NOT ready"},
      {0xFF, "Output device is NOT ready"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrinterStatusMessage(c.status), c.message) << +c.status;
}

TEST_F(PrinterCheckTest, ReadyPrinterAndBadPortsShowNothing) {
  EXPECT_TRUE(CheckPrinterPort(1));  // a file that can be created
  EXPECT_FALSE(CheckPrinterPort(0));
  EXPECT_FALSE(CheckPrinterPort(4));
  EXPECT_EQ(Row(1), std::string(80, ' '));
  ExpectWindowRestored();
  setenv("ZEB_PRN", "|true", 1);  // a command that can be started
  EXPECT_TRUE(CheckPrinterPort(1));
}

TEST_F(PrinterCheckTest, AnyKeyLooksAgainAndEscOverrides) {
  OffLinePrinter();
  // The wait lets the check see that nothing is typed ahead of the "a".
  machine.PushDump();
  machine.PushKeys("a");
  machine.PushWait(1);
  machine.PushDump();
  machine.PushKey(key::kEsc);
  machine.PushDump();
  machine.PushKeys("x");
  EXPECT_TRUE(CheckPrinterPort(1));
  EXPECT_EQ(machine.PendingSteps(), 0u);
  ASSERT_EQ(machine.Dumps().size(), 3u);
  const std::string warning = machine.Dumps()[0];
  EXPECT_EQ(machine.Dumps()[1], warning);  // drawn again after the "a"
  // The override text, then the window's rows stay as they were left.
  EXPECT_EQ(Row(1), std::string(80, ' '));
  EXPECT_EQ(Row(2), Padded("You have selected to over ride the printer safety routine"));
  EXPECT_EQ(Row(3), Padded("which means that the printing you're about to attempt may"));
  EXPECT_EQ(Row(4), Padded("result in a \"run time error\" of the software.  "));
  EXPECT_EQ(Row(5), Padded("Press Any Key to Continue...."));
  EXPECT_EQ(Row(6), std::string(80, ' '));
  EXPECT_EQ(pc::TheScreen().Get(6, 80).attr, 0x4F);
  EXPECT_EQ(pc::TheScreen().Get(7, 1).attr, 0x07);  // nothing below the window
  ExpectWindowRestored();
}

TEST_F(PrinterCheckTest, WarningTextOfAnOffLinePrinter) {
  OffLinePrinter();
  machine.PushDump();
  machine.PushKey(key::kEsc);
  machine.PushKeys("x");
  EXPECT_TRUE(CheckPrinterPort(1));
  const std::string dump = machine.Dumps().at(0);
  const std::string rows[] = {
      std::string(80, ' '),
      Padded("Error Detected: Printer is OFF Line"),
      Padded("Once you have corrected this error, press any key or"),
      Padded("press the ESC key to ABORT the Printer Error Safety Net."),
      std::string(80, ' '),
      std::string(80, ' '),
  };
  std::string expected;
  for (const std::string& r : rows) expected += r + "\n";
  EXPECT_EQ(dump.substr(0, expected.size()), expected);
}

TEST_F(PrinterCheckTest, KeyTypedAheadOrExtendedKeyEndsTheCheckUnready) {
  OffLinePrinter();
  // Two keys in the buffer before the check reads the first.
  pc::DeliverKey(pc::KeyForChar('a'));
  pc::DeliverKey(pc::KeyForChar('b'));
  EXPECT_FALSE(CheckPrinterPort(1));
  EXPECT_EQ(pc::ReadKey(), pc::KeyForChar('b'));  // left for whoever reads next
  ExpectWindowRestored();

  machine.PushKey(key::kF1);
  EXPECT_FALSE(CheckPrinterPort(1));
  EXPECT_FALSE(pc::KeyPressed());
  ExpectWindowRestored();
}

}  // namespace
}  // namespace patients
