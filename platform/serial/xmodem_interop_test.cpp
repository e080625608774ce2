// Xmodem, Xmodem-1K, Ymodem and Ymodem-G against lrzsz (sx/rx, sb/rb) over
// socat pty pairs, and through the line simulator's noise.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>

#include "platform/serial/testing/peer_harness.h"
#include "platform/serial/testing/temp_dir.h"
#include "platform/serial/testing/transfer_rig.h"
#include "platform/serial/xmodem.h"
#include "platform/serial/ymodem.h"
#include "tools/linesim/linesim_run.h"

namespace serial {
namespace {

using testing::HavePrograms;
using testing::kPeerBoundMs;
using testing::OurPort;
using testing::PeerProcess;
using testing::RandomBytes;
using testing::ReadFileOrDie;
using testing::TransferRig;
using testing::WriteFile;

const size_t kSizes[] = {0, 1, 127, 128, 129, 1023, 1024, 1025, 1 << 20};

// The protocol's own waits, for every transfer here that should not time
// out: on a busy machine a peer may be starved for seconds, and a repeat of
// ours sent meanwhile can cross its late answer and put the two sides out of
// step. Shorter waits are set only where a timeout is what is tested, and
// only once the event that makes it certain has happened.
void Settle(Transfer& t, uint32_t ticks = 182) {
  t.SetHandshakeWait(ticks);
  t.SetBlockWait(ticks);
}

void ExpectSameUpToPadding(const std::vector<uint8_t>& sent, const std::vector<uint8_t>& got) {
  ASSERT_GE(got.size(), sent.size());
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), got.begin()));
  EXPECT_LT(got.size() - sent.size(), 1024u);
  for (size_t i = sent.size(); i < got.size(); ++i) ASSERT_EQ(got[i], 0x1A) << i;
}

#define NEED(...) \
  if (!HavePrograms({__VA_ARGS__})) GTEST_SKIP() << "peer programs missing"

TEST(XmodemInterop, OurSenderToRx) {
  NEED("socat", "rx");
  struct Mode {
    bool one_k;
    const char* rx_flag;  // -c: rx asks for CRC; none: the checksum
  } modes[] = {{false, "-c"}, {false, nullptr}, {true, "-c"}};
  for (const auto& m : modes) {
    for (size_t size : kSizes) {
      SCOPED_TRACE(::testing::Message()
                   << "1k " << m.one_k << " crc " << !!m.rx_flag << " size " << size);
      TransferRig rig;
      ASSERT_TRUE(rig.pty->ok());
      auto data = RandomBytes(size, static_cast<uint32_t>(size + 1));
      WriteFile(rig.send + "/data.bin", data);
      OurPort port(rig.pty->a());
      ASSERT_TRUE(port.ok());
      std::vector<std::string> argv = {"rx"};
      if (m.rx_flag) argv.push_back(m.rx_flag);
      argv.push_back("got.bin");
      PeerProcess rx(argv, rig.pty->b(), rig.recv);
      Xmodem x(port.line(), m.one_k);
      Settle(x);
      EXPECT_TRUE(x.Transmit(rig.send + "/data.bin"))
          << x.StatusText() << " after block " << x.blocks_done() << "\n"
          << rx.Log();
      EXPECT_EQ(rx.Wait(kPeerBoundMs), 0) << rx.Log();
      EXPECT_EQ(x.ProtocolName(), m.one_k ? "Xmodem1K" : m.rx_flag ? "XmodemCRC" : "Xmodem");
      ExpectSameUpToPadding(data, ReadFileOrDie(rig.recv + "/got.bin"));
    }
  }
}

