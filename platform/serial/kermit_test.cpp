#include "platform/serial/kermit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "platform/serial/kermit_packet.h"
#include "platform/serial/testing/memory_line.h"
#include "platform/serial/testing/peer_harness.h"
#include "platform/serial/testing/temp_dir.h"

namespace serial {
namespace {

using namespace kermit;
using testing::LineNoise;
using testing::MemoryLinePair;
using testing::RandomBytes;
using testing::ReadFileOrDie;
using testing::TempDir;
using testing::WriteFile;

std::vector<uint8_t> V(std::string_view s) {
  return {s.begin(), s.end()};
}
std::string S(const std::vector<uint8_t>& v) {
  return {v.begin(), v.end()};
}

TEST(KermitChars, ToCharUnCharCtl) {
  EXPECT_EQ(ToChar(0), ' ');
  EXPECT_EQ(ToChar(94), '~');
  EXPECT_EQ(UnChar('#'), 3);
  EXPECT_EQ(Ctl('@'), 0);
  EXPECT_EQ(Ctl(0x01), 'A');
  EXPECT_EQ(Ctl(0x7F), '?');
  EXPECT_EQ(Ctl(0x8D), 0xCD);
}

// Packets worked out by hand from the manual's formulas: LEN counts SEQ
// through the check; a body over 94 takes the long form with its header check.
struct FrameCase {
  uint8_t seq;
  uint8_t type;
  std::string data;
  int check;
  std::string wire;
};

const FrameCase kFrames[] = {
    {0, 'Y', "", 1, "\x01# Y>"},
    {5, 'N', "", 2, "\x01$%N\"7"},
    {1, 'D', "Hello", 3, "\x01*!DHello.53"},
    {63, 'Z', "D", 1, "\x01$_ZDA"},
    {2, 'D', "#A~$a", 2, "\x01)\"D#A~$a'V"},
    {3, 'D', std::string(100, 'x'), 3, "\x01 #D!(3" + std::string(100, 'x') + "#0O"},
    {4, 'D',
     [] {
       std::string s;
       for (int i = 0; i < 40; ++i) s += "abc";
       return s;
     }(),
     1,
     [] {
       std::string s = "\x01 $D!:F";
       for (int i = 0; i < 40; ++i) s += "abc";
       return s + "9";
     }()},
};

TEST(KermitPacket, FramesAsTheManualComputesThem) {
  for (const FrameCase& c : kFrames) {
    std::vector<uint8_t> out;
    BuildPacket(c.seq, c.type, reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size(),
                c.check, out);
    EXPECT_EQ(S(out), c.wire) << c.type << int(c.seq);

    PacketReader reader;
    reader.SetCheck(c.check);
    int packets = 0;
    for (char ch : c.wire + "\r") {
      if (reader.Feed(static_cast<uint8_t>(ch)) != PacketReader::Result::kPacket) continue;
      ++packets;
      EXPECT_EQ(reader.packet().seq, c.seq);
      EXPECT_EQ(reader.packet().type, c.type);
      EXPECT_EQ(S(reader.packet().data), c.data);
    }
    EXPECT_EQ(packets, 1) << c.wire;
  }
}

TEST(KermitPacket, ReaderRefusesDamageAndResynchronises) {
  std::string good = "\x01*!DHello.53";
  std::string long_good = kFrames[5].wire;
  struct Case {
    std::string what;
    std::string wire;
    int check;
    int bad, packets;
  } cases[] = {
      {"a flipped data byte", "\x01*!DHellp.53", 3, 1, 0},
      {"a lost byte, then the next packet", "\x01*!DHell.53" + good, 3, 1, 1},
      {"noise between packets", "xyz\r\n" + good + "\r\x7f" + good, 3, 0, 2},
      {"a byte too many", "\x01*!DHe\rllo.53", 3, 1, 0},
      {"an extra-long length field", "\x01!!D", 3, 1, 0},
      {"a long packet's header check", long_good.substr(0, 6) + "4" + long_good.substr(7), 3, 1, 0},
      {"the wrong block check kind", good, 1, 1, 0},
      {"an S with check 1 while 3 is agreed", "\x01# S8", 3, 0, 1},
      {"a D with check 1 while 3 is agreed", "\x01# D)", 3, 1, 0},
      // a control character is never a sequence number or a length digit
      {"a control character as the sequence number", "\x01#\x1eY<", 1, 1, 0},
      {"a control character in a long length", "\x01 !D!\x1f(", 3, 1, 0},
  };
  for (const Case& c : cases) {
    PacketReader reader;
    reader.SetCheck(c.check);
    int bad = 0, packets = 0;
    for (char ch : c.wire) {
      auto r = reader.Feed(static_cast<uint8_t>(ch));
      bad += r == PacketReader::Result::kBad;
      packets += r == PacketReader::Result::kPacket;
    }
    EXPECT_EQ(bad, c.bad) << c.what;
    EXPECT_EQ(packets, c.packets) << c.what;
  }
}

const Quoting kPlain{'#', 0, 0};
const Quoting kRepeat{'#', 0, '~'};
const Quoting kEight{'#', '&', 0};
const Quoting kBoth{'#', '&', '~'};

TEST(KermitEncoding, PrefixesAndRepeats) {
  struct Case {
    Quoting q;
    std::string raw, encoded;
  } cases[] = {
      {kPlain, "ab", "ab"},
      {kPlain, "\x01", "#A"},
      {kPlain, std::string(1, '\0'), "#@"},
      {kPlain, "\x7f", "#?"},
      {kPlain, "#", "##"},
      {kPlain, "&~", "&~"},       // not prefixes unless agreed
      {kPlain, "\x81", "#\xc1"},  // a C1 control keeps its 8th bit
      {kPlain, "\xff", "#\xbf"},
      {kPlain, "\xa3", "#\xa3"},  // '#' with the 8th bit
      {kPlain, "\xe9", "\xe9"},
      {kEight, "\x81", "&#A"},
      {kEight, "\xe9", "&i"},
      {kEight, "&", "#&"},
      {kEight, "\xa6", "&#&"},
      {kRepeat, "~", "#~"},
      {kRepeat, "aaaa", "~$a"},
      {kRepeat, "aaa", "~#a"},
      {kRepeat, "aa", "aa"},
      {kRepeat, std::string(2, '\0'), "~\"#@"},
      {kRepeat, std::string(100, 'z'), "~~z~&z"},  // 94 + 6
      {kBoth, "\xff\xff\xff\xff\xff", "~%&#?"},
      {kBoth, "~~~", "~##~"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out;
    size_t took =
        Encode(reinterpret_cast<const uint8_t*>(c.raw.data()), c.raw.size(), c.q, out, 1000);
    EXPECT_EQ(took, c.raw.size());
    EXPECT_EQ(S(out), c.encoded) << c.raw;
    std::vector<uint8_t> back;
    ASSERT_TRUE(Decode(out.data(), out.size(), c.q, back));
    EXPECT_EQ(S(back), c.raw);
  }
}

TEST(KermitEncoding, EveryByteRoundTripsInPiecesThatFit) {
  std::vector<uint8_t> raw;
  for (int i = 0; i < 256; ++i) raw.push_back(static_cast<uint8_t>(i));
  for (int i = 0; i < 256; ++i) raw.insert(raw.end(), static_cast<size_t>(i % 7), uint8_t(i));
  std::vector<uint8_t> noise = RandomBytes(3000, 7);
  raw.insert(raw.end(), noise.begin(), noise.end());
  for (const Quoting& q : {kPlain, kRepeat, kEight, kBoth}) {
    for (size_t limit : {5, 13, 90, 1000}) {
      std::vector<uint8_t> back;
      size_t pos = 0;
      while (pos < raw.size()) {
        std::vector<uint8_t> piece;
        size_t took = Encode(raw.data() + pos, raw.size() - pos, q, piece, limit);
        ASSERT_GT(took, 0u);
        ASSERT_LE(piece.size(), limit);
        for (uint8_t b : piece) {
          uint8_t b7 = b & 0x7F;
          ASSERT_TRUE(b7 >= 32 && b7 != 127) << int(b);
          if (q.qbin) {
            ASSERT_LT(b, 0x80);
          }
        }
        ASSERT_TRUE(Decode(piece.data(), piece.size(), q, back));
        pos += took;
      }
      EXPECT_EQ(back, raw) << int(q.qbin) << int(q.rept) << " " << limit;
    }
  }
}

TEST(KermitEncoding, DecodeRefusesACutSequence) {
  for (std::string cut : {"a#", "~", "~$", "&", "~$&", "&#"}) {
    std::vector<uint8_t> out;
    EXPECT_FALSE(Decode(reinterpret_cast<const uint8_t*>(cut.data()), cut.size(), kBoth, out))
        << cut;
  }
}

TEST(KermitParams, SendInitFields) {
  Params p;
  p.maxl = 94;
  p.time = 10;
  p.qbin = 'Y';
  p.chkt = 3;
  p.rept = '~';
  p.capas = kCapaLong | kCapaWindows | kCapaAttributes;
  p.window = 15;
  p.maxlx = 1024;
  EXPECT_EQ(S(EncodeParams(p)), "~* @-#Y3~./*j");

  struct Case {
    std::string wire;
    int maxl, time, chkt, window, maxlx, capas;
    uint8_t qbin, rept, eol;
  } cases[] = {
      // as C-Kermit offers windows of 15 and 1023-character packets
      {"~* @-#Y3~./*i", 94, 10, 3, 15, 1023, 14, 'Y', '~', 13},
      // a second CAPAS byte (continuation bit) before WINDO
      {"~* @-#&2~/\"/*i", 94, 10, 2, 15, 1023, 15, '&', '~', 13},
      // only the first fields: the rest take their defaults
      {"P* @-#", 48, 10, 1, 1, 0, 0, 'N', ' ', 13},
      {"", 80, 5, 1, 1, 0, 0, 'N', ' ', 13},
      {"#", 80, 5, 1, 1, 0, 0, 'N', ' ', 13},  // MAXL 3 is too short to use
  };
  for (const auto& c : cases) {
    Params q = ParseParams(reinterpret_cast<const uint8_t*>(c.wire.data()), c.wire.size());
    EXPECT_EQ(q.maxl, c.maxl) << c.wire;
    EXPECT_EQ(q.time, c.time) << c.wire;
    EXPECT_EQ(q.chkt, c.chkt) << c.wire;
    EXPECT_EQ(q.window, c.window) << c.wire;
    EXPECT_EQ(q.maxlx, c.maxlx) << c.wire;
    EXPECT_EQ(q.capas, c.capas) << c.wire;
    EXPECT_EQ(q.qbin, c.qbin) << c.wire;
    EXPECT_EQ(q.rept, c.rept) << c.wire;
    EXPECT_EQ(q.eol, c.eol) << c.wire;
  }
}

TEST(KermitParams, Negotiation) {
  Params full;
  full.maxl = 94;
  full.qbin = 'Y';
  full.chkt = 3;
  full.rept = '~';
  full.capas = kCapaLong | kCapaWindows | kCapaAttributes;
  full.window = 15;
  full.maxlx = 1024;
  Params plain;  // no capabilities, check 1, no prefixes
  plain.maxl = 90;
  Params small = full;
  small.window = 4;
  small.maxlx = 0;  // long packets without a length: 500
  small.qbin = '&';
  small.chkt = 2;
  struct Case {
    std::string what;
    Params mine, theirs;
    size_t long_max;
    int check, window;
    size_t send_max;
    uint8_t qbin, rept;
    bool attributes;
  } cases[] = {
      {"both full", full, full, 1024, 3, 15, 1024, 0, '~', true},
      {"a peer without windows or long packets", full, plain, 1024, 1, 1, 90, 0, 0, false},
      {"our long packets capped", full, full, 200, 3, 15, 200, 0, '~', true},
      {"a peer asking for 8th-bit prefixes", full, small, 1024, 1, 4, 500, '&', '~', true},
  };
  for (const auto& c : cases) {
    Agreed a = Negotiate(c.mine, c.theirs, c.long_max);
    EXPECT_EQ(a.check, c.check) << c.what;
    EXPECT_EQ(a.window, c.window) << c.what;
    EXPECT_EQ(a.send_max, c.send_max) << c.what;
    EXPECT_EQ(a.send.qbin, c.qbin) << c.what;
    EXPECT_EQ(a.recv.qbin, c.qbin) << c.what;
    EXPECT_EQ(a.send.rept, c.rept) << c.what;
    EXPECT_EQ(a.attributes, c.attributes) << c.what;
  }
  // A receiver takes the sender's check and 8th-bit prefix, and its repeat prefix.
  Params answer = AnswerParams(full, small);
  EXPECT_EQ(answer.chkt, 2);
  EXPECT_EQ(answer.qbin, 'Y');
  EXPECT_EQ(answer.rept, '~');
  EXPECT_EQ(AnswerParams(full, plain).qbin, 'N');
  EXPECT_EQ(AnswerParams(full, plain).rept, ' ');
}

TEST(KermitAttributes, SizeAndDate) {
  struct tm tm = {};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 26;
  tm.tm_hour = 10;
  tm.tm_min = 11;
  tm.tm_sec = 12;
  tm.tm_isdst = -1;
  int64_t when = mktime(&tm);

  std::string date = "#1" + std::string("20261226 10:11:12");
  date[1] = static_cast<char>(ToChar(17));
  struct Case {
    std::string wire;
    int64_t size, mtime;
  } cases[] = {
      {"1%12345", 12345, -1},
      {"!#100", 102400, -1},   // kilobytes only
      {"!#1001\"77", 77, -1},  // bytes win over kilobytes
      {date, -1, when},
      {"#&261226", -1, when - 10 * 3600 - 11 * 60 - 12},
      {"\"\"B81%12345" + date, 12345, when},
      {"1%12x45", -1, -1},
      {"1~1", -1, -1},  // a length beyond the data
  };
  for (const auto& c : cases) {
    Attributes a = ParseAttributes(V(c.wire));
    EXPECT_EQ(a.size, c.size) << c.wire;
    EXPECT_EQ(a.mtime, c.mtime) << c.wire;
  }
  Attributes a = ParseAttributes(EncodeAttributes({1048576, when}));
  EXPECT_EQ(a.size, 1048576);
  EXPECT_EQ(a.mtime, when);
}

// ---- Whole transfers over an in-memory line.

struct Sides {
  int window = 15;
  uint32_t long_max = 1024;
  int check = 3;
  LineNoise to_receiver, to_sender;
};

struct Outcome {
  int sent = -1, received = -1;
  uint32_t sender_errors = 0, receiver_errors = 0;
};

void Configure(Kermit& k, const Sides& s) {
  k.SetWindowSize(s.window);
  k.SetLongPackets(s.long_max);
  k.SetBlockCheckType(s.check);
  k.SetHandshakeWait(18);  // about a second
  k.SetBlockWait(9);
  k.SetRetryLimit(20);
}

// For a scripted peer that answers every packet: no wait of ours runs out,
// so a peer starved on a busy machine sees exactly what the script expects.
void ConfigureForScript(Kermit& k) {
  Configure(k, {});
  k.SetHandshakeWait(18 * 300);
  k.SetBlockWait(18 * 300);
}

Outcome RunBoth(MemoryLinePair& lines, Kermit& sender, Kermit& receiver, const std::string& mask,
                const std::string& dst) {
  Outcome o;
  receiver.SetReceiveDirectory(dst);
  std::thread rx([&] { o.received = receiver.Receive("") ? 0 : receiver.status_code(); });
  o.sent = sender.Transmit(mask) ? 0 : sender.status_code();
  rx.join();
  o.sender_errors = sender.total_errors();
  o.receiver_errors = receiver.total_errors();
  (void)lines;
  return o;
}

TEST(KermitTransfer, BatchArrivesIdenticalAcrossSettingsAndNoise) {
  LineNoise noisy{0.0005, 0.0005, 3, 200};
  LineNoise noisy_back{0.002, 0.002, 4, 100};
  struct Case {
    std::string what;
    Sides tx, rx;
    bool expect_errors;
  } cases[] = {
      {"stop-and-wait, short packets, check 1", {1, 0, 1, {}, {}}, {1, 0, 1, {}, {}}, false},
      {"windows 15, 1024, CRC", {15, 1024, 3, {}, {}}, {15, 1024, 3, {}, {}}, false},
      {"the receiver offers less", {15, 1024, 2, {}, {}}, {4, 300, 1, {}, {}}, false},
      {"windows through noise", {15, 1024, 3, noisy, noisy_back}, {15, 1024, 3, {}, {}}, true},
      // Through noise only the CRC is sure: two flips of one bit position in
      // a packet leave the sums of checks 1 and 2 as they were.
      {"stop-and-wait through noise", {1, 0, 3, noisy, noisy_back}, {1, 0, 3, {}, {}}, true},
  };
  for (const auto& c : cases) {
    TempDir src, dst;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"empty.bin", {}},
        {"one.bin", {0x01}},
        {"packet.bin", RandomBytes(1009, 1)},
        {"random.bin", RandomBytes(150000, 2)},
        {"runs.bin", std::vector<uint8_t>(5000, 0x00)},
    };
    for (const auto& [name, data] : files) WriteFile(src / name, data);
    MemoryLinePair lines;
    lines.SetNoiseAToB(c.tx.to_receiver);
    lines.SetNoiseBToA(c.tx.to_sender);
    Kermit sender(lines.a()), receiver(lines.b());
    Configure(sender, c.tx);
    Configure(receiver, c.rx);
    Outcome o = RunBoth(lines, sender, receiver, src / "*.bin", dst.path());
    EXPECT_EQ(o.sent, 0) << c.what << ": " << StatusCodeText(o.sent);
    EXPECT_EQ(o.received, 0) << c.what << ": " << StatusCodeText(o.received);
    std::vector<std::string> names;
    for (const auto& [name, data] : files) {
      names.push_back(name);
      EXPECT_TRUE(ReadFileOrDie(dst / name) == data) << c.what << ": " << name;
    }
    EXPECT_EQ(dst.List(), names) << c.what;
    if (c.expect_errors) {
      EXPECT_GT(o.sender_errors + o.receiver_errors, 0u) << c.what;
    }
  }
}

TEST(KermitTransfer, ReportsFieldsAndKeepsTheDate) {
  TempDir src, dst;
  std::vector<uint8_t> data = RandomBytes(20000, 5);
  WriteFile(src / "data.bin", data);
  struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (src / "data.bin").c_str(), times, 0), 0);
  MemoryLinePair lines;
  Kermit sender(lines.a()), receiver(lines.b());
  Configure(sender, {});
  Configure(receiver, {});
  int64_t size_seen_early = -1;
  std::string name_seen;
  receiver.SetStatusProc([&](Transfer& t, bool, bool) {
    if (t.bytes_done() == 0 && t.file_size() > 0) size_seen_early = t.file_size();
    if (!t.file_name().empty()) name_seen = t.file_name();
  });
  Outcome o = RunBoth(lines, sender, receiver, src / "data.bin", dst.path());
  ASSERT_EQ(o.sent, 0);
  ASSERT_EQ(o.received, 0);
  for (Kermit* k : {&sender, &receiver}) {
    EXPECT_EQ(k->ProtocolName(), "Kermit");
    EXPECT_EQ(k->block_check(), BlockCheck::kCrcKermit);
    EXPECT_EQ(k->block_size(), 1024u);
    EXPECT_EQ(k->bytes_done(), 20000);
    EXPECT_EQ(k->file_size(), 20000);
    EXPECT_GE(k->blocks_done(), 20u);
  }
  EXPECT_EQ(size_seen_early, 20000);
  EXPECT_EQ(name_seen, "data.bin");
  struct stat st;
  ASSERT_EQ(stat((dst / "data.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1700000000);
  EXPECT_EQ(ReadFileOrDie(dst / "data.bin"), data);
}

TEST(KermitTransfer, PeerNamesDecideOnlyABaseNameAndPracticeFilesAreSkipped) {
  TempDir src, dst;
  ASSERT_EQ(mkdir((src / "sub").c_str(), 0700), 0);
  WriteFile(src / "sub/patients.dat", {9, 9, 9});
  WriteFile(src / "sub/notes.txt", {1, 2, 3});
  WriteFile(dst / "PATIENTS.DAT", {7});
  WriteFile(dst / "patients.dat", {8});
  MemoryLinePair lines;
  Kermit sender(lines.a()), receiver(lines.b());
  Configure(sender, {});
  Configure(receiver, {});
  sender.OptionsOn(kOptionIncludeDirectory);  // the F packets carry the whole path
  Outcome o = RunBoth(lines, sender, receiver, src / "sub/*", dst.path());
  EXPECT_EQ(o.received, kStatusNameRefused);
  EXPECT_EQ(o.sent, kStatusRemoteCancel);
  EXPECT_EQ(dst.List(), (std::vector<std::string>{"PATIENTS.DAT", "notes.txt", "patients.dat"}));
  EXPECT_EQ(ReadFileOrDie(dst / "notes.txt"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(ReadFileOrDie(dst / "PATIENTS.DAT"), (std::vector<uint8_t>{7}));
  EXPECT_EQ(ReadFileOrDie(dst / "patients.dat"), (std::vector<uint8_t>{8}));
}

TEST(KermitTransfer, AbortOnEitherSideLeavesTheTargetAsItWas) {
  for (bool receiver_aborts : {true, false}) {
    TempDir src, dst;
    WriteFile(src / "big.bin", RandomBytes(3000000, 6));
    std::vector<uint8_t> old = {'o', 'l', 'd'};
    WriteFile(dst / "big.bin", old);
    MemoryLinePair lines;
    Kermit sender(lines.a()), receiver(lines.b());
    Configure(sender, {});
    Configure(receiver, {});
    Kermit& quitter = receiver_aborts ? receiver : sender;
    quitter.SetStatusProc([&](Transfer& t, bool, bool) {
      if (t.bytes_done() > 200000) t.Abort();
    });
    Outcome o = RunBoth(lines, sender, receiver, src / "big.bin", dst.path());
    EXPECT_EQ(receiver_aborts ? o.received : o.sent, kStatusUserAbort);
    // The other side hears of it through the E packet.
    EXPECT_EQ(receiver_aborts ? o.sent : o.received, kStatusRemoteCancel);
    EXPECT_EQ(dst.List(), std::vector<std::string>{"big.bin"});
    EXPECT_EQ(ReadFileOrDie(dst / "big.bin"), old);
  }
}

// A scripted far side speaking raw packets.
class Peer {
 public:
  explicit Peer(Line& line) : line_(line) {}
  void SetCheck(int check) {
    check_ = check;
    reader_.SetCheck(check);
  }
  bool Read(Packet& p, int timeout_ms = testing::kPeerBoundMs) {
    uint8_t b;
    for (int waited = 0; waited < timeout_ms;) {
      if (!line_.ReadByte(b, 10)) {
        waited += 10;
      } else if (reader_.Feed(b) == PacketReader::Result::kPacket) {
        p = reader_.packet();
        return true;
      }
    }
    return false;
  }
  // `damage` flips a bit in the packet's last data byte.
  void Send(uint8_t seq, uint8_t type, std::string_view data, bool damage = false) {
    std::vector<uint8_t> out;
    BuildPacket(seq, type, reinterpret_cast<const uint8_t*>(data.data()), data.size(), check_, out);
    if (damage) out[out.size() - 1 - CheckLength(check_)] ^= 1;
    out.push_back('\r');
    line_.Write(out.data(), out.size());
  }

 private:
  Line& line_;
  PacketReader reader_;
  int check_ = 1;
};

TEST(KermitTransfer, CommandPacketsGetAnErrorRunNothingAndEndTheReceive) {
  for (auto [type, data] : {std::pair{'C', "touch pwned"}, {'G', "D"}, {'R', "/etc/passwd"}}) {
    SCOPED_TRACE(type);
    TempDir dst;
    MemoryLinePair lines;
    Kermit receiver(lines.a());
    ConfigureForScript(receiver);
    receiver.SetReceiveDirectory(dst.path());
    int rc = -1;
    std::thread rx([&] { rc = receiver.Receive("") ? 0 : receiver.status_code(); });
    Peer peer(lines.b());
    // A client's server initialisation is refused, and it may go on to its
    // command; the command ends the receive.
    for (auto [t, d] : {std::pair{'I', "~* @-#Y1"}, {type, data}}) {
      peer.Send(0, static_cast<uint8_t>(t), d);
      Packet p;
      do {
        ASSERT_TRUE(peer.Read(p));
      } while (p.type == 'N');
      EXPECT_EQ(p.type, 'E');
    }
    // Nothing more is sent: the receive ends on the command itself.
    rx.join();
    EXPECT_EQ(rc, kStatusCommandRefused);
    EXPECT_EQ(receiver.StatusText(), "Remote command refused");
    EXPECT_TRUE(dst.List().empty());
  }
}

// The sender's half of a handshake and the first packets of a file, as a
// scripted receiver sees them.
struct ScriptedReceive {
  Peer& peer;
  // Answers S (window `window`, checks 1).
  void Handshake(int window) {
    Packet p;
    ASSERT_TRUE(peer.Read(p));
    ASSERT_EQ(p.type, 'S');
    Params mine;
    mine.maxl = 94;
    mine.qbin = 'N';
    mine.rept = ' ';
    mine.capas = window > 1 ? kCapaWindows : 0;
    mine.window = window;
    peer.Send(p.seq, 'Y', S(EncodeParams(mine)));
  }
  void Expect(uint8_t type, uint8_t seq, const std::string& reply = "") {
    Packet p;
    ASSERT_TRUE(peer.Read(p)) << type;
    ASSERT_EQ(p.type, type);
    ASSERT_EQ(p.seq, seq);
    peer.Send(p.seq, 'Y', reply);
  }
};

TEST(KermitTransfer, SenderHonoursCancelFieldsInDataAcks) {
  struct Case {
    std::string reply;
    uint8_t after;  // what follows the discard Z
  } cases[] = {{"X", 'F'}, {"Z", 'B'}};
  for (const auto& c : cases) {
    TempDir src;
    WriteFile(src / "a.bin", RandomBytes(5000, 1));
    WriteFile(src / "b.bin", RandomBytes(10, 2));
    MemoryLinePair lines;
    Kermit sender(lines.a());
    ConfigureForScript(sender);
    int rc = -1;
    std::thread tx([&] { rc = sender.Transmit(src / "*.bin") ? 0 : sender.status_code(); });
    Peer peer(lines.b());
    ScriptedReceive script{peer};
    script.Handshake(1);
    script.Expect('F', 1);
    script.Expect('D', 2, c.reply);
    Packet p;
    ASSERT_TRUE(peer.Read(p));
    EXPECT_EQ(p.type, 'Z');
    EXPECT_EQ(S(p.data), "D");
    peer.Send(p.seq, 'Y', "");
    ASSERT_TRUE(peer.Read(p));
    EXPECT_EQ(p.type, c.after);
    peer.Send(p.seq, 'Y', "");
    if (c.after == 'F') {  // the second file goes through whole
      script.Expect('D', 5);
      script.Expect('Z', 6);
      script.Expect('B', 7);
    }
    tx.join();
    EXPECT_EQ(rc, kStatusRemoteCancel) << c.reply;
  }
}

TEST(KermitTransfer, SenderResendsOnlyWhatTheReceiverAsksFor) {
  TempDir src;
  WriteFile(src / "a.bin", RandomBytes(80 * 10, 3));
  MemoryLinePair lines;
  Kermit sender(lines.a());
  ConfigureForScript(sender);
  int rc = -1;
  std::thread tx([&] { rc = sender.Transmit(src / "a.bin") ? 0 : sender.status_code(); });
  Peer peer(lines.b());
  ScriptedReceive script{peer};
  script.Handshake(8);
  script.Expect('F', 1);
  // Take D packets 2..9 as the window allows; ACK all but 4, NAK 4 once.
  std::vector<int> seqs;
  Packet p;
  std::vector<uint8_t> first_four;
  while (seqs.size() < 100 && peer.Read(p)) {
    seqs.push_back(p.seq);
    if (p.type == 'Z') break;
    if (p.seq == 4 && first_four.empty()) {
      first_four = p.data;
      peer.Send(4, 'N', "");
      continue;
    }
    if (p.seq == 4) {
      EXPECT_EQ(p.data, first_four);
    }
    peer.Send(p.seq, 'Y', "");
  }
  ASSERT_EQ(p.type, 'Z');
  peer.Send(p.seq, 'Y', "");
  script.Expect('B', static_cast<uint8_t>((p.seq + 1) & 63));
  tx.join();
  EXPECT_EQ(rc, 0);
  // Exactly packet 4 went twice, right after it was refused.
  int fours = 0;
  for (int s : seqs) fours += s == 4;
  EXPECT_EQ(fours, 2);
}

TEST(KermitTransfer, SenderAnswersANakPastItsWindowWithTheEarliestAgain) {
  TempDir src;
  WriteFile(src / "a.bin", RandomBytes(10, 3));
  MemoryLinePair lines;
  Kermit sender(lines.a());
  // Its block wait is far beyond the peer's reads: only the NAK can bring F again.
  ConfigureForScript(sender);
  int rc = -1;
  std::thread tx([&] { rc = sender.Transmit(src / "a.bin") ? 0 : sender.status_code(); });
  Peer peer(lines.b());
  ScriptedReceive script{peer};
  script.Handshake(8);
  // The receiver holds F 1 but its ACK went missing: it asks for 2.
  Packet p;
  ASSERT_TRUE(peer.Read(p));
  ASSERT_EQ(p.type, 'F');
  peer.Send(2, 'N', "");
  script.Expect('F', 1);
  script.Expect('D', 2);
  script.Expect('Z', 3);
  script.Expect('B', 4);
  tx.join();
  EXPECT_EQ(rc, 0);
}

// A receiver that opened the line after the first S went out (and so never
// saw it) gets S again soon, long before the sender's handshake wait ends;
// a second answer to S does not make the sender repeat what follows.
TEST(KermitTransfer, SenderRepeatsSUntilAnswered) {
  TempDir src;
  WriteFile(src / "a.bin", RandomBytes(10, 4));
  MemoryLinePair lines;
  Kermit sender(lines.a());
  ConfigureForScript(sender);
  sender.SetHandshakeWait(18 * 3600);  // an hour: only the repeat can bring S again in time
  int rc = -1;
  std::thread tx([&] { rc = sender.Transmit(src / "a.bin") ? 0 : sender.status_code(); });
  Peer peer(lines.b());
  Packet p;
  ASSERT_TRUE(peer.Read(p));
  ASSERT_EQ(p.type, 'S');  // lost: nobody answers it
  ScriptedReceive script{peer};
  script.Handshake(1);
  // A receiver that took both S packets answers both; the second answer
  // changes nothing (F goes once), nor does one more S sent meanwhile.
  peer.Send(0, 'Y', "");
  do {
    ASSERT_TRUE(peer.Read(p));
  } while (p.type == 'S');
  ASSERT_EQ(p.type, 'F');
  ASSERT_EQ(p.seq, 1);
  peer.Send(1, 'Y', "");
  script.Expect('D', 2);
  script.Expect('Z', 3);
  script.Expect('B', 4);
  tx.join();
  EXPECT_EQ(rc, 0);
}

TEST(KermitTransfer, ReceiverKeepsPacketsAheadOfALostOneAndAsksForIt) {
  TempDir dst;
  // A slow line: the receiver asks early for a packet only once nothing has
  // come for two packets' time at its speed, which a starved peer never nears.
  MemoryLinePair lines(300);
  Kermit receiver(lines.a());
  ConfigureForScript(receiver);
  receiver.SetReceiveDirectory(dst.path());
  int rc = -1;
  std::thread rx([&] { rc = receiver.Receive("") ? 0 : receiver.status_code(); });
  Peer peer(lines.b());
  Params mine;
  mine.maxl = 94;
  mine.chkt = 1;
  mine.capas = kCapaWindows;
  mine.window = 4;
  peer.Send(0, 'S', S(EncodeParams(mine)));
  Packet p;
  ASSERT_TRUE(peer.Read(p));
  ASSERT_EQ(p.type, 'Y');
  EXPECT_EQ(ParseParams(p.data.data(), p.data.size()).window, 15);
  peer.Send(1, 'F', "w.txt");
  ASSERT_TRUE(peer.Read(p));
  ASSERT_EQ(p.type, 'Y');
  // D 2 is lost; 3 and 4 arrive.
  peer.Send(3, 'D', "bbb.");
  peer.Send(4, 'D', "ccc.");
  std::vector<std::pair<uint8_t, uint8_t>> answers;
  for (int i = 0; i < 3 && peer.Read(p); ++i) answers.push_back({p.type, p.seq});
  EXPECT_EQ(answers, (std::vector<std::pair<uint8_t, uint8_t>>{{'Y', 3}, {'N', 2}, {'Y', 4}}));
  peer.Send(2, 'D', "aaa.");
  ASSERT_TRUE(peer.Read(p));
  EXPECT_EQ(p.type, 'Y');
  EXPECT_EQ(p.seq, 2);
  peer.Send(4, 'D', "ccc.");  // a repeat of one already written: ACKed, not written again
  ASSERT_TRUE(peer.Read(p));
  EXPECT_EQ(p.type, 'Y');
  EXPECT_EQ(p.seq, 4);
  // A long packet damaged in its data but whole in its header is asked for
  // by number at once, with the one skipped before it.
  std::string long_data(100, 'd');
  peer.Send(6, 'D', long_data);
  peer.Send(7, 'D', long_data, true);
  answers.clear();
  for (int i = 0; i < 3 && peer.Read(p); ++i) answers.push_back({p.type, p.seq});
  EXPECT_EQ(answers, (std::vector<std::pair<uint8_t, uint8_t>>{{'Y', 6}, {'N', 5}, {'N', 7}}));
  peer.Send(5, 'D', "eee.");
  peer.Send(7, 'D', long_data);
  for (uint8_t seq : {5, 7}) {
    ASSERT_TRUE(peer.Read(p));
    EXPECT_EQ(p.type, 'Y');
    EXPECT_EQ(p.seq, seq);
  }
  peer.Send(8, 'Z', "");
  ASSERT_TRUE(peer.Read(p));
  EXPECT_EQ(p.type, 'Y');
  peer.Send(9, 'B', "");
  ASSERT_TRUE(peer.Read(p));
  EXPECT_EQ(p.type, 'Y');
  rx.join();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(S(ReadFileOrDie(dst / "w.txt")), "aaa.bbb.ccc.eee." + long_data + long_data);
}

}  // namespace
}  // namespace serial
