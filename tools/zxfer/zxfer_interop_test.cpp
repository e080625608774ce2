// zxfer's exit codes against a real peer: 0 only for a completed transfer.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/serial/testing/peer_harness.h"
#include "platform/serial/testing/temp_dir.h"

namespace {

using serial::testing::kPeerBoundMs;
using serial::testing::PeerProcess;
using serial::testing::ReadFileOrDie;
using serial::testing::SocatPair;
using serial::testing::TempDir;

TEST(Zxfer, ExitsZeroOnlyForACompletedTransfer) {
  if (!serial::testing::HavePrograms({"socat", "rb", "sb"})) GTEST_SKIP() << "lrzsz missing";
  TempDir dir;
  SocatPair pty(dir.path());
  ASSERT_TRUE(pty.ok());
  // 5000 bytes fill no whole number of 128-byte or 1024-byte blocks, so the equality check below
  // also shows that the padding of the last block was cut off.
  auto data = serial::testing::RandomBytes(5000, 3);
  serial::testing::WriteFile(dir / "a.bin", data);
  serial::testing::WriteFile(dir / "b.bin", {1, 2, 3});
  std::filesystem::create_directory(dir / "in");
  {
    // The receiver sits on the other end of the pty and runs at the same time as the sender. Both
    // are gone when the block ends, which leaves the line without a peer for the cases below.
    PeerProcess rb({"rb"}, pty.b(), dir / "in");
    PeerProcess zxfer({ZXFER_PATH, "send", "ymodem", pty.a(), "a.bin", "b.bin"}, "", dir.path());
    EXPECT_EQ(zxfer.Wait(kPeerBoundMs), 0) << zxfer.Log();
    EXPECT_EQ(rb.Wait(kPeerBoundMs), 0) << rb.Log();
    EXPECT_EQ(ReadFileOrDie(dir / "in/a.bin"), data);
    EXPECT_EQ(ReadFileOrDie(dir / "in/b.bin"), (std::vector<uint8_t>{1, 2, 3}));
  }
  // One command line with its expected exit code and a piece of its message. An empty `says` is
  // found in any log, so --help is checked by its exit code alone.
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string says;  // on standard error
  } cases[] = {
      {{"--help"}, 0, ""},
      // Each refused before the line is touched: the device is not there.
      {{"send", "nosuch", dir / "no-device", "a.bin"}, 2, "unknown protocol nosuch"},
      {{"recv", "xmodem", dir / "no-device"}, 2, "recv xmodem needs one NAME"},
      {{"recv", "zmodem", dir / "no-device", "x"}, 2, "recv zmodem takes no NAME"},
      {{"--baud", "fast", "send", "xmodem", dir / "no-device", "a.bin"}, 2, "--baud fast"},
      {{"--wait"}, 2, "--wait needs a value"},
      {{"--dir", dir / "out", "recv", "ymodem", dir / "no-device"},
       2,
       "--dir " + dir / "out" + ": No such file or directory"},
      {{"--dir", dir / "a.bin", "recv", "kermit", dir / "no-device"}, 2, "not a directory"},
      {{"send", "xmodem", dir / "no-device", "a.bin"},
       2,
       "no-device: status 8003: Unable to open serial device"},
      // Failed transfers name the file, the code and its meaning.
      {{"--wait", "2", "--retries", "2", "recv", "xmodem", pty.a(), "x"},
       1,
       "x: status 1: Timed out waiting for data"},
      {{"send", "xmodem", pty.a(), "missing.bin"},
       1,
       "missing.bin: status 7: Unable to open file to send"},
  };
  for (const auto& c : cases) {
    // A case may have a single argument, as --help does, so args[1] is looked at only when it is
    // there.
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    std::vector<std::string> argv = {ZXFER_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // Runs in the temporary directory, where the bare names in the table are looked up. The
    // receive that must time out waits 2 ticks, about 0.11 seconds, with 2 retries, so it fails
    // soon.
    PeerProcess zxfer(argv, "", dir.path());
    EXPECT_EQ(zxfer.Wait(kPeerBoundMs), c.exit) << zxfer.Log();
    EXPECT_NE(zxfer.Log().find(c.says), std::string::npos) << zxfer.Log();
  }
}

// Kermit as the terminal program sets it up, against a peer both ways.
TEST(Zxfer, OffersKermit) {
  if (!serial::testing::HavePrograms({"socat", "gkermit"})) GTEST_SKIP() << "gkermit missing";
  TempDir dir;
  SocatPair pty(dir.path());
  ASSERT_TRUE(pty.ok());
  // With packets of at most 1024 characters, 70000 bytes need at least 69 of them, more than
  // Kermit's 64 sequence numbers, so the numbering wraps during the transfer.
  auto data = serial::testing::RandomBytes(70000, 4);
  serial::testing::WriteFile(dir / "k.bin", data);
  std::filesystem::create_directory(dir / "in");
  // A directory of its own, so that the file checked after the second transfer cannot be one left
  // by the first.
  std::filesystem::create_directory(dir / "back");
  {
    PeerProcess peer({"gkermit", "-i", "-P", "-q", "-w", "-r"}, pty.b(), dir / "in");
    PeerProcess zxfer({ZXFER_PATH, "send", "kermit", pty.a(), "k.bin"}, "", dir.path());
    EXPECT_EQ(zxfer.Wait(kPeerBoundMs), 0) << zxfer.Log();
    EXPECT_EQ(peer.Wait(kPeerBoundMs), 0) << peer.Log();
    EXPECT_EQ(ReadFileOrDie(dir / "in/k.bin"), data);
  }
  {
    // Sends the copy that the first half received into `in`, so this half depends on that one
    // having worked.
    PeerProcess peer({"gkermit", "-i", "-P", "-q", "-s", "k.bin"}, pty.b(), dir / "in");
    PeerProcess zxfer({ZXFER_PATH, "--dir", "back", "recv", "kermit", pty.a()}, "", dir.path());
    EXPECT_EQ(zxfer.Wait(kPeerBoundMs), 0) << zxfer.Log();
    EXPECT_EQ(peer.Wait(kPeerBoundMs), 0) << peer.Log();
    EXPECT_EQ(ReadFileOrDie(dir / "back/k.bin"), data);
  }
}

// A closed terminal (SIGHUP) ends a transfer as Ctrl-C does, instead of
// killing zxfer with its partial file and no word to the peer.
TEST(Zxfer, HangUpEndsTheTransferAsCtrlCDoes) {
  if (!serial::testing::HavePrograms({"socat", "sh"})) GTEST_SKIP() << "socat missing";
  TempDir dir;
  SocatPair pty(dir.path());
  ASSERT_TRUE(pty.ok());
  std::filesystem::create_directory(dir / "in");
  // `exec` puts zxfer in the place of the shell, so the signal reaches zxfer itself and the exit
  // code is its own. Only standard output goes to out.txt; the failure message still lands in the
  // log.
  PeerProcess zxfer(
      {"sh", "-c",
       std::string("exec ") + ZXFER_PATH + " --dir in recv zmodem " + pty.a() + " > out.txt"},
      "", dir.path());
  // Its first status line shows the signals are taken.
  for (int i = 0; i < 60000; ++i) {
    std::error_code missing;
    // file_size returns the largest value, not 0, when the file is missing, so the error code has
    // to be tested as well. It is set by the call on the left, which runs first.
    if (std::filesystem::file_size(dir / "out.txt", missing) > 0 && !missing) break;
    usleep(1000);
  }
  zxfer.Signal(SIGHUP);
  // Exit code 1 shows that zxfer came back through its own failure path; the default action of
  // SIGHUP would have ended it without one.
  EXPECT_EQ(zxfer.Wait(kPeerBoundMs), 1) << zxfer.Log();
  EXPECT_NE(zxfer.Log().find("User aborted while waiting"), std::string::npos) << zxfer.Log();
  EXPECT_TRUE(std::filesystem::is_empty(dir / "in"));
}

// The status lines carry the names the peer sent; a name made of terminal
// controls must reach the screen as harmless text, not as the controls.
TEST(Zxfer, PrintsAPeerNameWithoutItsControlBytes) {
  if (!serial::testing::HavePrograms({"socat", "sh"})) GTEST_SKIP() << "socat missing";
  TempDir dir;
  SocatPair pty(dir.path());
  ASSERT_TRUE(pty.ok());
  // Holds a sequence that sets a terminal's title and one that clears its screen, so printing it
  // raw would act on the terminal.
  const std::string name = "a\x1b]0;owned\x07\x1b[2Jb.txt";
  serial::testing::WriteFile(dir / name, {'x'});
  std::filesystem::create_directory(dir / "in");
  PeerProcess rx(
      {"sh", "-c",
       std::string("exec ") + ZXFER_PATH + " --dir in recv ymodem " + pty.b() + " > rx.out"},
      "", dir.path());
  // The quotes keep the shell from expanding the mask: zxfer gets a*.txt and finds the file
  // itself, and the control bytes need not stand in the command.
  PeerProcess tx(
      {"sh", "-c",
       std::string("exec ") + ZXFER_PATH + " send ymodem " + pty.a() + " 'a*.txt' > tx.out"},
      "", dir.path());
  EXPECT_EQ(tx.Wait(kPeerBoundMs), 0) << tx.Log();
  // The two ends differ on purpose: the sender ends with 0, while the receiver ends with 1 and
  // leaves nothing in `in`.
  EXPECT_EQ(rx.Wait(kPeerBoundMs), 1) << rx.Log();
  EXPECT_TRUE(std::filesystem::is_empty(dir / "in"));
  for (const char* out : {"rx.out", "tx.out"}) {
    std::ifstream f(dir / out, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(f), {}};
    // Without this an empty output would pass the loop below.
    EXPECT_NE(text.find("file="), std::string::npos) << out;
    for (char c : text) {
      // The cast keeps bytes from 80h up from turning negative and counting as controls. A line
      // feed is allowed because it ends each status line.
      bool control = static_cast<unsigned char>(c) < 0x20 && c != '\n';
      ASSERT_FALSE(control) << out << ": " << text;
    }
  }
}

}  // namespace
