#include "platform/serial/ascii.h"

#include <gtest/gtest.h>

#include "platform/serial/testing/memory_line.h"
#include "platform/serial/testing/run_pair.h"
#include "platform/serial/testing/temp_dir.h"

namespace serial {
namespace {

using testing::MemoryLinePair;
using testing::ReadFileOrDie;
using testing::RunPair;
using testing::TempDir;
using testing::WriteFile;

std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

TEST(Ascii, UploadAndDownload) {
  std::string big(1000, 'x');
  for (size_t i = 0; i < big.size(); i += 50) big[i] = '\n';
  struct Case {
    std::string file;
    bool stop_at_ctrl_z;
    std::string arrives;
  } cases[] = {
      {"", true, ""},
      {"a", true, "a"},
      {"line one\r\nline two\n", true, "line one\r\nline two\n"},
      {"text\x1A"
       "binary after",
       true, "text"},
      {"\x1A"
       "nothing",
       true, ""},
      {big, true, big},
      // Without the option a Ctrl-Z is sent, and it ends the receive.
      {"before\x1A"
       "after",
       false, "before"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.substr(0, 20));
    TempDir from, to;
    WriteFile(from / "t.txt", Bytes(c.file));
    MemoryLinePair pair;
    Ascii tx(pair.a()), rx(pair.b());
    if (c.stop_at_ctrl_z) tx.OptionsOn(kOptionAsciiStopAtCtrlZ);
    rx.SetHandshakeWait(9);
    rx.SetBlockWait(5);
    auto r = RunPair([&] { return tx.Transmit(from / "t.txt"); },
                     [&] { return rx.Receive(to / "t.txt"); });
    ASSERT_TRUE(r.sent) << tx.StatusText();
    if (c.arrives.empty()) {
      // Nothing came at all: a timeout, and no file.
      EXPECT_EQ(rx.status_code(), kStatusTimeout);
      EXPECT_TRUE(to.List().empty());
      continue;
    }
    ASSERT_TRUE(r.received) << rx.StatusText();
    EXPECT_EQ(ReadFileOrDie(to / "t.txt"), Bytes(c.arrives));
    EXPECT_EQ(tx.bytes_done(),
              static_cast<int64_t>(c.stop_at_ctrl_z ? c.arrives.size() : c.file.size()));
    EXPECT_EQ(tx.bytes_remaining(), 0);
    EXPECT_EQ(tx.block_size(), 128u);
  }
}

TEST(Ascii, AnAbortedDownloadKeepsTheOldFile) {
  TempDir to;
  WriteFile(to / "t.txt", Bytes("old"));
  MemoryLinePair pair;
  Ascii rx(pair.b());
  rx.SetBlockWait(182);
  std::thread t([&] {
    pair.a().Write(reinterpret_cast<const uint8_t*>("partial"), 7);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pair.SetAbortB(true);
  });
  EXPECT_FALSE(rx.Receive(to / "t.txt"));
  t.join();
  EXPECT_EQ(rx.StatusText(), "User aborted while waiting");
  EXPECT_EQ(ReadFileOrDie(to / "t.txt"), Bytes("old"));
  EXPECT_EQ(to.List(), std::vector<std::string>{"t.txt"});
}

}  // namespace
}  // namespace serial
