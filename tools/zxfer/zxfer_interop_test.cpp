// zxfer's exit codes against a real peer: 0 only for a completed transfer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/serial/testing/peer_harness.h"
#include "platform/serial/testing/temp_dir.h"

namespace {

using serial::testing::PeerProcess;
using serial::testing::ReadFileOrDie;
using serial::testing::SocatPair;
using serial::testing::TempDir;

TEST(Zxfer, ExitsZeroOnlyForACompletedTransfer) {
  if (!serial::testing::HavePrograms({"socat", "rb", "sb"})) GTEST_SKIP() << "lrzsz missing";
  TempDir dir;
  SocatPair pty(dir.path());
  ASSERT_TRUE(pty.ok());
  auto data = serial::testing::RandomBytes(5000, 3);
  serial::testing::WriteFile(dir / "a.bin", data);
  serial::testing::WriteFile(dir / "b.bin", {1, 2, 3});
  std::filesystem::create_directory(dir / "in");
  {
    PeerProcess rb({"rb"}, pty.b(), dir / "in");
    PeerProcess zxfer({ZXFER_PATH, "--wait", "36", "send", "ymodem", pty.a(), "a.bin", "b.bin"}, "",
                      dir.path());
    EXPECT_EQ(zxfer.Wait(60000), 0) << zxfer.Log();
    EXPECT_EQ(rb.Wait(60000), 0) << rb.Log();
    EXPECT_EQ(ReadFileOrDie(dir / "in/a.bin"), data);
    EXPECT_EQ(ReadFileOrDie(dir / "in/b.bin"), (std::vector<uint8_t>{1, 2, 3}));
  }
  {
    PeerProcess sb({"sb", "a.bin"}, pty.b(), dir.path());
    PeerProcess zxfer({ZXFER_PATH, "--wait", "36", "--dir", dir / "out", "recv", "ymodem", pty.a()},
                      "", dir.path());
    EXPECT_EQ(zxfer.Wait(60000), 1) << zxfer.Log();  // no directory "out": refused
    EXPECT_NE(zxfer.Log().find("Unable to create received file"), std::string::npos);
  }
  struct Case {
    std::vector<std::string> args;
    int exit;
  } cases[] = {
      {{"--wait", "2", "--retries", "2", "recv", "xmodem", pty.a(), "x"}, 1},  // nobody sends
      {{"send", "nosuch", pty.a(), "a.bin"}, 2},
      {{"send", "xmodem", dir / "no-device", "a.bin"}, 2},
      {{"recv", "xmodem", pty.a()}, 2},  // no name
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {ZXFER_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    PeerProcess zxfer(argv, "", dir.path());
    EXPECT_EQ(zxfer.Wait(30000), c.exit) << c.args[c.args.size() > 3 ? 1 : 0];
  }
}

// The status lines carry the names the peer sent; a name made of terminal
// controls must reach the screen as harmless text, not as the controls.
TEST(Zxfer, PrintsAPeerNameWithoutItsControlBytes) {
  if (!serial::testing::HavePrograms({"socat", "sh"})) GTEST_SKIP() << "socat missing";
  TempDir dir;
  SocatPair pty(dir.path());
  ASSERT_TRUE(pty.ok());
  const std::string name = "a\x1b]0;owned\x07\x1b[2Jb.txt";
  serial::testing::WriteFile(dir / name, {'x'});
  std::filesystem::create_directory(dir / "in");
  PeerProcess rx({"sh", "-c",
                  std::string("exec ") + ZXFER_PATH + " --wait 36 --dir in recv ymodem " + pty.b() +
                      " > rx.out"},
                 "", dir.path());
  PeerProcess tx({"sh", "-c",
                  std::string("exec ") + ZXFER_PATH + " --wait 36 send ymodem " + pty.a() +
                      " 'a*.txt' > tx.out"},
                 "", dir.path());
  EXPECT_EQ(tx.Wait(60000), 0) << tx.Log();
  EXPECT_EQ(rx.Wait(60000), 1) << rx.Log();
  EXPECT_TRUE(std::filesystem::is_empty(dir / "in"));
  for (const char* out : {"rx.out", "tx.out"}) {
    std::ifstream f(dir / out, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(f), {}};
    EXPECT_NE(text.find("file="), std::string::npos) << out;
    for (char c : text) {
      bool control = static_cast<unsigned char>(c) < 0x20 && c != '\n';
      ASSERT_FALSE(control) << out << ": " << text;
    }
  }
}

}  // namespace
