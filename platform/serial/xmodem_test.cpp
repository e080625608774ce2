#include "platform/serial/xmodem.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/serial/crc.h"
#include "platform/serial/testing/memory_line.h"
#include "platform/serial/testing/run_pair.h"
#include "platform/serial/testing/temp_dir.h"
#include "platform/serial/ymodem.h"
#include "platform/serial/zmodem_test_lines.h"

namespace serial {
namespace {

using testing::LineNoise;
using testing::MemoryLinePair;
using testing::RandomBytes;
using testing::ReadFileOrDie;
using testing::RunPair;
using testing::TempDir;
using testing::WriteFile;

enum class Kind { kXmodem, kXmodem1K, kXmodem1KG, kYmodem, kYmodemG };

std::unique_ptr<Xmodem> Make(Kind kind, Line& line) {
  switch (kind) {
    case Kind::kXmodem:
      return std::make_unique<Xmodem>(line);
    case Kind::kXmodem1K:
      return std::make_unique<Xmodem>(line, true);
    case Kind::kXmodem1KG:
      return std::make_unique<Xmodem>(line, true, true);
    case Kind::kYmodem:
      return std::make_unique<Ymodem>(line);
    case Kind::kYmodemG:
      return std::make_unique<Ymodem>(line, true, true);
  }
  return nullptr;
}

// Short waits keep the error paths quick; they are still long enough for a
// loaded machine to keep up with a line in memory.
void Quick(Transfer& t, uint32_t ticks = 9) {
  t.SetHandshakeWait(ticks);
  t.SetBlockWait(ticks);
}

// Xmodem has no size: the received file is the sent one padded with 1Ah to
// a whole number of 128-byte blocks.
void ExpectSameUpToPadding(const std::vector<uint8_t>& sent, const std::vector<uint8_t>& got) {
  ASSERT_GE(got.size(), sent.size());
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), got.begin()));
  EXPECT_EQ(got.size() % 128, 0u);
  EXPECT_LT(got.size() - sent.size(), 128u);
  for (size_t i = sent.size(); i < got.size(); ++i) ASSERT_EQ(got[i], 0x1A) << i;
}

struct Transfers {
  MemoryLinePair pair;
  std::unique_ptr<Xmodem> tx, rx;
  Transfers(Kind kind, uint32_t ticks = 9) : tx(Make(kind, pair.a())), rx(Make(kind, pair.b())) {
    Quick(*tx, ticks);
    Quick(*rx, ticks);
  }
};

TEST(Xmodem, EverySizeArrivesWhole) {
  const size_t sizes[] = {0, 1, 127, 128, 129, 1023, 1024, 1025, 70000};
  for (Kind kind :
       {Kind::kXmodem, Kind::kXmodem1K, Kind::kXmodem1KG, Kind::kYmodem, Kind::kYmodemG}) {
    for (size_t size : sizes) {
      SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(kind) << " size " << size);
      TempDir from, to;
      auto data = RandomBytes(size, static_cast<uint32_t>(size));
      WriteFile(from / "File.Bin", data);
      Transfers t(kind);
      t.rx->SetReceiveDirectory(to.path());
      auto r = RunPair([&] { return t.tx->Transmit(from / "File.Bin"); },
                       [&] { return t.rx->Receive(to / "got.bin"); });
      ASSERT_TRUE(r.sent) << t.tx->StatusText();
      ASSERT_TRUE(r.received) << t.rx->StatusText();
      if (t.rx->IsBatch()) {
        EXPECT_EQ(ReadFileOrDie(to / "file.bin"), data);  // the header name, lower-cased
      } else {
        ExpectSameUpToPadding(data, ReadFileOrDie(to / "got.bin"));
      }
      EXPECT_EQ(to.List().size(), 1u);
      EXPECT_EQ(t.tx->bytes_done(), static_cast<int64_t>(size));
    }
  }
}