TEST(XmodemInterop, SxToOurReceiver) {
  NEED("socat", "sx");
  for (bool one_k : {false, true}) {
    for (size_t size : kSizes) {
      SCOPED_TRACE(::testing::Message() << "1k " << one_k << " size " << size);
      TransferRig rig;
      auto data = RandomBytes(size, static_cast<uint32_t>(size + 2));
      WriteFile(rig.send + "/data.bin", data);
      OurPort port(rig.pty->a());
      std::vector<std::string> argv = {"sx"};
      if (one_k) argv.push_back("-k");
      argv.push_back("data.bin");
      PeerProcess sx(argv, rig.pty->b(), rig.send);
      Xmodem x(port.line(), one_k);
      Settle(x);
      if (size == 0) {
        Settle(x, 18);  // sx has nothing to send and has gone: only time ends this
        x.SetRetryLimit(3);
      }
      bool ok = x.Receive(rig.recv + "/got.bin");
      int rc = sx.Wait(kPeerBoundMs);
      if (size == 0) {
        // sx sends nothing for an empty file; nothing may appear here.
        if (!ok) {
          EXPECT_EQ(rig.RecvList(), std::vector<std::string>{});
          continue;
        }
      }
      ASSERT_TRUE(ok) << x.StatusText() << "\n" << sx.Log();
      EXPECT_EQ(rc, 0) << sx.Log();
      ExpectSameUpToPadding(data, ReadFileOrDie(rig.recv + "/got.bin"));
      EXPECT_EQ(rig.RecvList(), std::vector<std::string>{"got.bin"});
    }
  }
}

// Batches of three, each size once, both directions.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Batch(size_t a, size_t b, size_t c) {
  return {{"first.bin", RandomBytes(a, 11)},
          {"second.txt", RandomBytes(b, 12)},
          {"third.dat", RandomBytes(c, 13)}};
}

const std::vector<std::array<size_t, 3>> kBatches = {
    {0, 1, 1023}, {1024, 1025, 127}, {128, 129, 1 << 20}};

TEST(YmodemInterop, OurSenderToRb) {
  NEED("socat", "rb");
  for (bool streaming : {false, true}) {  // a streaming sender follows rb's 'C'
    for (const auto& sizes : kBatches) {
      SCOPED_TRACE(::testing::Message() << "G " << streaming << " " << sizes[0]);
      TransferRig rig;
      auto files = Batch(sizes[0], sizes[1], sizes[2]);
      std::vector<std::string> paths;
      for (const auto& [name, data] : files) {
        WriteFile(rig.send + "/" + name, data);
        paths.push_back(rig.send + "/" + name);
      }
      OurPort port(rig.pty->a());
      PeerProcess rb({"rb"}, rig.pty->b(), rig.recv);
      Ymodem y(port.line(), true, streaming);
      // rb answers an EOT only after a second of its own.
      Settle(y);
      EXPECT_TRUE(y.Transmit(paths)) << y.StatusText();
      EXPECT_EQ(rb.Wait(kPeerBoundMs), 0) << rb.Log();
      for (const auto& [name, data] : files)
        EXPECT_EQ(ReadFileOrDie(rig.recv + "/" + name), data) << name;
    }
  }
}

TEST(YmodemInterop, SbToOurReceiver) {
  NEED("socat", "sb");
  for (bool streaming : {false, true}) {
    for (const auto& sizes : kBatches) {
      SCOPED_TRACE(::testing::Message() << "G " << streaming << " " << sizes[2]);
      TransferRig rig;
      auto files = Batch(sizes[0], sizes[1], sizes[2]);
      std::vector<std::string> argv = {"sb"};
      for (const auto& [name, data] : files) {
        WriteFile(rig.send + "/" + name, data);
        argv.push_back(name);
      }
      WriteFile(rig.recv + "/second.txt", {'o', 'l', 'd'});  // replaced
      OurPort port(rig.pty->a());
      PeerProcess sb(argv, rig.pty->b(), rig.send);
      Ymodem y(port.line(), true, streaming);
      Settle(y);
      y.SetReceiveDirectory(rig.recv);
      EXPECT_TRUE(y.Receive("")) << y.StatusText() << "\n" << sb.Log();
      EXPECT_EQ(sb.Wait(kPeerBoundMs), 0) << sb.Log();
      for (const auto& [name, data] : files)
        EXPECT_EQ(ReadFileOrDie(rig.recv + "/" + name), data) << name;
      EXPECT_EQ(rig.RecvList(), (std::vector<std::string>{"first.bin", "second.txt", "third.dat"}));
    }
  }
}

