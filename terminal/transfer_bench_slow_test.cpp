// A benchmark, not a timed test: 16 MB with Zmodem and Kermit both ways
// through zeblink's transfer code with its status window, beside zxfer (the
// same transfer objects without the window) and beside the peers alone
// (sz into rz, C-Kermit into C-Kermit), over a socat pty pair; and a flood
// of ANSI text through the terminal loop's receive path. Prints the figures
// and their ratios; asserts only that every file arrives whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/pc/headless.h"
#include "platform/pc/keys.h"
#include "platform/serial/kermit_test_peers.h"
#include "platform/serial/testing/peer_harness.h"
#include "platform/serial/testing/temp_dir.h"
#include "platform/serial/testing/transfer_rig.h"
#include "terminal/screen.h"
#include "terminal/session.h"

namespace terminal {
namespace {

using serial::kermit_testing::BinaryDir;
using serial::kermit_testing::CKermit;
using serial::testing::HavePrograms;
using serial::testing::PeerProcess;
using serial::testing::RandomBytes;
using serial::testing::SocatPair;
using serial::testing::TempDir;
using serial::testing::TransferRig;
using serial::testing::WriteFile;
using Clock = std::chrono::steady_clock;

// 16777216 bytes. The printed rates divide by 1e6, so they are in decimal megabytes.
constexpr size_t kSize = 16 << 20;
// Ten minutes, for the process whose exit stops the clock. Its partner, nearly done by then, gets
// 60000 ms.
constexpr int kPeerWaitMs = 600000;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// zeblink on side A: the upload or download of key `protocol` through the
// menus, the prompts and the status window, on the headless machine.
double Zeblink(TransferRig& rig, bool upload, char protocol) {
  pc::Headless h;
  // After the few keys queued below, the machine gets no more for the whole transfer, so no idle
  // limit may end it.
  h.SetIdleLimitMs(UINT64_MAX);
  std::filesystem::path old = std::filesystem::current_path();
  // The upload types a bare file name and the download is given no directory, so both depend on
  // the working directory. It belongs to the whole process and is put back before returning.
  std::filesystem::current_path(upload ? rig.send : rig.recv);
  // Must be set before OpenPort, which finds the device behind COM2 through it.
  setenv("ZEB_COM2", rig.pty->a().c_str(), 1);
  SetColourScheme();
  Session s;
  // An ASSERT cannot be used in a function that returns a value, so a failed open is recorded and
  // the run goes on.
  EXPECT_TRUE(OpenPort(s, CommConfigRecord{.baud = 115200}));
  InstallPortHooks(s);
  // The keys are queued first because UploadFile and DownloadFile run to their end on this thread.
  // Only the upload is given a file name, ended by CR.
  h.PushKey(upload ? pc::key::kPgUp : pc::key::kPgDn);
  h.PushKeys(std::string(1, protocol));
  if (upload) h.PushKeys("big.bin\r");
  // The time covers menus, prompts and status window but not the opening of the port. The zxfer
  // figures, in contrast, mostly include the start of its process.
  const auto start = Clock::now();
  if (upload) {
    UploadFile(s);
  } else {
    DownloadFile(s);
  }
  double took = Seconds(Clock::now() - start);
  s.port.Close();
  std::filesystem::current_path(old);
  return took;
}

void Line(const char* what, double zeblink, double zxfer, double peers) {
  std::printf(
      "%-16s zeblink %6.2f s (%6.2f MB/s)  zxfer %6.2f s  peers %6.2f s"
      "  zeblink/zxfer %.2f  zeblink/peers %.2f\n",
      what, zeblink, kSize / zeblink / 1e6, zxfer, peers, zeblink / zxfer, zeblink / peers);
}

std::string Zxfer() {
  return BinaryDir() + "/zxfer";
}

// Each run has its own block and rig, so no run finds a file or line state left by the one before.
// The peers-only time has no direction and serves as the yardstick in both printed lines.
TEST(TransferBench, ZmodemBothWays) {
  if (!HavePrograms({"socat", "sz", "rz"})) GTEST_SKIP() << "socat or lrzsz missing";
  const std::vector<uint8_t> data = RandomBytes(kSize, 5);
  // The receiver starts first and untimed, so that it is there when the sender opens. The clock
  // runs from the sender's start to its exit, and the receiver's exit is awaited outside it.
  auto peer_time = [&](const std::vector<std::string>& sender, const std::string& sender_dir,
                       const std::vector<std::string>& receiver, TransferRig& rig) {
    PeerProcess r(receiver, rig.pty->b(), rig.recv);
    const auto start = Clock::now();
    PeerProcess s(sender, rig.pty->a(), sender_dir);
    EXPECT_EQ(s.Wait(kPeerWaitMs), 0);
    double took = Seconds(Clock::now() - start);
    EXPECT_EQ(r.Wait(60000), 0);
    return took;
  };
  double peers = 0, zxfer_send = 0, zxfer_recv = 0, ours_send = 0, ours_recv = 0;
  {
    TransferRig rig;
    WriteFile(rig.send + "/big.bin", data);
    peers = peer_time({"sz", "-q", "big.bin"}, rig.send, {"rz", "-q", "-y"}, rig);
    EXPECT_TRUE(rig.Arrived("big.bin", data));
  }
  {
    TransferRig rig;
    WriteFile(rig.send + "/big.bin", data);
    PeerProcess rz({"rz", "-q", "-y"}, rig.pty->b(), rig.recv);
    const auto start = Clock::now();
    PeerProcess z({Zxfer(), "--quiet", "send", "zmodem", rig.pty->a(), "big.bin"}, "", rig.send);
    EXPECT_EQ(z.Wait(kPeerWaitMs), 0);
    zxfer_send = Seconds(Clock::now() - start);
    EXPECT_EQ(rz.Wait(60000), 0);
    EXPECT_TRUE(rig.Arrived("big.bin", data));
  }
  {
    TransferRig rig;
    WriteFile(rig.send + "/big.bin", data);
    // The sender is already running when the clock starts, so the time is that of zxfer from its
    // start to its exit. The compared file, not the exit code of sz, shows that the transfer
    // worked.
    PeerProcess sz({"sz", "-q", "big.bin"}, rig.pty->b(), rig.send);
    const auto start = Clock::now();
    PeerProcess z({Zxfer(), "--quiet", "recv", "zmodem", rig.pty->a()}, "", rig.recv);
    EXPECT_EQ(z.Wait(kPeerWaitMs), 0);
    zxfer_recv = Seconds(Clock::now() - start);
    EXPECT_TRUE(rig.Arrived("big.bin", data));
  }
  {
    TransferRig rig;
    WriteFile(rig.send + "/big.bin", data);
    PeerProcess rz({"rz", "-q", "-y"}, rig.pty->b(), rig.recv);
    // The receiver on side B is started before this call, because Zeblink returns only when the
    // upload is over.
    ours_send = Zeblink(rig, true, '5');
    EXPECT_EQ(rz.Wait(60000), 0);
    EXPECT_TRUE(rig.Arrived("big.bin", data));
  }
  {
    TransferRig rig;
    WriteFile(rig.send + "/big.bin", data);
    PeerProcess sz({"sz", "-q", "big.bin"}, rig.pty->b(), rig.send);
    ours_recv = Zeblink(rig, false, '5');
    EXPECT_TRUE(rig.Arrived("big.bin", data));
  }
  Line("Zmodem send", ours_send, zxfer_send, peers);
  Line("Zmodem receive", ours_recv, zxfer_recv, peers);
}

TEST(TransferBench, KermitBothWays) {
  if (!HavePrograms({"socat", "kermit"})) GTEST_SKIP() << "socat or kermit missing";
  const std::vector<uint8_t> data = RandomBytes(kSize, 6);
  double peers = 0, zxfer_send = 0, zxfer_recv = 0, ours_send = 0, ours_recv = 0;
  // The processes are held in locals declared after the rig, so they are destroyed before its pty
  // and directories.
  auto ckermit = [&](const std::string& tty, const std::string& action, const std::string& cwd) {
    return std::make_unique<PeerProcess>(CKermit(tty, action), "", cwd);
  };
  {
    TransferRig rig;
    WriteFile(rig.send + "/big.bin", data);
    auto r = ckermit(rig.pty->b(), "receive", rig.recv);
    const auto start = Clock::now();
    auto s = ckermit(rig.pty->a(), "send big.bin", rig.send);
    EXPECT_EQ(s->Wait(kPeerWaitMs), 0);
    peers = Seconds(Clock::now() - start);
    // Waited for only so that the receiver can finish the file before it is compared; its exit
    // code is not checked.
    r->Wait(60000);
    EXPECT_TRUE(rig.Arrived("big.bin", data));
  }
  {
    TransferRig rig;
    WriteFile(rig.send + "/big.bin", data);
    auto r = ckermit(rig.pty->b(), "receive", rig.recv);
    const auto start = Clock::now();
    PeerProcess z({Zxfer(), "--quiet", "send", "kermit", rig.pty->a(), "big.bin"}, "", rig.send);
    EXPECT_EQ(z.Wait(kPeerWaitMs), 0);
    zxfer_send = Seconds(Clock::now() - start);
    r->Wait(60000);
    EXPECT_TRUE(rig.Arrived("big.bin", data));
  }
  {
    TransferRig rig;
    WriteFile(rig.send + "/big.bin", data);
    // Here zxfer is the waiting receiver and starts before the clock. The time runs from the start
    // of C-Kermit to the exit of zxfer, so it is not measured quite like the Zmodem receive above.
    PeerProcess z({Zxfer(), "--quiet", "recv", "kermit", rig.pty->a()}, "", rig.recv);
    const auto start = Clock::now();
    auto s = ckermit(rig.pty->b(), "send big.bin", rig.send);
    EXPECT_EQ(z.Wait(kPeerWaitMs), 0);
    zxfer_recv = Seconds(Clock::now() - start);
    EXPECT_TRUE(rig.Arrived("big.bin", data));
  }
  {
    TransferRig rig;
    WriteFile(rig.send + "/big.bin", data);
    auto r = ckermit(rig.pty->b(), "receive", rig.recv);
    ours_send = Zeblink(rig, true, '6');
    r->Wait(60000);
    EXPECT_TRUE(rig.Arrived("big.bin", data));
  }
  {
    TransferRig rig;
    WriteFile(rig.send + "/big.bin", data);
    // C-Kermit starts sending before zeblink has opened its port. Zeblink starts its clock after
    // the open, so the wait up to then is not counted.
    auto s = ckermit(rig.pty->b(), "send big.bin", rig.send);
    ours_recv = Zeblink(rig, false, '6');
    EXPECT_TRUE(rig.Arrived("big.bin", data));
  }
  Line("Kermit send", ours_send, zxfer_send, peers);
  Line("Kermit receive", ours_recv, zxfer_recv, peers);
}

// Several MB of coloured text through the terminal loop's receive path.
TEST(TransferBench, AnsiFloodThroughTheTerminal) {
  if (!HavePrograms({"socat"})) GTEST_SKIP() << "socat missing";
  std::string flood;
  // The size is tested before each line is added, so the flood ends on a whole line, less than one
  // line past 8388608 bytes. The colour digit runs from 0 to 7 and starts again.
  for (int i = 0; flood.size() < (8u << 20); ++i) {
    flood += "\x1b[1;3" + std::to_string(i % 8) + "mline " + std::to_string(i) +
             " \x1b[0m of a bulletin board's text, in colour\r\n";
  }
  pc::Headless h;
  h.SetIdleLimitMs(UINT64_MAX);
  TempDir dir;
  SocatPair pty(dir.path());
  ASSERT_TRUE(pty.ok());
  setenv("ZEB_COM2", pty.a().c_str(), 1);
  SetColourScheme();
  Session s;
  ASSERT_TRUE(OpenPort(s, CommConfigRecord{.baud = 115200}));
  // ShowReceived is called directly, without the terminal's main routine, so the emulator is set
  // up by hand. Its window is rows 2 to 22, all 80 columns.
  s.ansi = std::make_unique<serial::AnsiTerminal>(pc::TheScreen(), pc::Rect{2, 1, 22, 80},
                                                  RoleAttr(kRoleTerminal));
  int far = open(pty.b().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(far, 0);
  const auto start = Clock::now();
  // The pty holds far less than the flood, so write blocks until the loop below has read some of
  // it. On one thread the two would wait for each other for ever. A failed write ends the sender,
  // and the loop then runs out through its quiet time.
  std::thread sender([&] {
    for (size_t at = 0; at < flood.size();) {
      ssize_t n = write(far, flood.data() + at, std::min<size_t>(65536, flood.size() - at));
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
  });
  // Received text restarts the quiet time, and two seconds without any end the loop. It polls
  // without sleeping, so no sleep is added to the measured time.
  for (auto quiet = Clock::now(); Seconds(Clock::now() - quiet) < 2.0;) {
    if (ShowReceived(s)) quiet = Clock::now();
  }
  sender.join();
  // The closing two seconds of silence are taken off again: a loop that ends after 10.5 s counts
  // as 8.5 s.
  double took = Seconds(Clock::now() - start) - 2.0;
  close(far);
  std::printf("ANSI flood: %zu bytes in %.2f s, %.2f MB/s through the emulator\n", flood.size(),
              took, flood.size() / took / 1e6);
  // The last line ends in CR LF, which leaves the cursor on the window's bottom row, 22, and the
  // text one row above it.
  EXPECT_NE(h.Row(21).find("of a bulletin board's text"), std::string::npos);
}

}  // namespace
}  // namespace terminal
