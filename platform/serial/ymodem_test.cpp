#include "platform/serial/ymodem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "platform/serial/crc.h"
#include "platform/serial/testing/memory_line.h"
#include "platform/serial/testing/run_pair.h"
#include "platform/serial/testing/temp_dir.h"

namespace serial {
namespace {

using testing::MemoryLinePair;
using testing::RandomBytes;
using testing::ReadFileOrDie;
using testing::RunPair;
using testing::TempDir;
using testing::WriteFile;

std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

time_t MtimeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

TEST(YmodemHeader, ReadsNameSizeAndTime) {
  struct Case {
    std::string block;
    bool ok;
    std::string name;
    int64_t size;
    int64_t mtime;  // -1: none
  } cases[] = {
      {std::string("a.txt\0"
                   "1234 17\0",
                   14),
       true, "a.txt", 1234, 017},
      {std::string("a.txt\0"
                   "1234 17 100644 0 3 9000",
                   29),
       true, "a.txt", 1234, 017},
      {std::string("a.txt\0"
                   "1234",
                   10),
       true, "a.txt", 1234, -1},
      {std::string("a.txt\0", 6), true, "a.txt", -1, -1},
      {std::string("\0\0\0", 3), true, "", -1, -1},
      {std::string("a.txt\0"
                   "99999999999999999999999",
                   29),
       true, "a.txt", -1, -1},
      {"no terminator", false, "", -1, -1},
  };
  for (const auto& c : cases) {
    YmodemFileInfo info;
    std::vector<uint8_t> block = Bytes(c.block);
    ASSERT_EQ(ParseYmodemHeader(block, info), c.ok) << c.block;
    if (!c.ok) continue;
    EXPECT_EQ(info.name, c.name);
    EXPECT_EQ(info.size, c.size) << c.block;
    EXPECT_EQ(info.mtime.value_or(-1), c.mtime) << c.block;
  }
  EXPECT_EQ(YmodemHeader("x.bin", 1000, 8), Bytes(std::string("x.bin\0"
                                                              "1000 10",
                                                              13)));
}

TEST(Ymodem, ABatchOfThreeKeepsSizesAndTimes) {
  TempDir from, to;
  const std::vector<std::pair<std::string, size_t>> files = {
      {"empty", 0}, {"one", 1}, {"big", 50000}};
  std::vector<std::string> paths;
  for (const auto& [name, size] : files) {
    WriteFile(from / name, RandomBytes(size, static_cast<uint32_t>(size)));
    std::filesystem::last_write_time(
        from / name, std::filesystem::file_time_type::clock::now() - std::chrono::hours(100));
    paths.push_back(from / name);
  }
  MemoryLinePair pair;
  Ymodem tx(pair.a()), rx(pair.b());
  rx.SetReceiveDirectory(to.path());
  auto r = RunPair([&] { return tx.Transmit(paths); }, [&] { return rx.Receive(""); });
  ASSERT_TRUE(r.sent) << tx.StatusText();
  ASSERT_TRUE(r.received) << rx.StatusText();
  for (const auto& [name, size] : files) {
    EXPECT_EQ(ReadFileOrDie(to / name), ReadFileOrDie(from / name)) << name;
    EXPECT_EQ(MtimeOf(to / name), MtimeOf(from / name)) << name;
  }
  EXPECT_EQ(rx.ProtocolName(), "Ymodem");
}

// A sender written byte by byte as the protocol defines it, so that block 0
// can carry names our own sender never makes.
class CraftedSender {
 public:
  explicit CraftedSender(Line& line) : line_(line) {}

  bool SendFile(const std::string& name, const std::string& data) {
    std::string header = name + std::string(1, '\0') + std::to_string(data.size());
    return Expect('C') && Block(0, header) && Expect(0x06) && Expect('C') &&
           (data.empty() || (Block(1, data) && Expect(0x06))) && Eot();
  }
  bool EndBatch() { return Expect('C') && Block(0, "") && Expect(0x06); }