TEST(Xmodem, NoiseBothWaysIsRecovered) {
  for (Kind kind : {Kind::kXmodem, Kind::kXmodem1K, Kind::kYmodem}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TempDir from, to;
    auto data = RandomBytes(20000, 7);
    WriteFile(from / "n.bin", data);
    Transfers t(kind, 5);
    t.tx->SetRetryLimit(30);
    t.rx->SetRetryLimit(30);
    t.rx->SetReceiveDirectory(to.path());
    t.pair.SetNoiseAToB({.flip_rate = 0.0003, .drop_rate = 0.0001, .seed = 3});
    t.pair.SetNoiseBToA({.flip_rate = 0.01, .drop_rate = 0.005, .seed = 4});
    auto r = RunPair([&] { return t.tx->Transmit(from / "n.bin"); },
                     [&] { return t.rx->Receive(to / "n.bin"); });
    ASSERT_TRUE(r.sent) << t.tx->StatusText() << " / " << t.rx->StatusText();
    ASSERT_TRUE(r.received) << t.rx->StatusText();
    auto got = ReadFileOrDie(to / "n.bin");
    if (t.rx->IsBatch()) {
      EXPECT_EQ(got, data);
    } else {
      ExpectSameUpToPadding(data, got);
    }
    EXPECT_GT(t.tx->total_errors() + t.rx->total_errors(), 0u);
  }
}

