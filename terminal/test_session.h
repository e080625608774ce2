// Shared fixture of the terminal's tests: the headless machine, a fresh
// working directory, and COM2 on a pty whose far end a test reads and
// writes, with a stand-in modem that answers every AT command OK.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/pc/headless.h"
#include "platform/serial/pty_pair.h"
#include "platform/serial/testing/peer_harness.h"
#include "platform/serial/testing/temp_dir.h"
#include "terminal/screen.h"
#include "terminal/session.h"

namespace terminal::testing {

// Reads the far end of the line on a thread, keeps everything it got, and
// answers each AT command line as a modem would: CONNECT 2400 to a dial, OK
// to the rest (unless told to stay quiet).
class FarEnd {
 public:
  explicit FarEnd(serial::PtyPair& pty, bool answer_at = true)
      : pty_(pty), answer_(answer_at), thread_([this] { Run(); }) {}
  ~FarEnd() {
    stop_ = true;
    thread_.join();
  }
  std::string Received() {
    std::lock_guard lock(mu_);
    return got_;
  }
  // Waits (bounded) until `text` has been received.
  bool WaitFor(const std::string& text, int timeout_ms = serial::testing::kPeerBoundMs) {
    for (int waited = 0; waited < timeout_ms; waited += 10) {
      if (Received().find(text) != std::string::npos) return true;
      usleep(10000);
    }
    return false;
  }

 private:
  void Run() {
    std::string line;
    while (!stop_) {
      pollfd p{pty_.master(), POLLIN, 0};
      if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
      char buf[512];
      ssize_t n = read(pty_.master(), buf, sizeof buf);
      if (n <= 0) continue;
      std::lock_guard lock(mu_);
      got_.append(buf, static_cast<size_t>(n));
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] != '\r') {
          line.push_back(buf[i]);
          continue;
        }
        if (answer_ && line.rfind("ATD", 0) == 0) {
          pty_.Send("\r\nCONNECT 2400\r\n");
        } else if (answer_ && line.rfind("AT", 0) == 0) {
          pty_.Send("\r\nOK\r\n");
        }
        line.clear();
      }
    }
  }

  serial::PtyPair& pty_;
  bool answer_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::string got_;
  std::thread thread_;
};

// The machine, a working directory and COM2 on a pty.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    setenv("ZEB_COM2", pty_.slave_path().c_str(), 1);
    SetColourScheme();
    SetTextAttr(RoleAttr(kRoleBackground));
    FullScreenWindow();
  }
  void TearDown() override {
    while (PopupWindow* top = TopPopup()) ClosePopup(top);
    std::filesystem::current_path(old_cwd_);
    unsetenv("ZEB_COM2");
  }
  // Opens COM2 as the start-up does, with the defaults.
  void OpenDefaultPort() {
    ASSERT_TRUE(OpenPort(s_, CommConfigRecord{}));
    InstallPortHooks(s_);
  }
  std::string Path(const std::string& name) const { return dir_ / name; }
  // Waits until the port holds `n` received bytes (what the far end sent has
  // crossed the pty), at most serial::testing::kPeerBoundMs.
  bool PortHolds(size_t n) {
    for (int waited = 0; waited < serial::testing::kPeerBoundMs; waited += 5) {
      if (s_.port.InCount() >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  pc::Headless h_;
  serial::testing::TempDir dir_;
  serial::PtyPair pty_;
  Session s_;
  std::filesystem::path old_cwd_;
};

}  // namespace terminal::testing
