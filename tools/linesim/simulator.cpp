#include "tools/linesim/simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string_view>
#include <tuple>

#include "platform/serial/pty_pair.h"

namespace linesim {
namespace {

using Clock = std::chrono::steady_clock;
volatile sig_atomic_t stop_requested = 0;

void OnSignal(int) {
  stop_requested = 1;
}

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
      .count();
}

void Verbose(const Options& o, const std::string& what) {
  if (o.verbose) std::fprintf(stderr, "linesim: %s\n", what.c_str());
}

// What one direction of the line holds between its two ends, as a modem's
// buffer does: while it is full, linesim reads nothing more from the side
// that sends, so that the sender is held back (its pty's buffer fills and
// its writes wait) as flow control would hold it on a real line.
constexpr size_t kLineBuffer = 2048;

// One direction of the line: bytes in, noise, a queue released at the
// throttled rate, bytes out.
class Flow {
 public:
  Flow(const Options& o, uint32_t seed) : o_(o), rng_(seed) {
    if (o.baud > 0) interval_us_ = 10'000'000 / o.baud;  // 10 bits a byte (8-N-1)
  }

  void Take(const uint8_t* data, size_t n, bool noisy) {
    for (size_t i = 0; i < n; ++i) {
      uint8_t b = data[i];
      if (noisy && passed_++ >= o_.clean) {
        if (o_.drop > 0 && unit_(rng_) < o_.drop) continue;
        if (o_.flip > 0 && unit_(rng_) < o_.flip) b ^= static_cast<uint8_t>(1u << (rng_() % 8));
      }
      queue_.push_back(b);
    }
  }
  void Push(std::string_view text) { queue_.insert(queue_.end(), text.begin(), text.end()); }
  void Clear() { queue_.clear(); }
  bool Empty() const { return queue_.empty(); }
  // How many more bytes the line takes in now.
  size_t Room() const { return queue_.size() < kLineBuffer ? kLineBuffer - queue_.size() : 0; }

  // Writes what is due to `fd`; returns the microseconds until the next byte
  // is due (-1: nothing waits).
  int64_t Release(int fd) {
    if (queue_.empty()) return -1;
    int64_t now = NowUs();
    size_t due = queue_.size();
    if (interval_us_ > 0) {
      // An idle line saves up no more than the loop's poll granularity.
      if (next_us_ < now - 20'000) next_us_ = now - 20'000;
      if (next_us_ > now) return next_us_ - now;
      due = std::min(due, static_cast<size_t>((now - next_us_) / interval_us_ + 1));
    }
    uint8_t buf[4096];
    due = std::min(due, sizeof buf);
    std::copy_n(queue_.begin(), due, buf);
    ssize_t w = write(fd, buf, due);
    if (w <= 0) return 10'000;  // the far end is not taking bytes now
    queue_.erase(queue_.begin(), queue_.begin() + w);
    if (interval_us_ > 0) next_us_ += w * interval_us_;
    return queue_.empty() ? -1 : (interval_us_ > 0 ? interval_us_ : 0);
  }

 private:
  const Options& o_;
  std::mt19937 rng_;
  std::uniform_real_distribution<double> unit_{0.0, 1.0};
  std::deque<uint8_t> queue_;
  uint64_t passed_ = 0;
  int64_t interval_us_ = 0;
  int64_t next_us_ = 0;
};

class File {
 public:
  explicit File(const std::string& path) {
    if (!path.empty()) f_ = std::fopen(path.c_str(), "wb");
    if (!f_) error_ = errno;
  }
  ~File() {
    if (f_) std::fclose(f_);
  }
  bool Failed(const std::string& path) const { return !path.empty() && !f_; }
  const char* Error() const { return std::strerror(error_); }
  void Put(const uint8_t* data, size_t n) {
    if (f_) {
      std::fwrite(data, 1, n, f_);
      std::fflush(f_);
    }
  }

 private:
  std::FILE* f_ = nullptr;
  int error_ = 0;
};

class Simulator {
 public:
  explicit Simulator(const Options& o)
      : o_(o),
        to_a_(o, o.seed),
        to_far_(o, o.seed * 2654435761u + 1),
        log_a_(o.log_a),
        log_b_(o.log_b) {}
  ~Simulator() { EndPeer(); }

  int Run();

