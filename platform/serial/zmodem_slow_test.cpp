// Zmodem throughput over a socat pty pair with no throttle: 16 MB from our
// sender into rz and from sz into our receiver, beside sz into rz for
// comparison. Prints the figures; asserts only that the files arrive whole.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/serial/testing/peer_harness.h"
#include "platform/serial/testing/temp_dir.h"
#include "platform/serial/testing/transfer_rig.h"
#include "platform/serial/zmodem.h"

namespace serial {
namespace {

using testing::HavePrograms;
using testing::OurPort;
using testing::PeerProcess;
using testing::RandomBytes;
using testing::ReadFileOrDie;
using testing::TransferRig;
using testing::WriteFile;

constexpr size_t kSize = 16 << 20;
constexpr int kPeerWaitMs = 300000;

void Report(const char* what, std::chrono::steady_clock::duration took) {
  const double s = std::chrono::duration<double>(took).count();
  std::printf("%-16s %6.2f s  %7.2f MB/s\n", what, s, kSize / s / 1e6);
}

TEST(ZmodemThroughput, SixteenMegabytesEachWay) {
  if (!HavePrograms({"socat", "sz", "rz"})) GTEST_SKIP() << "peer programs missing";
  const std::vector<uint8_t> data = RandomBytes(kSize, 77);
  using Clock = std::chrono::steady_clock;
  {
    // Both peers with the line on a plain redirection, as a shell runs them.
    TransferRig rig;
    WriteFile(rig.send + "/big.bin", data);
    PeerProcess rz({"sh", "-c", "exec rz -q -y <" + rig.pty->b() + " >" + rig.pty->b()}, "",
                   rig.recv);
    const auto start = Clock::now();
    PeerProcess sz({"sh", "-c", "exec sz -q big.bin <" + rig.pty->a() + " >" + rig.pty->a()}, "",
                   rig.send);
    // Timed to the sender's end, as below: rz can linger after sz has gone.
    EXPECT_EQ(sz.Wait(kPeerWaitMs), 0) << sz.Log();
    Report("sz into rz", Clock::now() - start);
    EXPECT_EQ(rz.Wait(kPeerWaitMs), 0) << rz.Log();
    EXPECT_EQ(ReadFileOrDie(rig.recv + "/big.bin"), data);
  }
  {
    TransferRig rig;
    WriteFile(rig.send + "/big.bin", data);
    OurPort port(rig.pty->a());
    PeerProcess rz({"rz", "-q", "-y"}, rig.pty->b(), rig.recv);
    Zmodem z(port.line());
    const auto start = Clock::now();
    EXPECT_TRUE(z.Transmit(rig.send + "/big.bin")) << z.StatusText();
    Report("ours into rz", Clock::now() - start);
    EXPECT_EQ(rz.Wait(kPeerWaitMs), 0) << rz.Log();
    EXPECT_EQ(ReadFileOrDie(rig.recv + "/big.bin"), data);
  }
  {
    TransferRig rig;
    WriteFile(rig.send + "/big.bin", data);
    OurPort port(rig.pty->a());
    Zmodem z(port.line());
    z.SetReceiveDirectory(rig.recv);
    const auto start = Clock::now();
    PeerProcess sz({"sz", "-q", "big.bin"}, rig.pty->b(), rig.send);
    EXPECT_TRUE(z.Receive("")) << z.StatusText();
    Report("sz into ours", Clock::now() - start);
    EXPECT_EQ(sz.Wait(kPeerWaitMs), 0) << sz.Log();
    EXPECT_EQ(ReadFileOrDie(rig.recv + "/big.bin"), data);
  }
}

}  // namespace
}  // namespace serial
