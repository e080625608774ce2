// Kermit throughput over a socat pty pair with no throttle: 16 MB from our
// sender into C-Kermit, beside C-Kermit into C-Kermit, both with windows of
// 15 and 1024-character packets. Prints the figures; asserts only that the
// files arrive whole.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "platform/serial/kermit.h"
#include "platform/serial/kermit_test_peers.h"
#include "platform/serial/testing/peer_harness.h"
#include "platform/serial/testing/temp_dir.h"
#include "platform/serial/testing/transfer_rig.h"

namespace serial {
namespace {

using kermit_testing::CKermit;
using kermit_testing::OpenPort;
using testing::HavePrograms;
using testing::PeerProcess;
using testing::RandomBytes;
using testing::ReadFileOrDie;
using testing::TransferRig;
using testing::WriteFile;

constexpr size_t kSize = 16 << 20;
constexpr int kPeerWaitMs = 300000;
using Clock = std::chrono::steady_clock;

// C-Kermit on side B (or A) with its console off the line.
std::unique_ptr<PeerProcess> CKermitPeer(const std::string& tty, const std::string& cwd,
                                         const std::string& action) {
  return std::make_unique<PeerProcess>(CKermit(tty, action), "", cwd);
}

// The receiver is given time to open its line and clear its input before the
// clock starts, so that neither sender's first packet is lost to its start.
void Settle() {
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

void Report(const char* what, Clock::duration took) {
  const double s = std::chrono::duration<double>(took).count();
  std::printf("%-22s %6.2f s  %7.2f MB/s\n", what, s, kSize / s / 1e6);
}

TEST(KermitThroughput, SixteenMegabytesIntoCKermit) {
  if (!HavePrograms({"kermit", "socat"})) GTEST_SKIP() << "kermit or socat missing";
  const std::vector<uint8_t> data = RandomBytes(kSize, 78);
  {
    TransferRig rig;
    ASSERT_TRUE(rig.pty->ok());
    WriteFile(rig.send + "/big.bin", data);
    auto rx = CKermitPeer(rig.pty->b(), rig.recv, "receive");
    Settle();
    const auto start = Clock::now();
    auto tx = CKermitPeer(rig.pty->a(), rig.send, "send big.bin");
    EXPECT_EQ(tx->Wait(kPeerWaitMs), 0);
    Report("C-Kermit into C-Kermit", Clock::now() - start);
    EXPECT_EQ(rx->Wait(kPeerWaitMs), 0);
    EXPECT_TRUE(ReadFileOrDie(rig.recv + "/big.bin") == data);
  }
  {
    TransferRig rig;
    ASSERT_TRUE(rig.pty->ok());
    WriteFile(rig.send + "/big.bin", data);
    SerialPort port;
    ASSERT_TRUE(OpenPort(port, rig.pty->a()));
    auto rx = CKermitPeer(rig.pty->b(), rig.recv, "receive");
    Kermit k(port);
    k.SetLongPackets(1024);
    k.SetWindowSize(15);
    k.SetBlockCheckType(3);
    k.SetHandshakeWait(36);
    k.SetBlockWait(36);
    Settle();
    const auto start = Clock::now();
    EXPECT_TRUE(k.Transmit(rig.send + "/big.bin")) << k.StatusText();
    Report("ours into C-Kermit", Clock::now() - start);
    EXPECT_EQ(rx->Wait(kPeerWaitMs), 0);
    EXPECT_TRUE(ReadFileOrDie(rig.recv + "/big.bin") == data);
    EXPECT_EQ(k.block_size(), 1023u);
  }
}

}  // namespace
}  // namespace serial