 private:
  bool Start();
  void Link(const std::string& link, const std::string& target);
  bool StartPeer();
  void EndPeer();
  bool PeerEnded(int& status);
  int FarFd() const { return peer_pty_ ? peer_pty_->master() : (b_ ? b_->master() : -1); }

  void FromA(const uint8_t* data, size_t n);
  void CommandByte(uint8_t b);
  void Command(std::string line);
  void Dial(std::string number);
  void Result(int number, const std::string& word);
  void GoOnline();
  void HangUp();

  const Options& o_;
  std::unique_ptr<serial::PtyPair> a_, b_, peer_pty_;
  pid_t peer_ = -1;
  Flow to_a_, to_far_;
  File log_a_, log_b_;

  // Modem stand-in.
  bool echo_ = true, verbose_words_ = true;
  bool online_ = false;    // bytes from A go down the line
  bool call_up_ = false;   // a call exists (online, or escaped to command mode)
  std::string line_;       // command being typed
  int plus_ = 0;           // '+' bytes of a possible escape
  int64_t last_a_us_ = 0;  // when side A last sent a byte
};

bool Simulator::Start() {
  a_ = std::make_unique<serial::PtyPair>();
  if (!a_->ok()) return false;
  if (o_.second_pty) {
    b_ = std::make_unique<serial::PtyPair>();
    if (!b_->ok()) return false;
  }
  fcntl(a_->master(), F_SETFL, O_NONBLOCK);
  if (b_) fcntl(b_->master(), F_SETFL, O_NONBLOCK);
  Link(o_.link_a, a_->slave_path());
  if (b_) Link(o_.link_b, b_->slave_path());
  std::printf("%s\n", a_->slave_path().c_str());
  if (b_) std::printf("%s\n", b_->slave_path().c_str());
  std::fflush(stdout);
  return true;
}

void Simulator::Link(const std::string& link, const std::string& target) {
  if (link.empty()) return;
  unlink(link.c_str());
  if (symlink(target.c_str(), link.c_str()) != 0) std::perror(link.c_str());
}

bool Simulator::StartPeer() {
  peer_pty_ = std::make_unique<serial::PtyPair>();
  if (!peer_pty_->ok()) return false;
  fcntl(peer_pty_->master(), F_SETFL, O_NONBLOCK);
  std::string command = o_.peer;
  for (size_t at; (at = command.find("{pty}")) != std::string::npos;)
    command.replace(at, 5, peer_pty_->slave_path());
  Verbose(o_, "peer: " + command);
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    setsid();
    int tty = open(peer_pty_->slave_path().c_str(), O_RDWR);  // becomes the controlling tty
    if (tty < 0) _exit(127);
    dup2(tty, 0);
    dup2(tty, 1);
    if (tty > 2) close(tty);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  peer_ = pid;
  return true;
}

bool Simulator::PeerEnded(int& status) {
  if (peer_ < 0) return false;
  int st = 0;
  if (waitpid(peer_, &st, WNOHANG) != peer_) return false;
  peer_ = -1;
  status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return true;
}

void Simulator::EndPeer() {
  if (peer_ > 0) {
    kill(-peer_, SIGTERM);
    kill(peer_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (waitpid(peer_, nullptr, WNOHANG) == peer_) {
        peer_ = -1;
        break;
      }
      usleep(10'000);
    }
    if (peer_ > 0) {
      kill(-peer_, SIGKILL);
      kill(peer_, SIGKILL);
      waitpid(peer_, nullptr, 0);
      peer_ = -1;
    }
  }
  peer_pty_.reset();
}

// ---- the modem stand-in -----------------------------------------------------

void Simulator::Result(int number, const std::string& word) {
  Verbose(o_, "reply " + word);
  if (verbose_words_)
    to_a_.Push("\r\n" + word + "\r\n");
  else
    to_a_.Push(std::to_string(number) + "\r");
}

void Simulator::FromA(const uint8_t* data, size_t n) {
  log_a_.Put(data, n);
  int64_t now = NowUs();
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = data[i];
    if (!o_.modem || online_) {
      // The escape: guard time, "+++", guard time (checked in the loop).
      if (o_.modem) {
        bool quiet_before = now - last_a_us_ >= o_.guard_ms * 1000LL;
        if (b == '+' && (plus_ == 0 ? quiet_before : plus_ < 3))
          ++plus_;
        else
          plus_ = 0;
        last_a_us_ = now;
      }
      to_far_.Take(&b, 1, true);
    } else {
      CommandByte(b);
    }
  }
}

void Simulator::CommandByte(uint8_t b) {
  if (echo_) to_a_.Push(std::string(1, static_cast<char>(b)));
  if (b == '\r') {
    Command(std::move(line_));
    line_.clear();
  } else if (b == 8 || b == 127) {
    if (!line_.empty()) line_.pop_back();
  } else if (b != '\n' && line_.size() < 256) {
    line_.push_back(static_cast<char>(b));
  }
}

void Simulator::Command(std::string line) {
  while (!line.empty() && line.front() == ' ') line.erase(0, 1);
  if (line.size() < 2 || std::toupper(line[0]) != 'A' || std::toupper(line[1]) != 'T') return;
  Verbose(o_, "command " + line);
  size_t i = 2;
  auto number = [&] {
    int v = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])))
      v = v * 10 + (line[i++] - '0');
    return v;
  };
  while (i < line.size()) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i++])));
    switch (c) {
      case ' ':
        break;
      case 'E':
        echo_ = number() != 0;
        break;
      case 'V':
        verbose_words_ = number() != 0;
        break;
      case 'H':
        number();
        HangUp();
        break;
      case 'Z':
        number();
        HangUp();
        echo_ = verbose_words_ = true;
        break;
      case '&':
        if (i < line.size()) ++i;
        number();
        break;
      case 'S':
        number();
        if (i < line.size() && line[i] == '=') {
          ++i;
          number();
        } else if (i < line.size() && line[i] == '?') {
          ++i;
        }
        break;
      case 'T':
      case 'P':
      case 'M':
      case 'L':
      case 'X':
      case 'Q':
        number();
        break;
      case 'I':
        number();
        to_a_.Push("\r\nlinesim\r\n");
        break;
      case 'O':
        if (!call_up_) return Result(3, "NO CARRIER");
        return GoOnline();
      case 'D':
        return Dial(line.substr(i));
      default:
        return Result(4, "ERROR");
    }
  }
  Result(0, "OK");
}

