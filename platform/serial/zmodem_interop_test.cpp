// Zmodem against lrzsz's sz and rz over socat pty pairs, and through the
// line simulator's noise.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/serial/testing/peer_harness.h"
#include "platform/serial/testing/temp_dir.h"
#include "platform/serial/testing/transfer_rig.h"
#include "platform/serial/zmodem.h"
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
using Bytes = std::vector<uint8_t>;

const size_t kSizes[] = {0, 1, 1023, 1024, 1025, 1 << 20};

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The protocol's own waits, for every transfer here that should not time
// out: on a busy machine a peer may be starved for seconds, and a repeat of
// ours sent meanwhile can cross its late answer and put the two sides out of
// step. Shorter waits are set only where a timeout is what is tested, and
// only once the event that makes it certain has happened.
void Settle(Transfer& t, uint32_t ticks = 182) {
  t.SetHandshakeWait(ticks);
  t.SetBlockWait(ticks);
}

#define NEED(...) \
  if (!HavePrograms({__VA_ARGS__})) GTEST_SKIP() << "peer programs missing"

using Files = std::vector<std::pair<std::string, Bytes>>;

// Our sender to `rz -y` (or our receiver from `sz`), one session for `files`.
void OursToRz(const Files& files) {
  TransferRig rig;
  ASSERT_TRUE(rig.pty->ok());
  for (const auto& [name, data] : files) WriteFile(rig.send + "/" + name, data);
  OurPort port(rig.pty->a());
  ASSERT_TRUE(port.ok());
  PeerProcess rz({"rz", "-y"}, rig.pty->b(), rig.recv);
  Zmodem z(port.line());
  Settle(z);
  EXPECT_TRUE(z.Transmit(files.size() == 1 ? rig.send + "/" + files[0].first : rig.send + "/*"))
      << z.StatusText();
  EXPECT_EQ(rz.Wait(kPeerBoundMs), 0) << rz.Log();
  for (const auto& [name, data] : files) {
    EXPECT_EQ(ReadFileOrDie(rig.recv + "/" + name), data) << name;
  }
}

