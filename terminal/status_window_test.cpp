// The transfer status window fed with the fields of a transfer, the
// transfers' prompts and refusals, and a failed download.
#include "terminal/status_window.h"

#include <gtest/gtest.h>

#include "platform/pc/keys.h"
#include "platform/serial/testing/temp_dir.h"
#include "terminal/test_session.h"
#include "tests/shell/golden.h"

namespace terminal {
namespace {

using serial::testing::ReadFileOrDie;
using serial::testing::WriteFile;
using testing::TerminalTest;

// A transfer whose fields the test sets.
class FieldsTransfer : public serial::Transfer {
 public:
  explicit FieldsTransfer(serial::Line& line) : Transfer(line) {}
  bool IsBatch() const override { return false; }
  std::string ProtocolName() const override { return "Xmodem1K"; }
  void File(const std::string& name, int64_t size, uint32_t block) {
    BeginFile(name, size);
    SetBlockSize(block);
    SetBlockCheck(serial::BlockCheck::kCrc16);
  }
  void Moved(int64_t bytes) { BlockDone(bytes); }
  void Error() { CountError(); }
  void Status(int code) { SetStatus(code); }

 protected:
  int SendFiles(const std::vector<std::string>&) override { return 0; }
  int ReceiveFiles(const std::string&) override { return 0; }
};

class StatusWindowTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    OpenDefaultPort();
  }
  std::string At(int row, int col, int n) {
    return pc::TheScreen().RowText(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(n));
  }
};

TEST_F(StatusWindowTest, MidTransferGolden) {
  ASSERT_TRUE(s_.port.SetLine(serial::LineSettings{1200, serial::kParityNone, 8, 1}));
  TransferStatusWindow window(s_.port, 2400, TransferDirection::kDownload);
  FieldsTransfer t(s_.port);
  t.File("report.txt", 10000, 1024);
  window.Show(t, true, false);
  t.Moved(1024);
  t.Moved(1024);
  t.Error();
  t.Moved(1024);
  window.Show(t, false, false);
  EXPECT_EQ(shell_test::CheckGolden("status_window",
                                    shell_test::GoldenOf(h_.DumpText(), h_.DumpAttrs())),
            "");
  window.Show(t, false, true);
  EXPECT_EQ(PopupCount(), 0);
}

// The upload that the terminal check catches in its window, part-way, on a
// line at 1200 baud with a CONNECT at 2400 (values that move on are left out
// of the comparison there: bytes and blocks done and remaining, times, rates,
// the bar).
TEST_F(StatusWindowTest, MidUploadGolden) {
  TransferStatusWindow window(s_.port, 2400, TransferDirection::kUpload);
  FieldsTransfer t(s_.port);
  t.SetLineSpeed(2400);
  t.File("report.txt", 40000, 1024);
  window.Show(t, true, false);
  for (int i = 0; i < 5; ++i) t.Moved(1024);
  window.Show(t, false, false);
  EXPECT_EQ(shell_test::CheckGolden("status_window_upload",
                                    shell_test::GoldenOf(h_.DumpText(), h_.DumpAttrs())),
            "");
  window.Show(t, false, true);
}

// Blocks are counted rounded up, in 32 bits, and not at all without a
// block size; the bar stays inside its 40 cells; nothing runs over the frame.
TEST_F(StatusWindowTest, BlockCountsBarAndFieldWidths) {
  TransferStatusWindow window(s_.port, 0, TransferDirection::kUpload);
  FieldsTransfer t(s_.port);
  t.File("a.bin", 1024, 128);
  window.Show(t, true, false);
  EXPECT_EQ(At(10, 28, 8), "       8");  // Total Blocks
  EXPECT_EQ(At(8, 60, 8), "       8");   // Blocks Remaining
  EXPECT_EQ(At(16, 28, 40), std::string(40, '\xB2'));

  t.File("big.bin", 16 << 20, 128);
  t.Moved(8 << 20);
  window.Show(t, false, false);
  EXPECT_EQ(At(10, 28, 8), "  131072");
  EXPECT_EQ(At(8, 60, 8), "   65536");
  EXPECT_EQ(At(16, 28, 40), std::string(20, '\xB0') + std::string(20, '\xB2'));

  t.File("text.txt", 5000, 0);
  window.Show(t, false, false);
  EXPECT_EQ(At(10, 28, 8), "        ");
  EXPECT_EQ(At(8, 60, 8), "        ");

  t.File("huge.bin", 123456789012, 1024);
  t.Moved(1000000000);
  t.Status(serial::kStatusTooManyErrors);
  window.Show(t, false, false);
  EXPECT_EQ(At(8, 28, 8), "********");
  EXPECT_EQ(At(6, 60, 8), "********");
  EXPECT_EQ(At(17, 28, 40), "Too many errors received during protocol");
  for (int row = 5; row <= 21; ++row) {
    EXPECT_EQ(pc::TheScreen().Get(row, 69).ch, row == 18 ? 0xB4 : 0xB3) << row;
  }
  window.Show(t, false, true);
}