void Simulator::Dial(std::string number) {
  std::string digits;
  for (char c : number)
    if (c != ' ' && c != '-' && c != '(' && c != ')') digits.push_back(c);
  if (!digits.empty() && (std::toupper(digits[0]) == 'T' || std::toupper(digits[0]) == 'P'))
    digits.erase(0, 1);
  auto it = o_.answers.find(digits);
  std::string outcome = it != o_.answers.end() ? it->second : o_.default_answer;
  if (outcome.empty()) outcome = (o_.peer.empty() && !b_) ? "NO CARRIER" : "CONNECT";
  Verbose(o_, "dial " + digits + ": " + outcome);
  static const std::map<std::string, int> kNumbers = {
      {"NO CARRIER", 3}, {"ERROR", 4}, {"NO DIALTONE", 6}, {"BUSY", 7}, {"NO ANSWER", 8}};
  if (outcome == "SILENT") return;
  if (auto n = kNumbers.find(outcome); n != kNumbers.end()) return Result(n->second, outcome);
  if (outcome.rfind("CONNECT", 0) != 0) return Result(4, "ERROR");
  if (!o_.peer.empty() && !StartPeer()) return Result(3, "NO CARRIER");
  if (o_.peer.empty() && !b_) return Result(3, "NO CARRIER");
  call_up_ = true;
  std::string word = outcome == "CONNECT" ? "CONNECT " + std::to_string(o_.speed) : outcome;
  static const std::map<uint32_t, int> kSpeeds = {
      {600, 9}, {1200, 5}, {2400, 10}, {4800, 11}, {9600, 12}};
  uint32_t speed = 0;
  if (word.size() > 8) speed = static_cast<uint32_t>(std::atol(word.c_str() + 8));
  auto s = kSpeeds.find(speed);
  Result(s != kSpeeds.end() ? s->second : 1, word);
  GoOnline();
}

void Simulator::GoOnline() {
  online_ = true;
  plus_ = 0;
  last_a_us_ = NowUs();
}

void Simulator::HangUp() {
  if (!call_up_) return;
  Verbose(o_, "hang-up");
  call_up_ = online_ = false;
  to_far_.Clear();
  EndPeer();
}

// ---- the loop -----------------------------------------------------------------