void SzToOurs(const Files& files) {
  TransferRig rig;
  ASSERT_TRUE(rig.pty->ok());
  std::vector<std::string> argv = {"sz"};
  for (const auto& [name, data] : files) {
    WriteFile(rig.send + "/" + name, data);
    argv.push_back(name);
  }
  OurPort port(rig.pty->a());
  ASSERT_TRUE(port.ok());
  PeerProcess sz(argv, rig.pty->b(), rig.send);
  Zmodem z(port.line());
  Settle(z);
  z.SetReceiveDirectory(rig.recv);
  EXPECT_TRUE(z.Receive("")) << z.StatusText();
  EXPECT_EQ(sz.Wait(kPeerBoundMs), 0) << sz.Log();
  std::vector<std::string> names;
  for (const auto& [name, data] : files) {
    EXPECT_EQ(ReadFileOrDie(rig.recv + "/" + name), data) << name;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(Names(rig.recv), names);
}

TEST(ZmodemInterop, EverySizeBothWays) {
  NEED("socat", "sz", "rz");
  for (size_t size : kSizes) {
    SCOPED_TRACE(size);
    const Files files = {{"data.bin", RandomBytes(size, static_cast<uint32_t>(size + 1))}};
    OursToRz(files);
    SzToOurs(files);
  }
}

TEST(ZmodemInterop, BatchOfThreeBothWays) {
  NEED("socat", "sz", "rz");
  const Files files = {{"first.bin", RandomBytes(0, 11)},
                       {"second.txt", RandomBytes(5000, 12)},
                       {"third.dat", RandomBytes(300000, 13)}};
  OursToRz(files);
  SzToOurs(files);
}

// rz without -y keeps an existing file unless the sender asks for it to be
// replaced, which ours does (file management option 4).
TEST(ZmodemInterop, RzReplacesAnExistingFileWhenAsked) {
  NEED("socat", "rz");
  TransferRig rig;
  const Bytes data = RandomBytes(5000, 8);
  WriteFile(rig.send + "/same.bin", data);
  WriteFile(rig.recv + "/same.bin", Bytes{'o', 'l', 'd'});
  OurPort port(rig.pty->a());
  PeerProcess rz({"rz"}, rig.pty->b(), rig.recv);
  Zmodem z(port.line());
  Settle(z);
  EXPECT_TRUE(z.Transmit(rig.send + "/same.bin")) << z.StatusText();
  EXPECT_EQ(rz.Wait(kPeerBoundMs), 0) << rz.Log();
  EXPECT_EQ(ReadFileOrDie(rig.recv + "/same.bin"), data);
}

// sz -o keeps to 16-bit checks although we offer CRC-32.
TEST(ZmodemInterop, SixteenBitChecksFromSz) {
  NEED("socat", "sz");
  TransferRig rig;
  const Bytes data = RandomBytes(70000, 3);
  WriteFile(rig.send + "/d.bin", data);
  OurPort port(rig.pty->a());
  PeerProcess sz({"sz", "-o", "d.bin"}, rig.pty->b(), rig.send);
  Zmodem z(port.line());
  Settle(z);
  z.SetReceiveDirectory(rig.recv);
  EXPECT_TRUE(z.Receive("")) << z.StatusText();
  EXPECT_EQ(sz.Wait(kPeerBoundMs), 0) << sz.Log();
  EXPECT_EQ(z.block_check(), BlockCheck::kCrc16);
  EXPECT_EQ(ReadFileOrDie(rig.recv + "/d.bin"), data);
}

TEST(ZmodemInterop, PathFromSzStaysInTheDirectory) {
  NEED("socat", "sz");
  TransferRig rig;
  const std::string sub = rig.send + "/sub";
  mkdir(sub.c_str(), 0700);
  WriteFile(rig.send + "/x", Bytes{'x'});
  OurPort port(rig.pty->a());
  PeerProcess sz({"sz", "-f", "../x"}, rig.pty->b(), sub);
  Zmodem z(port.line());
  Settle(z);
  z.SetReceiveDirectory(rig.recv);
  EXPECT_TRUE(z.Receive("")) << z.StatusText();
  EXPECT_EQ(sz.Wait(kPeerBoundMs), 0) << sz.Log();
  EXPECT_EQ(Names(rig.recv), std::vector<std::string>{"x"});
  struct stat st;
  EXPECT_NE(stat((rig.dir / "x").c_str(), &st), 0) << "written beside the receive directory";
}

TEST(ZmodemInterop, CommandFromSzRunsNothing) {
  NEED("socat", "sz");
  TransferRig rig;
  const std::string marker = rig.dir / "ran";
  OurPort port(rig.pty->a());
  PeerProcess sz({"sz", "-c", "touch " + marker}, rig.pty->b(), rig.send);
  Zmodem z(port.line());
  Settle(z);
  z.SetReceiveDirectory(rig.recv);
  EXPECT_FALSE(z.Receive(""));
  EXPECT_EQ(z.status_code(), kStatusCommandRefused) << z.StatusText();
  sz.Wait(kPeerBoundMs);
  struct stat st;
  EXPECT_NE(stat(marker.c_str(), &st), 0);
  EXPECT_EQ(Names(rig.recv), std::vector<std::string>{});
}

TEST(ZmodemInterop, AnAbortedDownloadKeepsTheOldFile) {
  NEED("socat", "sz");
  for (bool kill_peer : {true, false}) {
    SCOPED_TRACE(kill_peer ? "sz killed" : "our abort");
    TransferRig rig;
    WriteFile(rig.send + "/big.bin", RandomBytes(8 << 20, 5));
    const Bytes old = {'o', 'l', 'd'};
    WriteFile(rig.recv + "/big.bin", old);
    OurPort port(rig.pty->a());
    PeerProcess sz({"sz", "big.bin"}, rig.pty->b(), rig.send);
    Zmodem z(port.line());
    Settle(z);
    z.SetRetryLimit(3);
    z.SetReceiveDirectory(rig.recv);
    bool stopped = false;
    z.SetStatusProc([&](Transfer& t, bool, bool) {
      if (stopped || t.bytes_done() < 100000) return;
      stopped = true;
      if (kill_peer) {
        sz.Kill();
        Settle(t, 9);  // nothing can come now: the silence is the test
      } else {
        t.Abort();
      }
    });
    EXPECT_FALSE(z.Receive(""));
    EXPECT_EQ(z.status_code(), kill_peer ? kStatusTimeout : kStatusUserAbort) << z.StatusText();
    if (!kill_peer) {
      // sz reads our cancel only between writes, so the line is drained
      // meanwhile, as the terminal loop would after a transfer.
      std::atomic<bool> ended = false;
      std::thread drain([&] {
        uint8_t c;
        while (!ended) port.line().ReadByte(c, 50);
      });
      EXPECT_NE(sz.Wait(kPeerBoundMs), 0);
      ended = true;
      drain.join();
    }
    EXPECT_EQ(ReadFileOrDie(rig.recv + "/big.bin"), old);
    EXPECT_EQ(Names(rig.recv), std::vector<std::string>{"big.bin"});
  }
}

// Through the line simulator's bit errors and lost bytes, both directions.
TEST(ZmodemInterop, NoiseIsRecovered) {
  NEED("sz", "rz");
  const std::vector<std::string> noise = {"--flip", "0.0001", "--drop", "0.00003", "--clean", "64"};
  for (bool we_send : {true, false}) {
    SCOPED_TRACE(we_send ? "ours to rz" : "sz to ours");
    TransferRig rig;
    const Bytes data = RandomBytes(300000, 21);
    WriteFile(rig.send + "/data.bin", data);
    std::vector<std::string> args = {"--peer", we_send
                                                   ? "cd " + rig.recv + " && exec rz -q -y"
                                                   : "cd " + rig.send + " && exec sz -q data.bin"};
    args.insert(args.end(), noise.begin(), noise.end());
    linesim::LinesimRun sim(args);
    ASSERT_TRUE(sim.ok());
    OurPort port(sim.path_a());
    Zmodem z(port.line());
    Settle(z);
    z.SetRetryLimit(20);
    z.SetReceiveDirectory(rig.recv);
    const bool ok = we_send ? z.Transmit(rig.send + "/data.bin") : z.Receive("");
    EXPECT_TRUE(ok) << z.StatusText();
    EXPECT_EQ(sim.Wait(kPeerBoundMs), 0);
    EXPECT_EQ(ReadFileOrDie(rig.recv + "/data.bin"), data);
    if (!we_send) {
      EXPECT_GT(z.total_errors(), 0u);
    }
  }
}

}  // namespace
}  // namespace serial