TEST(ProgressCells, ClampedToTheBar) {
  EXPECT_EQ(ProgressCells(0, 0), 0);
  EXPECT_EQ(ProgressCells(1000, 1000), 0);
  EXPECT_EQ(ProgressCells(500, 1000), 20);
  EXPECT_EQ(ProgressCells(0, 1000), 40);
  EXPECT_EQ(ProgressCells(3000, 1000), 0);  // more remaining than announced
}

// The line is 8-N-1 while the status window shows it and is put back after;
// an aborted download keeps the old file.
TEST_F(StatusWindowTest, FailedDownloadKeepsTheOldFileAndTheLineSettings) {
  ASSERT_TRUE(s_.port.SetLine(serial::LineSettings{1200, serial::kParityEven, 7, 1}));
  WriteFile(Path("OLD.TXT"), {'o', 'l', 'd'});
  h_.PushKey(pc::key::kPgDn);
  h_.PushKeys("1OLD.TXT\r");
  h_.PushKeys("y");  // "OLD.TXT ALREADY exists, Overwrite it? "
  h_.PushDump();
  h_.PushKey(pc::key::kEsc);  // abort the receive
  h_.PushDump();
  h_.PushKey(pc::key::kEnter);  // "Download failed: ..."
  h_.PushKey(pc::key::kAltX);
  h_.PushKeys("y");
  RunTerminal(s_);
  ASSERT_EQ(h_.Dumps().size(), 2u);
  const std::string& during = h_.Dumps()[0];
  EXPECT_NE(during.find("DataBits:") , std::string::npos);
  EXPECT_NE(during.find("None"), std::string::npos);
  EXPECT_NE(h_.Dumps()[1].find("Download failed: User aborted"), std::string::npos);
  EXPECT_EQ(ReadFileOrDie(Path("OLD.TXT")), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(s_.port.Settings(), (serial::LineSettings{1200, serial::kParityEven, 7, 1}));
}

TEST_F(StatusWindowTest, UploadRefusals) {
  struct Case {
    const char* keys;
    const char* words;
  };
  const Case cases[] = {
      {"1*.TXT\r", "* YOUR SELECTION DOES NOT SUPPORT BATCH FILE TRANSFERS *"},
      {"7A?.TXT\r", "* YOUR SELECTION DOES NOT SUPPORT BATCH FILE TRANSFERS *"},
      {"5NONE.TXT\r", "NONE.TXT does NOT exist"},
  };
  for (const Case& c : cases) {
    s_.upload_name.clear();
    h_.PushKeys(c.keys);
    h_.PushDump();
    h_.PushKey(pc::key::kEnter);
    UploadFile(s_);
    EXPECT_NE(h_.Dumps().back().find(c.words), std::string::npos) << c.keys;
  }
  // Esc at the name prompt sends nothing.
  h_.PushKeys("5");
  h_.PushKey(pc::key::kEsc);
  UploadFile(s_);
  EXPECT_EQ(PopupCount(), 0);
}

// W in a full window stack closes and reopens the Options window in place;
// Esc then closes it once.
TEST_F(StatusWindowTest, WipeWithTheWindowStackFull) {
  h_.PushKey(pc::key::kF5);  // options: 2 windows
  h_.PushKey(pc::key::kF2);  // port parameters: 3
  h_.PushKey(pc::key::kF5);  // options: 4
  h_.PushKey(pc::key::kF2);  // port parameters: 5, the stack is full
  h_.PushKey(pc::key::kF5);  // refused
  h_.PushKey(pc::key::kEsc);
  h_.PushKeys("w");
  h_.PushDump();
  for (int i = 0; i < 3; ++i) h_.PushKey(pc::key::kEsc);
  h_.PushKey(pc::key::kAltX);
  h_.PushKeys("y");
  RunTerminal(s_);
  EXPECT_NE(h_.Dumps().back().find("Options"), std::string::npos);
  EXPECT_EQ(PopupCount(), 0);
}

}  // namespace
}  // namespace terminal
