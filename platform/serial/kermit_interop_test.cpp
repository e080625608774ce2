// Our Kermit against C-Kermit (windows of 15, 1024-character packets) and
// gkermit (no windows, short packets) over socat pty pairs and through the
// line simulator's noise, in both directions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/serial/kermit.h"
#include "platform/serial/kermit_test_peers.h"
#include "platform/serial/testing/peer_harness.h"
#include "platform/serial/testing/temp_dir.h"
#include "tools/linesim/linesim_run.h"

namespace serial {
namespace {

using kermit_testing::CKermit;
using kermit_testing::CKermitShell;
using kermit_testing::NoisyLineArgs;
using kermit_testing::OpenPort;
using linesim::LinesimRun;
using std::filesystem::exists;
using testing::HavePrograms;
using testing::PeerProcess;
using testing::RandomBytes;
using testing::ReadFileOrDie;
using testing::SocatPair;
using testing::TempDir;
using testing::WriteFile;

using Files = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

Files EdgeFiles() {
  return {{"empty.bin", {}},
          {"one.bin", {0x8D}},
          {"k1023.bin", RandomBytes(1023, 11)},
          {"k1024.bin", RandomBytes(1024, 12)},
          {"k1025.bin", RandomBytes(1025, 13)},
          {"mega.bin", RandomBytes(1 << 20, 14)}};
}

Files NoiseFiles() {
  return {{"a.bin", RandomBytes(60000, 21)},
          {"b.bin", RandomBytes(3, 22)},
          {"c.bin", std::vector<uint8_t>(40000, 0x1A)}};
}

enum class Peer { kCKermit, kGkermit };

struct Case {
  std::string what;
  Peer peer;
  bool we_send;
  double noise;  // chance of a flip and of a loss per byte; 0: a clean socat pair
  Files files;
};

void Configure(Kermit& k) {
  k.SetLongPackets(1024);
  k.SetWindowSize(15);
  k.SetBlockCheckType(3);
  // The protocol's own waits: on a busy machine a peer may be starved for
  // seconds, and a repeat of ours sent meanwhile crosses its late answer.
  k.SetHandshakeWait(182);
  k.SetBlockWait(182);
  k.SetRetryLimit(20);
}

// The peer's command, run in its directory `cwd`.
std::vector<std::string> PeerArgs(const Case& c, const std::string& tty) {
  std::string names;
  for (const auto& f : c.files) names += " " + f.first;
  if (c.peer == Peer::kCKermit) return CKermit(tty, c.we_send ? "receive" : "msend" + names);
  std::vector<std::string> args = {"gkermit", "-i", "-P", "-q"};
  if (c.we_send) {
    args.insert(args.end(), {"-w", "-r"});
  } else {
    args.push_back("-s");
    for (const auto& f : c.files) args.push_back(f.first);
  }
  return args;
}

// A command line for the line simulator's shell.
std::string ShellLine(const std::vector<std::string>& args) {
  std::string line = "exec";
  for (const std::string& a : args) line += " '" + a + "'";
  return line;
}

class KermitPeers : public ::testing::TestWithParam<Case> {};

TEST_P(KermitPeers, FilesArriveIdentical) {
  const Case& c = GetParam();
  std::string program = c.peer == Peer::kCKermit ? "kermit" : "gkermit";
  if (!HavePrograms({program, "socat"})) GTEST_SKIP() << program << " missing";
  TempDir dir;
  std::string ours = dir / "ours", theirs = dir / "theirs";
  ASSERT_EQ(mkdir(ours.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
  std::string from = c.we_send ? ours : theirs, to = c.we_send ? theirs : ours;
  for (const auto& [name, data] : c.files) WriteFile(from + "/" + name, data);

  std::unique_ptr<SocatPair> pair;
  std::unique_ptr<LinesimRun> noisy;
  std::unique_ptr<PeerProcess> peer;
  SerialPort port;
  if (c.noise == 0) {
    pair = std::make_unique<SocatPair>(dir.path());
    ASSERT_TRUE(pair->ok());
    ASSERT_TRUE(OpenPort(port, pair->a()));
    bool on_stdio = c.peer == Peer::kGkermit;
    peer = std::make_unique<PeerProcess>(PeerArgs(c, pair->b()), on_stdio ? pair->b() : "", theirs);
  } else {
    std::string command = c.peer == Peer::kCKermit
                              ? CKermitShell(c.we_send ? "receive" : [&] {
                                  std::string m = "msend";
                                  for (const auto& f : c.files) m += " " + f.first;
                                  return m;
                                }())
                              : ShellLine(PeerArgs(c, ""));
    noisy = std::make_unique<LinesimRun>(NoisyLineArgs(theirs, command, c.noise, c.noise, 5));
    ASSERT_TRUE(noisy->ok());
    ASSERT_TRUE(OpenPort(port, noisy->path_a()));
  }

  Kermit k(port);
  Configure(k);
  if (c.noise > 0) {  // a loaded machine stretches the peer's answers
    k.SetBlockWait(54);
    k.SetRetryLimit(30);
  }
  bool ok = false;
  if (c.we_send) {
    ok = k.Transmit(ours + "/*");
  } else {
    k.SetReceiveDirectory(ours);
    ok = k.Receive("");
  }
  EXPECT_TRUE(ok) << k.StatusText();
  int peer_rc = peer ? peer->Wait(testing::kPeerBoundMs) : noisy->Wait(testing::kPeerBoundMs);
  EXPECT_EQ(peer_rc, 0) << program;
  for (const auto& [name, data] : c.files) {
    ASSERT_TRUE(exists(to + "/" + name)) << name;
    EXPECT_TRUE(ReadFileOrDie(to + "/" + name) == data) << name;
  }
  if (!c.we_send) {
    std::vector<std::string> names;
    for (const auto& f : c.files) names.push_back(f.first);
    std::sort(names.begin(), names.end());
    std::vector<std::string> listed;
    for (const auto& e : std::filesystem::directory_iterator(ours))
      listed.push_back(e.path().filename().string());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, names);  // no temporary file left beside them
  }
  if (c.noise > 0) {
    EXPECT_GT(k.total_errors(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Interop, KermitPeers,
    ::testing::Values(Case{"ToCKermit", Peer::kCKermit, true, 0, EdgeFiles()},
                      Case{"FromCKermit", Peer::kCKermit, false, 0, EdgeFiles()},
                      Case{"ToGkermit", Peer::kGkermit, true, 0, EdgeFiles()},
                      Case{"FromGkermit", Peer::kGkermit, false, 0, EdgeFiles()},
                      Case{"ToCKermitThroughNoise", Peer::kCKermit, true, 0.0003, NoiseFiles()},
                      Case{"FromCKermitThroughNoise", Peer::kCKermit, false, 0.0003, NoiseFiles()},
                      Case{"ToGkermitThroughNoise", Peer::kGkermit, true, 0.0003, NoiseFiles()},
                      Case{"FromGkermitThroughNoise", Peer::kGkermit, false, 0.0003, NoiseFiles()}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.what; });

// A receive from C-Kermit with a given sending command; the files land in
// `ours` (a directory inside `dir`).
struct FromCKermit {
  TempDir dir;
  std::string ours = dir / "ours", theirs = dir / "theirs";
  std::unique_ptr<SocatPair> pair;
  SerialPort port;
  std::unique_ptr<PeerProcess> peer;

  FromCKermit() {
    mkdir(ours.c_str(), 0700);
    mkdir(theirs.c_str(), 0700);
  }
  bool Start(const std::string& action) {
    pair = std::make_unique<SocatPair>(dir.path());
    if (!pair->ok() || !OpenPort(port, pair->a())) return false;
    peer = std::make_unique<PeerProcess>(CKermit(pair->b(), action), "", theirs);
    return true;
  }
};

TEST(KermitCKermit, AsNameWithADirectoryStaysInside) {
  if (!HavePrograms({"kermit", "socat"})) GTEST_SKIP() << "kermit missing";
  FromCKermit run;
  WriteFile(run.theirs + "/small.txt", {'h', 'i'});
  ASSERT_TRUE(run.Start("send /as-name:../evil small.txt"));
  Kermit k(run.port);
  Configure(k);
  k.SetReceiveDirectory(run.ours);
  EXPECT_TRUE(k.Receive("")) << k.StatusText();
  EXPECT_EQ(k.file_name(), "evil");  // the name stored, not the one sent
  run.peer->Wait(testing::kPeerBoundMs);
  EXPECT_FALSE(exists(run.dir / "evil"));
  EXPECT_EQ(ReadFileOrDie(run.ours + "/evil"), (std::vector<uint8_t>{'h', 'i'}));
}

TEST(KermitCKermit, CommandsRunNothingAndEndTheReceive) {
  if (!HavePrograms({"kermit", "socat"})) GTEST_SKIP() << "kermit missing";
  for (const char* command : {"remote host touch ", "get "}) {
    SCOPED_TRACE(command);
    FromCKermit run;
    std::string target = run.dir / "pwned";
    WriteFile(target + ".src", {'x'});
    ASSERT_TRUE(run.Start(command + (std::string(command) == "get " ? target + ".src" : target)));
    Kermit k(run.port);
    Configure(k);
    k.SetReceiveDirectory(run.ours);
    EXPECT_FALSE(k.Receive(""));
    EXPECT_EQ(k.status_code(), kStatusCommandRefused) << k.StatusText();
    run.peer->Wait(testing::kPeerBoundMs);
    EXPECT_FALSE(exists(target));
    EXPECT_TRUE(std::filesystem::is_empty(run.ours));
  }
}

TEST(KermitCKermit, AbortedDownloadLeavesTheTargetAsItWas) {
  if (!HavePrograms({"kermit", "socat"})) GTEST_SKIP() << "kermit missing";
  for (bool kill_peer : {true, false}) {
    FromCKermit run;
    WriteFile(run.theirs + "/big.bin", RandomBytes(4 << 20, 31));
    std::vector<uint8_t> old = RandomBytes(5000, 32);
    WriteFile(run.ours + "/big.bin", old);
    ASSERT_TRUE(run.Start("send big.bin"));
    Kermit k(run.port);
    Configure(k);
    k.SetRetryLimit(3);
    k.SetReceiveDirectory(run.ours);
    k.SetStatusProc([&](Transfer& t, bool, bool) {
      if (t.bytes_done() < 300000) return;
      if (kill_peer) {
        run.peer->Kill();
        t.SetBlockWait(18);  // nothing can come now: the silence is the test
      } else {
        t.Abort();
      }
    });
    EXPECT_FALSE(k.Receive(""));
    EXPECT_EQ(k.status_code(), kill_peer ? kStatusTooManyErrors : kStatusUserAbort);
    run.peer->Wait(testing::kPeerBoundMs);
    std::vector<std::string> listed;
    for (const auto& e : std::filesystem::directory_iterator(run.ours))
      listed.push_back(e.path().filename().string());
    EXPECT_EQ(listed, std::vector<std::string>{"big.bin"}) << kill_peer;
    EXPECT_TRUE(ReadFileOrDie(run.ours + "/big.bin") == old) << kill_peer;
  }
}

}  // namespace
}  // namespace serial