// Names a sender may give: a path up or out, a DOS path, the practice's
// data file in the middle of a batch.
TEST(YmodemInterop, SenderNamesAreKeptInsideOrRefused) {
  NEED("socat", "sb");
  TransferRig rig;
  mkdir((rig.send + "/etc").c_str(), 0700);
  WriteFile(rig.send + "/etc/x", {'e'});
  WriteFile(rig.send + "/..\\y", {'d'});
  WriteFile(rig.send + "/PATIENTS.DAT", {'p'});
  WriteFile(rig.send + "/after.txt", {'a'});
  WriteFile(rig.recv + "/PATIENTS.DAT", {'k', 'e', 'e', 'p'});
  OurPort port(rig.pty->a());
  // -f sends each name as given: an absolute path, and one with "..\".
  PeerProcess sb({"sb", "-f", rig.send + "/etc/x", "..\\y", "PATIENTS.DAT", "after.txt"},
                 rig.pty->b(), rig.send);
  Ymodem y(port.line());
  Settle(y);
  y.SetReceiveDirectory(rig.recv);
  EXPECT_FALSE(y.Receive(""));
  EXPECT_EQ(y.StatusText(), "Received file name refused");
  EXPECT_EQ(sb.Wait(kPeerBoundMs), 0) << sb.Log();
  EXPECT_EQ(ReadFileOrDie(rig.recv + "/x"), (std::vector<uint8_t>{'e'}));
  EXPECT_EQ(ReadFileOrDie(rig.recv + "/y"), (std::vector<uint8_t>{'d'}));
  EXPECT_EQ(ReadFileOrDie(rig.recv + "/after.txt"), (std::vector<uint8_t>{'a'}));
  EXPECT_EQ(ReadFileOrDie(rig.recv + "/PATIENTS.DAT"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  EXPECT_EQ(rig.RecvList(), (std::vector<std::string>{"PATIENTS.DAT", "after.txt", "x", "y"}));
  EXPECT_FALSE(std::filesystem::exists(rig.dir / "y"));
}

// The peer killed mid-file, and our own abort: the old file stays, and no
// temporary file is left.
TEST(YmodemInterop, AnAbortedDownloadKeepsTheOldFile) {
  NEED("socat", "sb", "sx");
  for (bool kill_peer : {true, false}) {
    for (bool ymodem : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "kill " << kill_peer << " ymodem " << ymodem);
      TransferRig rig;
      WriteFile(rig.send + "/big.bin", RandomBytes(4 << 20, 5));
      const std::vector<uint8_t> old = {'o', 'l', 'd'};
      WriteFile(rig.recv + "/big.bin", old);
      OurPort port(rig.pty->a());
      PeerProcess peer(ymodem ? std::vector<std::string>{"sb", "big.bin"}
                              : std::vector<std::string>{"sx", "-k", "big.bin"},
                       rig.pty->b(), rig.send);
      std::unique_ptr<Xmodem> t = ymodem ? std::make_unique<Ymodem>(port.line())
                                         : std::make_unique<Xmodem>(port.line(), true);
      Settle(*t);
      t->SetRetryLimit(3);
      t->SetReceiveDirectory(rig.recv);
      bool stopped = false;
      t->SetStatusProc([&](Transfer& x, bool, bool) {
        if (stopped || x.bytes_done() < 100000) return;
        stopped = true;
        if (kill_peer) {
          peer.Kill();
          Settle(x, 9);  // nothing can come now: the silence is the test
        } else {
          x.Abort();
        }
      });
      EXPECT_FALSE(t->Receive(rig.recv + "/big.bin"));
      EXPECT_EQ(t->status_code(), kill_peer ? kStatusTimeout : kStatusUserAbort) << t->StatusText();
      if (!kill_peer) {
        EXPECT_NE(peer.Wait(kPeerBoundMs), 0);
      }
      EXPECT_EQ(ReadFileOrDie(rig.recv + "/big.bin"), old);
      EXPECT_EQ(rig.RecvList(), std::vector<std::string>{"big.bin"});
    }
  }
}

// Through the line simulator's bit errors and lost bytes.
TEST(XmodemInterop, NoiseIsRecoveredAndFailsStreamingCleanly) {
  NEED("sx", "rx", "sb", "rb");
  const std::vector<std::string> noise = {"--flip",  "0.0001", "--drop",    "0.00003",
                                          "--clean", "64",     "--timeout", "150"};
  struct Case {
    std::string name;
    std::string peer;  // run in the rig's send or recv directory
    bool we_send;
    int kind;  // 0 Xmodem-1K, 1 Ymodem, 2 Ymodem-G
    bool completes;
  } cases[] = {
      {"ours to rx", "cd {recv} && {shim} exec rx -c got.bin", true, 0, true},
      {"sx to ours", "cd {send} && {shim} exec sx -k data.bin", false, 0, true},
      {"ours to rb", "cd {recv} && {shim} exec rb", true, 1, true},
      {"sb to ours", "cd {send} && {shim} exec sb data.bin", false, 1, true},
      {"sb to ours streaming", "cd {send} && {shim} exec sb data.bin", false, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferRig rig;
    auto data = RandomBytes(100000, 21);
    WriteFile(rig.send + "/data.bin", data);
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    if (!c.completes) WriteFile(rig.recv + "/data.bin", old);
    std::string peer = c.peer;
    std::string shim = std::string("LD_PRELOAD=") + testing::PeerDrainShim();
    for (auto [key, value] : {std::pair{"{recv}", rig.recv}, std::pair{"{send}", rig.send},
                              std::pair{"{shim}", shim}}) {
      size_t at = peer.find(key);
      if (at != std::string::npos) peer.replace(at, std::string(key).size(), value);
    }
    std::vector<std::string> args = {"--peer", peer};
    args.insert(args.end(), noise.begin(), noise.end());
    linesim::LinesimRun sim(args);
    ASSERT_TRUE(sim.ok());
    OurPort port(sim.path_a());
    std::unique_ptr<Xmodem> t;
    if (c.kind == 0) t = std::make_unique<Xmodem>(port.line(), true);
    if (c.kind == 1) t = std::make_unique<Ymodem>(port.line());
    if (c.kind == 2) t = std::make_unique<Ymodem>(port.line(), true, true);
    Settle(*t);
    t->SetRetryLimit(20);
    t->SetReceiveDirectory(rig.recv);
    bool ok = c.we_send ? t->Transmit(rig.send + "/data.bin") : t->Receive(rig.recv + "/data.bin");
    int peer_rc = sim.Wait(kPeerBoundMs);
    if (!c.completes) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(t->status_code(), kStatusStreamError) << t->StatusText();
      EXPECT_NE(peer_rc, 0);
      EXPECT_EQ(ReadFileOrDie(rig.recv + "/data.bin"), old);
      EXPECT_EQ(rig.RecvList(), std::vector<std::string>{"data.bin"});
      continue;
    }
    ASSERT_TRUE(ok) << t->StatusText();
    EXPECT_EQ(peer_rc, 0);
    EXPECT_GT(t->total_errors(), 0u);
    std::string got = rig.recv + (c.we_send && c.kind == 0 ? "/got.bin" : "/data.bin");
    if (c.kind == 0) {
      ExpectSameUpToPadding(data, ReadFileOrDie(got));
    } else {
      EXPECT_EQ(ReadFileOrDie(got), data);
    }
  }
}

}  // namespace
}  // namespace serial
