// ASCII transfers against plain programs on the far end of a socat pty pair:
// `head -c N` takes an upload, `cat` makes a download.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/serial/ascii.h"
#include "platform/serial/testing/peer_harness.h"
#include "platform/serial/testing/temp_dir.h"

namespace serial {
namespace {

using testing::OurPort;
using testing::PeerProcess;
using testing::ReadFileOrDie;
using testing::SocatPair;
using testing::TempDir;
using testing::WriteFile;

std::vector<uint8_t> Text(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = i % 61 == 60 ? '\n' : static_cast<uint8_t>(' ' + i % 95);
  return v;
}

struct Case {
  std::vector<uint8_t> file;
  size_t arrives;  // bytes of the file that arrive
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (size_t n : {size_t{1}, size_t{127}, size_t{128}, size_t{129}, size_t{1} << 20})
    cases.push_back({Text(n), n});
  std::vector<uint8_t> z = Text(300);
  z[200] = 0x1A;  // the text ends here
  cases.push_back({z, 200});
  return cases;
}

TEST(AsciiInterop, UploadToHead) {
  if (!testing::HavePrograms({"socat", "head"})) GTEST_SKIP() << "socat missing";
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.file.size());
    TempDir dir;
    SocatPair pty(dir.path());
    ASSERT_TRUE(pty.ok());
    WriteFile(dir / "up.txt", c.file);
    OurPort port(pty.a());
    PeerProcess head({"sh", "-c", "head -c " + std::to_string(c.arrives) + " > got.txt"}, pty.b(),
                     dir.path());
    Ascii a(port.line());
    a.OptionsOn(kOptionAsciiStopAtCtrlZ);
    ASSERT_TRUE(a.Transmit(dir / "up.txt")) << a.StatusText();
    EXPECT_EQ(head.Wait(testing::kPeerBoundMs), 0) << head.Log();
    EXPECT_EQ(ReadFileOrDie(dir / "got.txt"),
              std::vector<uint8_t>(c.file.begin(), c.file.begin() + static_cast<long>(c.arrives)));
  }
}

TEST(AsciiInterop, DownloadFromCat) {
  if (!testing::HavePrograms({"socat", "cat"})) GTEST_SKIP() << "socat missing";
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.file.size());
    TempDir dir;
    SocatPair pty(dir.path());
    WriteFile(dir / "down.txt", c.file);
    WriteFile(dir / "got.txt", {'o', 'l', 'd'});
    OurPort port(pty.a());
    PeerProcess cat({"cat", "down.txt"}, pty.b(), dir.path());
    Ascii a(port.line());
    // Quiet ends a download: while bytes are still due the protocol's own
    // wait (a starved peer may pause for seconds), then a short one.
    a.SetBlockWait(182);
    a.SetStatusProc([&](Transfer& t, bool, bool) {
      if (t.bytes_done() >= static_cast<int64_t>(c.arrives)) t.SetBlockWait(18);
    });
    ASSERT_TRUE(a.Receive(dir / "got.txt")) << a.StatusText();
    EXPECT_EQ(cat.Wait(testing::kPeerBoundMs), 0);
    EXPECT_EQ(ReadFileOrDie(dir / "got.txt"),
              std::vector<uint8_t>(c.file.begin(), c.file.begin() + static_cast<long>(c.arrives)));
  }
}

TEST(AsciiInterop, NothingComingIsATimeoutAndKeepsTheOldFile) {
  if (!testing::HavePrograms({"socat"})) GTEST_SKIP() << "socat missing";
  TempDir dir;
  SocatPair pty(dir.path());
  WriteFile(dir / "got.txt", {'o', 'l', 'd'});
  OurPort port(pty.a());
  Ascii a(port.line());
  a.SetHandshakeWait(9);
  EXPECT_FALSE(a.Receive(dir / "got.txt"));
  EXPECT_EQ(a.StatusText(), "Timed out waiting for data");
  EXPECT_EQ(ReadFileOrDie(dir / "got.txt"), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

}  // namespace
}  // namespace serial