 private:
  bool Expect(uint8_t want) {
    uint8_t b;
    while (line_.ReadByte(b, 5000)) {
      if (b == want) return true;
    }
    return false;
  }
  bool Block(uint8_t number, const std::string& payload) {
    std::vector<uint8_t> frame = {0x01, number, static_cast<uint8_t>(255 - number)};
    std::vector<uint8_t> data(128, number == 0 ? 0 : 0x1A);
    std::copy(payload.begin(), payload.end(), data.begin());
    frame.insert(frame.end(), data.begin(), data.end());
    uint16_t crc = Crc16(data.data(), data.size());
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    frame.push_back(static_cast<uint8_t>(crc));
    return line_.Write(frame.data(), frame.size());
  }
  bool Eot() {
    const uint8_t eot = 0x04;
    return line_.Write(&eot, 1) && Expect(0x06);
  }
  Line& line_;
};

TEST(Ymodem, SenderNamesDecideOnlyABaseName) {
  TempDir top;
  std::string to = top / "in";
  std::filesystem::create_directory(to);
  WriteFile(to + "/PATIENTS.DAT", Bytes("records"));
  ASSERT_FALSE(std::filesystem::exists("/etc/x"));
  MemoryLinePair pair;
  Ymodem rx(pair.b());
  rx.SetReceiveDirectory(to);
  std::vector<std::string> shown;
  rx.SetStatusProc([&](Transfer& t, bool, bool) {
    if (t.status_code() != kStatusOk && (shown.empty() || shown.back() != t.StatusText()))
      shown.push_back(t.StatusText());
  });
  bool received = false;
  std::thread t([&] { received = rx.Receive(""); });
  CraftedSender tx(pair.a());
  EXPECT_TRUE(tx.SendFile("/etc/x", "etc"));
  EXPECT_TRUE(tx.SendFile("..\\y", "up"));
  EXPECT_TRUE(tx.SendFile("PATIENTS.DAT", "overwritten"));
  EXPECT_TRUE(tx.SendFile("C:\\TEMP\\dos.txt", "dos"));
  EXPECT_TRUE(tx.SendFile("../", "nothing"));
  EXPECT_TRUE(tx.EndBatch());
  t.join();
  EXPECT_FALSE(received);
  EXPECT_EQ(rx.status_code(), kStatusNameRefused);
  EXPECT_EQ(shown, std::vector<std::string>{"Received file name refused"});
  EXPECT_EQ(ReadFileOrDie(to + "/x"), Bytes("etc"));
  EXPECT_EQ(ReadFileOrDie(to + "/y"), Bytes("up"));
  EXPECT_EQ(ReadFileOrDie(to + "/dos.txt"), Bytes("dos"));
  EXPECT_EQ(ReadFileOrDie(to + "/PATIENTS.DAT"), Bytes("records"));
  EXPECT_FALSE(std::filesystem::exists("/etc/x"));
  EXPECT_EQ(top.List(), std::vector<std::string>{"in"});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(to), {}), 4);
}

// One block as a receiver reads it: false on silence or anything else.
bool ReadBlock(Line& line, uint8_t& number, std::vector<uint8_t>& data) {
  uint8_t b;
  if (!line.ReadByte(b, 10000) || (b != 0x01 && b != 0x02)) return false;
  const size_t size = b == 0x02 ? 1024 : 128;
  std::vector<uint8_t> frame(size + 4);
  for (uint8_t& c : frame)
    if (!line.ReadByte(c, 10000)) return false;
  number = frame[0];
  data.assign(frame.begin() + 2, frame.begin() + 2 + static_cast<long>(size));
  return Crc16(&frame[2], size + 2) == 0;
}

// A receiver that asks for the next header and only then purges its input
// (busy closing the file it got) loses an end of batch sent at once; its
// next request comes after its own timeout. The end of batch must reach it
// all the same, or it waits on and never completes.
TEST(Ymodem, TheEndOfBatchIsSentAgainAfterASilence) {
  TempDir from;
  WriteFile(from / "one.txt", Bytes("one"));
  MemoryLinePair pair;
  Ymodem tx(pair.a());
  tx.SetHandshakeWait(9);
  tx.SetBlockWait(9);
  bool sent = false;
  std::thread t([&] { sent = tx.Transmit(from / "one.txt"); });
  Line& rx = pair.b();
  auto say = [&](uint8_t b) { rx.Write(&b, 1); };
  uint8_t number = 0, eot = 0;
  std::vector<uint8_t> data;
  say('C');
  ASSERT_TRUE(ReadBlock(rx, number, data));
  EXPECT_EQ(number, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data())), "one.txt");
  say(0x06);
  say('C');
  ASSERT_TRUE(ReadBlock(rx, number, data));
  EXPECT_EQ(number, 1);
  say(0x06);
  ASSERT_TRUE(rx.ReadByte(eot, 10000));
  EXPECT_EQ(eot, 0x04);
  say(0x06);
  say('C');
  ASSERT_TRUE(ReadBlock(rx, number, data));  // purged unseen
  bool end_seen = ReadBlock(rx, number, data) && number == 0 && data[0] == 0;
  if (end_seen) say(0x06);
  t.join();
  EXPECT_TRUE(end_seen);
  EXPECT_TRUE(sent) << tx.StatusText();
}

}  // namespace
}  // namespace serial
