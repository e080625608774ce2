#include "platform/serial/zmodem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "platform/serial/testing/memory_line.h"
#include "platform/serial/testing/temp_dir.h"
#include "platform/serial/zmodem_test_lines.h"

namespace serial {
namespace {

using testing::LineNoise;
using testing::MemoryLinePair;
using testing::RandomBytes;
using testing::ReadFileOrDie;
using testing::TempDir;
using testing::WriteFile;
using Bytes = std::vector<uint8_t>;

// Short waits keep the error paths quick and still suit a loaded machine.
void Quick(Transfer& t, uint32_t ticks = 9) {
  t.SetHandshakeWait(ticks);
  t.SetBlockWait(ticks);
}

struct Outcome {
  bool sent = false;
  bool received = false;
};

Outcome RunBoth(Zmodem& tx, const std::string& mask, Zmodem& rx) {
  Outcome o;
  std::thread t([&] { o.received = rx.Receive(""); });
  o.sent = tx.Transmit(mask);
  t.join();
  return o;
}

struct Ends {
  explicit Ends(const std::string& to, uint32_t ticks = 9) : tx(pair.a()), rx(pair.b()) {
    Quick(tx, ticks);
    Quick(rx, ticks);
    rx.SetReceiveDirectory(to);
  }
  MemoryLinePair pair;
  Zmodem tx, rx;
};

TEST(Zmodem, EverySizeArrivesWhole) {
  for (size_t size : {0, 1, 1023, 1024, 1025, 70000}) {
    SCOPED_TRACE(size);
    TempDir from, to;
    const Bytes data = RandomBytes(size, static_cast<uint32_t>(size));
    WriteFile(from / "File.Bin", data);
    Ends e(to.path());
    const Outcome o = RunBoth(e.tx, from / "File.Bin", e.rx);
    ASSERT_TRUE(o.sent) << e.tx.StatusText();
    ASSERT_TRUE(o.received) << e.rx.StatusText();
    EXPECT_EQ(ReadFileOrDie(to / "file.bin"), data);
    EXPECT_EQ(to.List(), std::vector<std::string>{"file.bin"});
    EXPECT_EQ(e.rx.block_check(), BlockCheck::kCrc32);
    EXPECT_EQ(e.rx.bytes_done(), static_cast<int64_t>(size));
    EXPECT_EQ(e.tx.bytes_done(), static_cast<int64_t>(size));
    EXPECT_EQ(e.rx.block_size(), 1024u);
  }
}

TEST(Zmodem, BatchKeepsNamesAndTimes) {
  TempDir from, to;
  const std::vector<std::pair<std::string, size_t>> files = {
      {"a.txt", 0}, {"b.bin", 5000}, {"c.dat", 1024}};
  for (const auto& [name, size] : files) {
    WriteFile(from / name, RandomBytes(size, static_cast<uint32_t>(size + 7)));
  }
  struct stat st;
  ASSERT_EQ(stat((from / "b.bin").c_str(), &st), 0);
  Ends e(to.path());
  const Outcome o = RunBoth(e.tx, from / "*.*", e.rx);
  ASSERT_TRUE(o.sent) << e.tx.StatusText();
  ASSERT_TRUE(o.received) << e.rx.StatusText();
  for (const auto& [name, size] : files) {
    EXPECT_EQ(ReadFileOrDie(to / name), ReadFileOrDie(from / name)) << name;
  }
  struct stat got;
  ASSERT_EQ(stat((to / "b.bin").c_str(), &got), 0);
  EXPECT_EQ(got.st_mtime, st.st_mtime);
}

TEST(Zmodem, NoisyLinesStillDeliverIdenticalFiles) {
  struct Case {
    const char* what;
    LineNoise to_receiver, to_sender;
  };
  const Case cases[] = {
      {"bit errors on the data", {0.0001, 0, 1, 0}, {}},
      {"lost bytes on the data", {0, 0.0001, 2, 0}, {}},
      {"both, and on the answers", {0.0001, 0.0001, 3, 0}, {0.002, 0.002, 4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir from, to;
    const Bytes data = RandomBytes(120000, 99);
    WriteFile(from / "noisy.bin", data);
    Ends e(to.path(), 18);
    e.pair.SetNoiseAToB(c.to_receiver);
    e.pair.SetNoiseBToA(c.to_sender);
    const Outcome o = RunBoth(e.tx, from / "noisy.bin", e.rx);
    ASSERT_TRUE(o.sent) << e.tx.StatusText();
    ASSERT_TRUE(o.received) << e.rx.StatusText();
    EXPECT_EQ(ReadFileOrDie(to / "noisy.bin"), data);
    EXPECT_GT(e.rx.total_errors(), 0u);
  }
}

// A target that exists before a transfer that does not complete.
struct Interrupted {
  const char* what;
  bool receiver_aborts;  // else the line drops once the sender is part-way
  int rx_status;
};

TEST(Zmodem, InterruptedDownloadLeavesTheOldFile) {
  const Interrupted cases[] = {
      {"our abort", true, kStatusUserAbort},
      {"the line drops", false, kStatusLineFailed},
  };
  for (const Interrupted& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir from, to;
    const Bytes old = RandomBytes(3000, 1);
    WriteFile(to / "big.bin", old);
    WriteFile(from / "big.bin", RandomBytes(400000, 2));
    Ends e(to.path());
    (c.receiver_aborts ? e.rx : e.tx).SetStatusProc([&](Transfer& t, bool, bool) {
      if (t.bytes_done() < 100000) return;
      if (c.receiver_aborts) {
        t.Abort();
      } else {
        e.pair.Hangup();
      }
    });
    const Outcome o = RunBoth(e.tx, from / "big.bin", e.rx);
    EXPECT_FALSE(o.sent);
    EXPECT_FALSE(o.received);
    EXPECT_EQ(e.rx.status_code(), c.rx_status) << e.rx.StatusText();
    if (c.receiver_aborts) {
      EXPECT_EQ(e.tx.status_code(), kStatusRemoteCancel);
    }
    EXPECT_EQ(ReadFileOrDie(to / "big.bin"), old);
    EXPECT_EQ(to.List(), std::vector<std::string>{"big.bin"});
  }
}

TEST(Zmodem, SenderAbortCancelsTheReceiver) {
  TempDir from, to;
  WriteFile(from / "big.bin", RandomBytes(400000, 3));
  Ends e(to.path());
  e.tx.SetStatusProc([](Transfer& t, bool, bool) {
    if (t.bytes_done() >= 50000) t.Abort();
  });
  const Outcome o = RunBoth(e.tx, from / "big.bin", e.rx);
  EXPECT_EQ(e.tx.status_code(), kStatusUserAbort);
  EXPECT_FALSE(o.received);
  EXPECT_EQ(e.rx.status_code(), kStatusRemoteCancel);
  EXPECT_EQ(to.List(), std::vector<std::string>{}) << e.rx.StatusText();
}

// What a sender puts on the line, written out in advance: the receiver's
// answers are not needed to go on, since each file gets its ZRPOS 0.
class ScriptedSender {
 public:
  ScriptedSender() { enc_.Header(ZForm::kHex, ZHeader::Pos(zm::ZRQINIT, 0), bytes); }
  // The file's data in one frame of subpackets of `subpacket` bytes.
  void File(const std::string& name, const Bytes& data, size_t subpacket = 1024) {
    Bytes info(name.begin(), name.end());
    info.push_back(0);
    const std::string fields = std::to_string(data.size()) + " 0";
    info.insert(info.end(), fields.begin(), fields.end());
    info.push_back(0);
    Frame(ZHeader::Flags(zm::ZFILE, zm::ZCBIN), info, zm::ZCRCW);
    enc_.Header(ZForm::kBin32, ZHeader::Pos(zm::ZDATA, 0), bytes);
    size_t at = 0;
    do {
      const size_t n = std::min(subpacket, data.size() - at);
      const bool last = at + n == data.size();
      enc_.Subpacket(data.data() + at, n, last ? zm::ZCRCE : zm::ZCRCG, true, bytes);
      at += n;
    } while (at < data.size());
    enc_.Header(ZForm::kBin32, ZHeader::Pos(zm::ZEOF, static_cast<uint32_t>(data.size())), bytes);
  }
  void Frame(const ZHeader& h, const Bytes& data, uint8_t end) {
    enc_.Header(ZForm::kBin32, h, bytes);
    enc_.Subpacket(data.data(), data.size(), end, true, bytes);
  }
  Bytes Finish() {
    enc_.Header(ZForm::kHex, ZHeader::Pos(zm::ZFIN, 0), bytes);
    bytes.push_back('O');
    bytes.push_back('O');
    return bytes;
  }
  Bytes bytes;

 private:
  ZEncoder enc_;
};

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Whether `out` holds a hex header of `type`.
bool Answered(const Bytes& out, uint8_t type) {
  ZEncoder enc;
  Bytes h;
  enc.Header(ZForm::kHex, ZHeader::Pos(type, 0), h);
  const Bytes prefix(h.begin(), h.begin() + 6);
  return std::search(out.begin(), out.end(), prefix.begin(), prefix.end()) != out.end();
}

TEST(Zmodem, PeerNamesDecideOnlyABaseNameInTheDirectory) {
  struct Case {
    const char* sent;
    const char* lands;  // nullptr: refused and skipped
  };
  const Case cases[] = {
      {"../x", "x"},
      {"/etc/zebtest", "zebtest"},
      {"sub\\..\\y.txt", "y.txt"},
      {"C:AUTOEXEC.BAT", "AUTOEXEC.BAT"},
      {"PATIENTS.DAT", nullptr},
      {"..", nullptr},
      {"bad\x01name", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    TempDir top;
    const std::string dir = top / "in";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ScriptedSender s;
    s.File(c.sent, Bytes{'h', 'i'});
    s.File("after.txt", Bytes{'o', 'k'});
    ScriptLine line(s.Finish());
    Zmodem rx(line);
    rx.SetReceiveDirectory(dir);
    const bool ok = rx.Receive("");
    EXPECT_EQ(ReadFileOrDie(dir + "/after.txt"), (Bytes{'o', 'k'}));
    EXPECT_EQ(top.List(), std::vector<std::string>{"in"});
    if (c.lands) {
      EXPECT_TRUE(ok) << rx.StatusText();
      EXPECT_EQ(ReadFileOrDie(dir + "/" + c.lands), (Bytes{'h', 'i'}));
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(rx.status_code(), kStatusNameRefused);
      EXPECT_TRUE(Answered(line.out, zm::ZSKIP));
      EXPECT_EQ(Names(dir), std::vector<std::string>{"after.txt"});
    }
  }
}

// Senders step their subpackets between the lengths the protocol allows
// (8K with the extension for long blocks); the block size shown is theirs.
TEST(Zmodem, ReceiverTakesEverySubpacketLengthAndShowsIt) {
  for (size_t size : {64, 256, 1024, 2048, 8192}) {
    SCOPED_TRACE(size);
    TempDir dir;
    const Bytes data = RandomBytes(3 * size + 10, static_cast<uint32_t>(size));
    ScriptedSender s;
    s.File("blocks.bin", data, size);
    ScriptLine line(s.Finish());
    Zmodem rx(line);
    rx.SetReceiveDirectory(dir.path());
    ASSERT_TRUE(rx.Receive("")) << rx.StatusText();
    EXPECT_EQ(ReadFileOrDie(dir / "blocks.bin"), data);
    EXPECT_EQ(rx.block_size(), size);
    EXPECT_EQ(rx.total_errors(), 0u);
  }
}

TEST(Zmodem, CommandIsAnsweredButNeverRun) {
  TempDir dir;
  const std::string marker = dir / "marker";
  ScriptedSender s;
  const std::string cmd = "touch " + marker;
  Bytes text(cmd.begin(), cmd.end());
  text.push_back(0);
  s.Frame(ZHeader::Flags(zm::ZCOMMAND, 0), text, zm::ZCRCW);
  ScriptLine line(s.Finish());
  Zmodem rx(line);
  rx.SetReceiveDirectory(dir.path());
  EXPECT_FALSE(rx.Receive(""));
  EXPECT_EQ(rx.status_code(), kStatusCommandRefused);
  EXPECT_TRUE(Answered(line.out, zm::ZCOMPL));
  EXPECT_TRUE(dir.List().empty());
}

// Receivers of other kinds, played by hand: one that names a buffer size
// (the sender must stop for a ZACK before more than that is unacknowledged),
// one that cannot receive while it writes (a ZACK for every subpacket), one
// without CRC-32 (every header and subpacket with CRC-16), one that resumes
// a file it holds the start of, and one that asks for the file again at its
// end (a repeat that must not keep the block's error shown).
TEST(Zmodem, SenderFollowsWhatTheReceiverOffers) {
  constexpr uint8_t kFull = zm::CANFDX | zm::CANOVIO | zm::CANFC32;
  struct Case {
    const char* what;
    uint8_t can;
    uint32_t buffer;
    uint32_t window;  // most bytes the sender may have unacknowledged; 0: any
    ZForm form;
    uint32_t resume = 0;          // the first ZRPOS
    bool again_at_eof = false;    // ZRPOS 0 for the first ZEOF
    bool skip_at_window = false;  // ZSKIP instead of the first window's ZACK
  };
  const Case cases[] = {
      {"2048-byte buffer", kFull, 2048, 2048, ZForm::kBin32},
      {"no overlapped I/O", zm::CANFDX | zm::CANFC32, 0, 1024, ZForm::kBin32},
      {"CRC-16 only", zm::CANFDX | zm::CANOVIO, 0, 0, ZForm::kBin16},
      {"resumes at 6000", kFull, 0, 0, ZForm::kBin32, 6000},
      {"asks again at the end", kFull, 0, 0, ZForm::kBin32, 0, true},
      {"skips the file at its first window", kFull, 2048, 2048, ZForm::kBin32, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir from;
    const Bytes data = RandomBytes(10000, 5);
    WriteFile(from / "w.bin", data);
    MemoryLinePair pair;
    Zmodem tx(pair.a());
    Quick(tx);

    Bytes got;
    uint32_t most_unacked = 0;
    bool forms_as_offered = true;
    std::thread peer([&] {
      Line& line = pair.b();
      ZReader reader(line);
      ZEncoder enc;
      auto send = [&](const ZHeader& h) {
        Bytes out;
        enc.Header(ZForm::kHex, h, out);
        line.Write(out.data(), out.size());
      };
      ZHeader init = ZHeader::Flags(zm::ZRINIT, c.can);
      init.b[0] = c.buffer & 0xFF;
      init.b[1] = static_cast<uint8_t>(c.buffer >> 8);
      send(init);
      const bool crc32 = c.form == ZForm::kBin32;
      uint32_t acked = 0;
      int asked_again = 0;
      uint8_t buf[zm::kMaxSubpacket];
      for (;;) {
        ZHeader h;
        ZForm form;
        if (reader.ReadHeader(h, form, 2000) != ZRead::kOk) return;
        // ZRQINIT and ZFIN are hex headers whatever the receiver offers.
        if (h.type != zm::ZRQINIT && h.type != zm::ZFIN && form != c.form) {
          forms_as_offered = false;
        }
        size_t n;
        uint8_t end;
        if (h.type == zm::ZFILE) {
          if (reader.ReadSubpacket(buf, sizeof buf, n, end, crc32, 2000) != ZRead::kOk) return;
          send(ZHeader::Pos(zm::ZRPOS, c.resume));
        } else if (h.type == zm::ZDATA) {
          do {
            if (reader.ReadSubpacket(buf, sizeof buf, n, end, crc32, 2000) != ZRead::kOk) return;
            got.insert(got.end(), buf, buf + n);
            most_unacked = std::max(most_unacked, static_cast<uint32_t>(got.size()) - acked);
            if (end == zm::ZCRCW && c.skip_at_window) {
              send(ZHeader::Pos(zm::ZSKIP, 0));
              break;
            }
            if (end == zm::ZCRCW) {
              acked = static_cast<uint32_t>(got.size());
              send(ZHeader::Pos(zm::ZACK, acked));
            }
          } while (end == zm::ZCRCG || end == zm::ZCRCQ);
        } else if (h.type == zm::ZEOF && asked_again < (c.again_at_eof ? 1 : 0)) {
          ++asked_again;
          got.clear();
          acked = 0;
          send(ZHeader::Pos(zm::ZRPOS, 0));
        } else if (h.type == zm::ZEOF) {
          send(init);
        } else if (h.type == zm::ZFIN) {
          send(ZHeader::Pos(zm::ZFIN, 0));
          return;
        }
      }
    });
    const bool sent = tx.Transmit(from / "w.bin");
    peer.join();
    ASSERT_TRUE(sent) << tx.StatusText();
    if (c.skip_at_window) {
      EXPECT_EQ(got, Bytes(data.begin(), data.begin() + 2048));
      continue;
    }
    EXPECT_EQ(got, Bytes(data.begin() + c.resume, data.end()));
    EXPECT_TRUE(forms_as_offered);
    if (c.window) {
      EXPECT_LE(most_unacked, c.window);
    } else {
      EXPECT_EQ(most_unacked, data.size() - c.resume);
    }
    // What the status window shows: the whole file done, whatever the
    // receiver already held, and no error left on the block.
    EXPECT_EQ(tx.bytes_done(), static_cast<int64_t>(data.size()));
    EXPECT_EQ(tx.bytes_remaining(), 0);
    EXPECT_EQ(tx.block_errors(), 0u);
    EXPECT_EQ(tx.total_errors(), c.again_at_eof ? 1u : 0u);
    EXPECT_EQ(tx.block_check(), c.form == ZForm::kBin32 ? BlockCheck::kCrc32 : BlockCheck::kCrc16);
  }
}

}  // namespace
}  // namespace serial