int Simulator::Run() {
  for (const auto& [option, path, file] :
       {std::tuple{"--log", o_.log_a, &log_a_}, {"--log-far", o_.log_b, &log_b_}}) {
    if (file->Failed(path)) {
      std::fprintf(stderr, "linesim: %s %s: %s\n", option, path.c_str(), file->Error());
      return 2;
    }
  }
  if (!Start()) {
    std::fprintf(stderr, "linesim: cannot make a pty: %s\n", std::strerror(errno));
    return 2;
  }
  if (!o_.modem && !o_.peer.empty() && !StartPeer()) return 2;
  int64_t deadline = o_.timeout_s > 0 ? NowUs() + o_.timeout_s * 1'000'000LL : 0;
  int exit_code = 0;
  bool ending = false;
  int64_t end_by = 0;
  uint8_t buf[4096];
  while (!stop_requested) {
    int64_t now = NowUs();
    if (deadline && now >= deadline) {
      std::fprintf(stderr, "linesim: timed out\n");
      exit_code = 3;
      break;
    }
    if (o_.modem && online_ && plus_ == 3 && now - last_a_us_ >= o_.guard_ms * 1000LL) {
      online_ = false;
      plus_ = 0;
      Verbose(o_, "escape");
      Result(0, "OK");
    }
    int status = 0;
    if (PeerEnded(status)) {
      Verbose(o_, "peer ended " + std::to_string(status));
      // What the peer wrote before it ended still goes down the line.
      for (ssize_t r; peer_pty_ && (r = read(peer_pty_->master(), buf, sizeof buf)) > 0;) {
        log_b_.Put(buf, static_cast<size_t>(r));
        to_a_.Take(buf, static_cast<size_t>(r), true);
      }
      peer_pty_.reset();
      if (o_.modem) {
        call_up_ = online_ = false;
        Result(3, "NO CARRIER");
      } else {
        ending = true;
        exit_code = status;
        end_by = now + 2'000'000;
      }
    }
    if (ending && (to_a_.Empty() || now >= end_by)) break;

    int far = FarFd();
    bool line_up = !o_.modem || call_up_;
    int64_t wait_a = to_a_.Release(a_->master());
    int64_t wait_far = (far >= 0 && line_up) ? to_far_.Release(far) : -1;
    int64_t wait_us = 50'000;
    for (int64_t w : {wait_a, wait_far})
      if (w >= 0) wait_us = std::min(wait_us, w);
    if (plus_ == 3) wait_us = std::min<int64_t>(wait_us, 10'000);

    // Bytes from A go down the line unless the modem stand-in takes them as
    // commands; from the far end they always do.
    const size_t room_a = (o_.modem && !online_) ? sizeof buf : to_far_.Room();
    const size_t room_far = to_a_.Room();
    pollfd fds[2] = {{a_->master(), static_cast<short>(room_a ? POLLIN : 0), 0},
                     {far, static_cast<short>(room_far ? POLLIN : 0), 0}};
    int nfds = (far >= 0 && line_up) ? 2 : 1;
    poll(fds, static_cast<nfds_t>(nfds), static_cast<int>((wait_us + 999) / 1000));
    if (fds[0].revents & POLLIN) {
      ssize_t r = read(a_->master(), buf, std::min(sizeof buf, room_a));
      if (r > 0) FromA(buf, static_cast<size_t>(r));
    }
    if (nfds == 2 && (fds[1].revents & POLLIN)) {
      ssize_t r = read(far, buf, std::min(sizeof buf, room_far));
      if (r > 0) {
        log_b_.Put(buf, static_cast<size_t>(r));
        if (!o_.modem || online_) to_a_.Take(buf, static_cast<size_t>(r), true);
      }
    }
    // A side that has closed polls as hung up; do not spin on it.
    if ((fds[0].revents & POLLHUP) || (nfds == 2 && (fds[1].revents & POLLHUP))) usleep(5'000);
  }
  if (!o_.link_a.empty()) unlink(o_.link_a.c_str());
  if (!o_.link_b.empty()) unlink(o_.link_b.c_str());
  return exit_code;
}

}  // namespace

int Run(const Options& options) {
  signal(SIGTERM, OnSignal);
  signal(SIGINT, OnSignal);
  signal(SIGPIPE, SIG_IGN);
  Simulator sim(options);
  return sim.Run();
}

}  // namespace linesim
