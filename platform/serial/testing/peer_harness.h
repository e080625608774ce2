// Interop-test helpers: pty pairs from socat, peer programs (lrzsz, C-Kermit,
// gkermit, or a shell command) run on one end of a pair, and our own side
// opened as a SerialPort on the other end.
//
// Every wait is bounded and every process started here is ended by its own
// process id when its object goes, so a stuck peer can fail a test but never
// hang it. Typical use:
//
//   if (!HavePrograms({"socat", "sx"})) GTEST_SKIP() << "socat or lrzsz missing";
//   TempDir dir;
//   SocatPair pty(dir.path());                 // dir/ttyA and dir/ttyB
//   PeerProcess rx({"rx", "-c", "got.bin"}, pty.b(), dir / "recv");
//   OurPort port(pty.a());                     // a SerialPort at 115200 8-N-1
//   Xmodem x(port.line());  ... x.Transmit(...);
//   EXPECT_EQ(rx.Wait(30000), 0) << rx.Log();
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/serial/line.h"

namespace serial {
class SerialPort;
}

namespace serial::testing {

// Bounds of the waits on peers and their tools that only a fault runs out.
// On a machine whose every core is busy a peer may be starved for seconds,
// so they are generous; the event waited for (a peer ending, a pty
// appearing) ends each such wait long before.
inline constexpr int kPeerBoundMs = 300000;

// The path of peer_drain_shim, for peers started by other means (the line
// simulator's --peer): put "LD_PRELOAD=<path>" before the command.
const char* PeerDrainShim();

// True when every program is found on PATH.
bool HavePrograms(const std::vector<std::string>& programs);

// A pty pair made by socat (raw, no echo): two tty devices, linked as
// `dir`/ttyA and `dir`/ttyB, joined back to back. ok() is false when socat
// did not bring the links up within kPeerBoundMs. The pair holds both
// devices open itself, so that a peer ending (and closing its side) does not
// make socat end before it has passed on the peer's last bytes.
class SocatPair {
 public:
  explicit SocatPair(const std::string& dir);
  ~SocatPair();
  SocatPair(const SocatPair&) = delete;
  SocatPair& operator=(const SocatPair&) = delete;

  bool ok() const { return ok_; }
  const std::string& a() const { return a_; }
  const std::string& b() const { return b_; }

 private:
  int pid_ = -1;
  bool ok_ = false;
  std::string a_, b_;
  int hold_a_ = -1, hold_b_ = -1;
};

// A program run in directory `cwd` with standard input and output on the
// tty device `tty` (in a session of its own, so the tty is not its
// controlling terminal) and standard error kept in a log. `argv[0]` is
// looked up on PATH; {"sh", "-c", "..."} runs a command line. Peers run with
// peer_drain_shim preloaded, which keeps the output a peer flushes on its way
// out (on a real line those bytes have left; on a pty they would be lost).
class PeerProcess {
 public:
  PeerProcess(const std::vector<std::string>& argv, const std::string& tty, const std::string& cwd);
  ~PeerProcess();  // kills the peer if it still runs
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Waits at most `timeout_ms` for the peer to end: its exit code, 128 + the
  // signal when a signal ended it, or -1 when it still runs (it is then
  // killed, so a later Wait gives 128 + 9).
  int Wait(int timeout_ms);
  // Ends the peer at once (SIGKILL).
  void Kill();
  // Sends the peer `sig` (while it runs).
  void Signal(int sig);
  // What the peer wrote on standard error.
  std::string Log() const;

 private:
  int pid_ = -1;
  int status_ = -1;
  std::string log_path_;
};

// Our end of the line: a SerialPort opened on `tty` at 115200 8-N-1 with the
// terminal program's buffer sizes.
class OurPort {
 public:
  explicit OurPort(const std::string& tty);
  ~OurPort();
  bool ok() const;
  Line& line();
  SerialPort& port() { return *port_; }

 private:
  std::unique_ptr<SerialPort> port_;
};

}  // namespace serial::testing