TEST(Xmodem, StreamingFailsCleanlyOnNoise) {
  for (Kind kind : {Kind::kXmodem1KG, Kind::kYmodemG}) {
    TempDir from, to;
    WriteFile(from / "g.bin", RandomBytes(60000, 1));
    WriteFile(to / "g.bin", {'o', 'l', 'd'});
    Transfers t(kind);
    t.rx->SetReceiveDirectory(to.path());
    t.pair.SetNoiseAToB({.flip_rate = 0.001, .seed = 9, .after = 5000});
    auto r = RunPair([&] { return t.tx->Transmit(from / "g.bin"); },
                     [&] { return t.rx->Receive(to / "g.bin"); });
    EXPECT_FALSE(r.sent);
    EXPECT_FALSE(r.received);
    EXPECT_EQ(t.rx->status_code(), kStatusStreamError);
    EXPECT_EQ(t.tx->status_code(), kStatusRemoteCancel);
    EXPECT_EQ(ReadFileOrDie(to / "g.bin"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(to.List(), std::vector<std::string>{"g.bin"});
  }
}

// Ends of a download that did not complete: the old file stays as it was
// and no temporary file is left.
TEST(Xmodem, AnInterruptedDownloadKeepsTheOldFile) {
  enum class Stop { kReceiverAborts, kSenderAborts, kLineDrops };
  for (Stop stop : {Stop::kReceiverAborts, Stop::kSenderAborts, Stop::kLineDrops}) {
    for (Kind kind : {Kind::kXmodem1K, Kind::kYmodem}) {
      SCOPED_TRACE(static_cast<int>(stop) * 10 + static_cast<int>(kind));
      TempDir from, to;
      const std::vector<uint8_t> old = {'k', 'e', 'e', 'p'};
      WriteFile(from / "f.bin", RandomBytes(200000, 2));
      WriteFile(to / "f.bin", old);
      Transfers t(kind);
      t.rx->SetReceiveDirectory(to.path());
      t.tx->SetStatusProc([&](Transfer& x, bool, bool) {
        if (x.bytes_done() < 50000) return;
        if (stop == Stop::kReceiverAborts) t.rx->Abort();
        if (stop == Stop::kSenderAborts) t.tx->Abort();
        if (stop == Stop::kLineDrops) t.pair.Hangup();
      });
      auto r = RunPair([&] { return t.tx->Transmit(from / "f.bin"); },
                       [&] { return t.rx->Receive(to / "f.bin"); });
      EXPECT_FALSE(r.sent);
      EXPECT_FALSE(r.received);
      EXPECT_EQ(ReadFileOrDie(to / "f.bin"), old);
      EXPECT_EQ(to.List(), std::vector<std::string>{"f.bin"});
      if (stop == Stop::kReceiverAborts) {
        EXPECT_EQ(t.rx->StatusText(), "User aborted while waiting");
        EXPECT_EQ(t.tx->status_code(), kStatusRemoteCancel);
      }
      if (stop == Stop::kSenderAborts) {
        EXPECT_EQ(t.tx->status_code(), kStatusUserAbort);
        EXPECT_EQ(t.rx->status_code(), kStatusRemoteCancel);
      }
    }
  }
}

TEST(Xmodem, NoSenderTimesOut) {
  TempDir to;
  MemoryLinePair pair;
  Xmodem rx(pair.b());
  Quick(rx, 1);
  rx.SetRetryLimit(4);
  EXPECT_FALSE(rx.Receive(to / "x"));
  EXPECT_EQ(rx.StatusText(), "Timed out waiting for data");
  EXPECT_TRUE(to.List().empty());
}

// Bytes as the protocol defines them, written by hand: a sender that answers
// only NAK gets the checksum; the receiver asks for CRC three times first.
TEST(Xmodem, ReceiverFallsBackToTheChecksum) {
  TempDir to;
  MemoryLinePair pair;
  Xmodem rx(pair.b());
  Quick(rx, 2);
  bool ok = false;
  std::thread t([&] { ok = rx.Receive(to / "sum.txt"); });
  Line& peer = pair.a();
  std::string asked;
  uint8_t b;
  while (asked.size() < 4 && peer.ReadByte(b, 5000)) asked.push_back(static_cast<char>(b));
  EXPECT_EQ(asked, "CCC\x15");
  std::vector<uint8_t> frame = {0x01, 0x01, 0xFE};
  for (int i = 0; i < 128; ++i) frame.push_back(i < 5 ? "hello"[i] : 0x1A);
  frame.push_back(Checksum8(frame.data() + 3, 128));
  peer.Write(frame.data(), frame.size());
  ASSERT_TRUE(peer.ReadByte(b, 5000));
  EXPECT_EQ(b, 0x06);
  peer.Write(reinterpret_cast<const uint8_t*>("\x04"), 1);
  ASSERT_TRUE(peer.ReadByte(b, 5000));
  EXPECT_EQ(b, 0x06);
  t.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(rx.ProtocolName(), "Xmodem");
  EXPECT_EQ(rx.block_check(), BlockCheck::kChecksum);
  auto got = ReadFileOrDie(to / "sum.txt");
  EXPECT_EQ(std::string(got.begin(), got.begin() + 5), "hello");
}

// A block framed by hand as the protocol defines it, with its CRC-16 high
// byte first; `damaged` spoils one data byte after the check was taken.
std::vector<uint8_t> CrcFrame(uint8_t number, std::vector<uint8_t> data, bool damaged = false) {
  std::vector<uint8_t> frame = {static_cast<uint8_t>(data.size() == 1024 ? 0x02 : 0x01), number,
                                static_cast<uint8_t>(255 - number)};
  uint16_t crc = Crc16(data.data(), data.size());
  if (damaged) data[10] ^= 0x20;
  frame.insert(frame.end(), data.begin(), data.end());
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  frame.push_back(static_cast<uint8_t>(crc));
  return frame;
}

// Reads until `want` arrives: false on a cancel (CAN) or after `ms` without it.
bool Await(Line& line, uint8_t want, int ms = 2000) {
  uint8_t b;
  while (line.ReadByte(b, ms)) {
    if (b == want) return true;
    if (b == 0x18) return false;
  }
  return false;
}

// A streaming sender cannot repeat anything, so a damaged block is the end of
// the transfer even when nothing good has come before it; the sender below
// streams on as a streaming sender does and repeats its EOT until answered.
TEST(Xmodem, AStreamingReceiverEndsAtTheFirstDamagedBlock) {
  struct Case {
    Kind kind;
    bool damaged_header;  // else the first data block is damaged
  } cases[] = {{Kind::kXmodem1KG, false}, {Kind::kYmodemG, true}, {Kind::kYmodemG, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damaged_header);
    TempDir to;
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    WriteFile(to / "g.bin", old);
    Transfers t(c.kind);
    t.rx->SetReceiveDirectory(to.path());
    bool received = true;
    std::thread rx([&] { received = t.rx->Receive(to / "g.bin"); });
    Line& peer = t.pair.a();
    bool batch = c.kind == Kind::kYmodemG;
    if (Await(peer, 'G') && batch) {
      std::vector<uint8_t> header = YmodemHeader("g.bin", 2048, 0);
      header.resize(128);
      auto frame = CrcFrame(0, header, c.damaged_header);
      peer.Write(frame.data(), frame.size());
    }
    if (!batch || Await(peer, 'G')) {
      for (uint8_t n : {1, 2}) {
        auto frame = CrcFrame(n, std::vector<uint8_t>(1024, n), n == 1 && !c.damaged_header);
        peer.Write(frame.data(), frame.size());
      }
      const uint8_t eot = 0x04;
      bool acked = false;
      for (int i = 0; i < 3 && !acked; ++i) acked = peer.Write(&eot, 1) && Await(peer, 0x06, 500);
      if (acked && batch && Await(peer, 'G')) {
        auto frame = CrcFrame(0, std::vector<uint8_t>(128, 0));
        peer.Write(frame.data(), frame.size());
      }
    }
    rx.join();
    EXPECT_FALSE(received);
    EXPECT_EQ(t.rx->status_code(), kStatusStreamError);
    EXPECT_EQ(ReadFileOrDie(to / "g.bin"), old);
    EXPECT_EQ(to.List(), std::vector<std::string>{"g.bin"});
  }
}

// A damaged block answers the request for CRC as surely as a good one: the
// sender is sending with CRC, and only silence makes the receiver fall back.
TEST(Xmodem, DamagedFirstBlocksKeepTheCrc) {
  TempDir to;
  MemoryLinePair pair;
  Xmodem rx(pair.b());
  Quick(rx, 2);
  bool ok = false;
  std::thread t([&] { ok = rx.Receive(to / "crc.txt"); });
  Line& peer = pair.a();
  std::vector<uint8_t> data(128, 0x1A);
  std::copy_n("hello", 5, data.begin());
  uint8_t b;
  ASSERT_TRUE(Await(peer, 'C'));
  for (int i = 0; i < 4; ++i) {
    auto frame = CrcFrame(1, data, i < 3);
    peer.Write(frame.data(), frame.size());
    if (i < 3) {
      EXPECT_TRUE(peer.ReadByte(b, 5000));  // asked again
    }
  }
  EXPECT_TRUE(Await(peer, 0x06));
  peer.Write(reinterpret_cast<const uint8_t*>("\x04"), 1);
  EXPECT_TRUE(Await(peer, 0x06));
  t.join();
  EXPECT_TRUE(ok) << rx.StatusText();
  EXPECT_EQ(rx.ProtocolName(), "XmodemCRC");
  std::vector<uint8_t> got;
  EXPECT_TRUE(testing::ReadFile(to / "crc.txt", got));
  EXPECT_EQ(got, data);
}

// The next ACK, NAK or CAN from the receiver; 0 after `ms` without one.
uint8_t AwaitAnswer(Line& line, int ms = 2000) {
  uint8_t b;
  while (line.ReadByte(b, ms)) {
    if (b == 0x06 || b == 0x15 || b == 0x18) return b;
  }
  return 0;
}

// When a block's start is lost, the receiver looks for the next block among
// its data; a data byte 04h there is not the end of the file, which the rest
// of the block following it shows.
TEST(Xmodem, ADataByteAfterALostBlockStartIsNotAnEot) {
  struct Case {
    Kind kind;
    bool ok;  // else the streaming receive fails cleanly
  } cases[] = {{Kind::kXmodem, true}, {Kind::kXmodem1KG, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    TempDir to;
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    WriteFile(to / "e.bin", old);
    Transfers t(c.kind);
    bool streaming = c.kind == Kind::kXmodem1KG;
    size_t size = streaming ? 1024 : 128;
    bool received = false;
    std::thread rx([&] { received = t.rx->Receive(to / "e.bin"); });
    Line& peer = t.pair.a();
    std::vector<uint8_t> sent;
    ASSERT_TRUE(Await(peer, streaming ? 'G' : 'C'));
    for (uint8_t n = 1; n <= 3; ++n) {
      std::vector<uint8_t> data(size, static_cast<uint8_t>('a' + n));
      if (n == 3) data[1] = 0x04;
      sent.insert(sent.end(), data.begin(), data.end());
      auto frame = CrcFrame(n, data);
      for (int attempt = 0; attempt < 4; ++attempt) {
        bool lose_start = n == 3 && attempt == 0;
        peer.Write(frame.data() + (lose_start ? 1 : 0), frame.size() - (lose_start ? 1 : 0));
        if (streaming || AwaitAnswer(peer) == 0x06) break;
      }
    }
    const uint8_t eot = 0x04;
    for (int i = 0; i < 4; ++i) {
      peer.Write(&eot, 1);
      if (AwaitAnswer(peer, 500) == 0x06) break;
    }
    rx.join();
    EXPECT_EQ(received, c.ok) << t.rx->StatusText();
    if (c.ok) {
      EXPECT_EQ(ReadFileOrDie(to / "e.bin"), sent);
    } else {
      EXPECT_EQ(t.rx->status_code(), kStatusStreamError);
      EXPECT_EQ(ReadFileOrDie(to / "e.bin"), old);
    }
    EXPECT_EQ(to.List(), std::vector<std::string>{"e.bin"});
  }
}

TEST(Xmodem, ProgressFieldsOfA1024ByteUpload) {
  TempDir from, to;
  WriteFile(from / "k.bin", RandomBytes(1024, 5));
  Transfers t(Kind::kXmodem);
  std::vector<uint32_t> blocks;
  t.tx->SetStatusProc([&](Transfer& x, bool starting, bool) {
    if (!starting && (blocks.empty() || blocks.back() != x.blocks_done()))
      blocks.push_back(x.blocks_done());
  });
  auto r = RunPair([&] { return t.tx->Transmit(from / "k.bin"); },
                   [&] { return t.rx->Receive(to / "k.bin"); });
  ASSERT_TRUE(r.sent && r.received);
  EXPECT_EQ(blocks, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(t.tx->file_name(), "k.bin");
  EXPECT_EQ(t.tx->file_size(), 1024);
  EXPECT_EQ(t.tx->bytes_remaining(), 0);
  EXPECT_EQ(t.tx->block_size(), 128u);
  EXPECT_EQ(t.tx->ProtocolName(), "XmodemCRC");
  EXPECT_EQ(t.tx->block_check(), BlockCheck::kCrc16);
}

// A scripted line that notes when, on its virtual clock, each byte was sent.
class TimedLine : public ScriptLine {
 public:
  using ScriptLine::ScriptLine;
  bool Write(const uint8_t* data, size_t n) override {
    for (size_t i = 0; i < n; ++i) sent.emplace_back(NowMs(), data[i]);
    return ScriptLine::Write(data, n);
  }
  std::vector<std::pair<uint64_t, uint8_t>> sent;
};

// Between blocks the receiver waits the block wait it was given, no longer:
// a sender that died is noticed after the retries of that wait.
TEST(Xmodem, ReceiverWaitsTheBlockWaitBetweenBlocks) {
  TempDir to;
  TimedLine line(CrcFrame(1, std::vector<uint8_t>(128, 'a')));
  Xmodem rx(line);
  rx.SetBlockWait(182);
  rx.SetRetryLimit(3);
  EXPECT_FALSE(rx.Receive(to / "x"));
  EXPECT_EQ(rx.status_code(), kStatusTimeout);
  std::vector<uint64_t> naks;
  uint64_t acked_at = 0;
  for (auto [at, byte] : line.sent) {
    if (byte == 0x06) acked_at = at;
    if (byte == 0x15) naks.push_back(at - acked_at);
  }
  ASSERT_FALSE(naks.empty());
  EXPECT_GE(naks.front(), TicksToMs(182));
  EXPECT_LT(naks.front(), TicksToMs(182) + 500);
}

// The receiver's NAK for the silence after a lost ACK may cross the sender's
// own repeat of that block; the sender then repeats it once more for the
// NAK. Only one of those copies may be acknowledged: a second ACK would be
// taken for the next block's, whatever became of that block.
TEST(Xmodem, ANakCrossingARepeatGetsOneAck) {
  for (int copies : {1, 2}) {
    SCOPED_TRACE(copies);
    TempDir to;
    MemoryLinePair pair;
    Xmodem rx(pair.b());
    Quick(rx);
    bool ok = false;
    std::thread t([&] { ok = rx.Receive(to / "two.bin"); });
    Line& peer = pair.a();
    const std::vector<uint8_t> one(128, '1'), two(128, '2');
    ASSERT_TRUE(Await(peer, 'C', 10000));
    std::vector<uint8_t> frame = CrcFrame(1, one);
    peer.Write(frame.data(), frame.size());
    ASSERT_TRUE(Await(peer, 0x06, 10000));  // lost, as far as the sender knows
    ASSERT_TRUE(Await(peer, 0x15, 10000));  // the receiver's NAK for the silence
    std::vector<uint8_t> rest;
    for (int i = 0; i < copies; ++i) rest.insert(rest.end(), frame.begin(), frame.end());
    const std::vector<uint8_t> second = CrcFrame(2, two);
    rest.insert(rest.end(), second.begin(), second.end());
    rest.push_back(0x04);
    peer.Write(rest.data(), rest.size());
    t.join();
    ASSERT_TRUE(ok) << rx.StatusText();
    std::string answers;
    uint8_t b;
    while (peer.ReadByte(b, 0)) answers.push_back(static_cast<char>(b));
    EXPECT_EQ(answers, "\x06\x06\x06");  // the repeat, block 2, the EOT
    std::vector<uint8_t> want = one;     // then the 128 bytes of `two`
    want.resize(one.size() + two.size(), '2');
    EXPECT_EQ(ReadFileOrDie(to / "two.bin"), want);
  }
}

}  // namespace
}  // namespace serial
