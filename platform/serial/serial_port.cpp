#include "platform/serial/serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/pc/runtime.h"
#include "platform/pc/settings.h"
#include "platform/serial/hayes_modem.h"

namespace serial {

const char* PortStatusText(int code) {
  static constexpr struct {
    int code;
    const char* text;
  } kTexts[] = {
      {kPortNotOpen, "Port not open"},
      {kPortBadIndex, "Invalid COM port"},
      {kPortNoDevice, "Unable to open serial device"},
      {kPortNotTty, "Device is not a serial port"},
      {kPortBadBaud, "Invalid baud rate"},
      {kPortBadParity, "Invalid parity"},
      {kPortBadDataBits, "Invalid data bits"},
      {kPortBadStopBits, "Invalid stop bits"},
      {kPortBadBuffer, "Invalid buffer size"},
      {kPortNoCharacter, "No character available"},
      {kPortWriteTimeout, "Timed out waiting for output"},
      {kPortOutputFull, "Output buffer full"},
      {kPortNoFifo, "UART has no FIFO"},
      {kModemNoCarrier, "NO CARRIER"},
      {kModemError, "ERROR"},
      {kModemNoDialtone, "NO DIALTONE"},
      {kModemBusy, "BUSY"},
      {kModemNoAnswer, "NO ANSWER"},
      {kModemNoReply, "No response from modem"},
      {kModemNumberTooLong, "Number too long to dial"},
  };
  for (const auto& t : kTexts)
    if (t.code == code) return t.text;
  return nullptr;
}

std::string ComDevicePath(int com) {
  std::string device = pc::ComSetting(com + 1);
  return device.empty() ? "/dev/ttyS" + std::to_string(com) : device;
}

bool IsPs2Class() {
  for (int n = 5; n <= 8; ++n)
    if (!pc::ComSetting(n).empty()) return true;
  return false;
}

namespace {

// The port table: every open port, closed by one exit procedure so that no
// way out of the program leaves a line raised. Ports may be opened and closed
// on several threads (a test runs both ends of a line), hence the lock.
struct PortTable {
  std::mutex lock;
  std::set<SerialPort*> ports;
  bool exit_proc_installed = false;
};

PortTable& Table() {
  static PortTable table;
  return table;
}

void RegisterPort(SerialPort* port) {
  PortTable& t = Table();
  std::lock_guard<std::mutex> hold(t.lock);
  t.ports.insert(port);
  if (t.exit_proc_installed) return;
  t.exit_proc_installed = true;
  pc::InstallExitProc([] {
    std::set<SerialPort*> open;
    {
      std::lock_guard<std::mutex> hold(Table().lock);
      Table().exit_proc_installed = false;
      open = Table().ports;  // Close() edits the table
    }
    for (SerialPort* p : open) p->Close();
  });
}

void UnregisterPort(SerialPort* port) {
  std::lock_guard<std::mutex> hold(Table().lock);
  Table().ports.erase(port);
}

bool SpeedOf(int32_t baud, speed_t& speed) {
  static constexpr struct {
    int32_t baud;
    speed_t speed;
  } kSpeeds[] = {{110, B110},     {150, B150},     {300, B300},      {600, B600},   {1200, B1200},
                 {1800, B1800},   {2400, B2400},   {4800, B4800},    {9600, B9600}, {19200, B19200},
                 {38400, B38400}, {57600, B57600}, {115200, B115200}};
  for (const auto& s : kSpeeds)
    if (s.baud == baud) {
      speed = s.speed;
      return true;
    }
  return false;
}

int ValidateLine(const LineSettings& line) {
  speed_t speed;
  if (!SpeedOf(line.baud, speed)) return kPortBadBaud;
  if (line.parity > kParitySpace) return kPortBadParity;
  if (line.data_bits < 5 || line.data_bits > 8) return kPortBadDataBits;
  if (line.stop_bits < 1 || line.stop_bits > 2) return kPortBadStopBits;
  return kPortOk;
}

}  // namespace

struct SerialPort::Saved {
  termios at_open{};
  bool have_at_open = false;
  termios regs{};
  bool have_regs = false;
  bool dtr = false, rts = false;
};

SerialPort::SerialPort() = default;
SerialPort::~SerialPort() {
  Close();
}

bool SerialPort::Open(int com, LineSettings line, uint16_t in_size, uint16_t out_size,
                      uint16_t options) {
  if (com < 0 || com > 7) {
    StatusCode = kPortBadIndex;
    return false;
  }
  return OpenDevice(ComDevicePath(com), com, line, in_size, out_size, options);
}

bool SerialPort::OpenDevice(const std::string& path, int com, LineSettings line, uint16_t in_size,
                            uint16_t out_size, uint16_t options) {
  Close();
  if (int bad = ValidateLine(line); bad != kPortOk) {
    StatusCode = bad;
    return false;
  }
  if (in_size == 0 || out_size == 0) {
    StatusCode = kPortBadBuffer;
    return false;
  }
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    StatusCode = kPortNoDevice;
    return false;
  }
  if (!isatty(fd)) {
    ::close(fd);
    StatusCode = kPortNotTty;
    return false;
  }
  fd_ = fd;
  com_ = com;
  path_ = path;
  in_size_ = in_size;
  out_size_ = out_size;
  options_ = options;
  in_.assign(in_size, 0);
  out_.assign(out_size, 0);
  in_head_ = in_count_ = out_head_ = out_count_ = 0;
  hw_options_ = 0;
  sw_flow_ = xoff_sent_ = xoff_got_ = rts_lowered_ = false;
  detached_ = line_failed_ = abort_latched_ = protocol_active_ = false;
  fifo_on_ = false;
  saved_ = std::make_unique<Saved>();
  saved_->have_at_open = tcgetattr(fd_, &saved_->at_open) == 0;

  int bits = 0;
  has_modem_lines_ = ioctl(fd_, TIOCMGET, &bits) == 0;
  dtr_ = has_modem_lines_ && (bits & TIOCM_DTR);
  rts_ = has_modem_lines_ && (bits & TIOCM_RTS);

  serial_struct info{};
  if (ioctl(fd_, TIOCGSERIAL, &info) == 0) {
    base_ = static_cast<uint16_t>(info.port);
    // The driver's type numbers for these four are the classes themselves.
    uart_ = (info.type >= PORT_8250 && info.type <= PORT_16550A) ? static_cast<UartKind>(info.type)
                                                                 : kUartNone;
  } else {
    base_ = 0;
    uart_ = kUartNone;
  }

  ApplyLine(line);
  line_ = line;
  if (options_ & kOptRaiseOnOpen) {
    SetDtr(true);
    SetRts(true);
  }
  tcflush(fd_, TCIOFLUSH);
  RegisterPort(this);
  StatusCode = kPortOk;
  return true;
}

void SerialPort::Close() {
  if (fd_ < 0) return;
  PumpOut();  // what the device takes now; a close does not wait for the line
  if (options_ & kOptDropOnClose) {
    SetDtr(false);
    SetRts(false);
  }
  if ((options_ & kOptRestoreOnClose) && saved_ && saved_->have_at_open)
    tcsetattr(fd_, TCSANOW, &saved_->at_open);
  ::close(fd_);
  fd_ = -1;
  UnregisterPort(this);
  in_count_ = out_count_ = 0;
  fifo_on_ = false;
}

// Puts the settings on the device. A pty refuses parity and data bits other
// than 8 (EINVAL) and ignores some it accepts; the port keeps what was asked
// in line_ either way, so the refusal is tried again without those fields and
// is not a failure.
bool SerialPort::ApplyLine(const LineSettings& line) {
  termios t{};
  if (tcgetattr(fd_, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= kSizes[line.data_bits - 5];
  switch (line.parity) {
    case kParityOdd:
      t.c_cflag |= PARENB | PARODD;
      break;
    case kParityEven:
      t.c_cflag |= PARENB;
      break;
    case kParityMark:
      t.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case kParitySpace:
      t.c_cflag |= PARENB | CMSPAR;
      break;
    default:
      break;
  }
  if (line.stop_bits == 2) t.c_cflag |= CSTOPB;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);  // flow control is the port's own
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  speed_t speed = B1200;
  SpeedOf(line.baud, speed);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  if (tcsetattr(fd_, TCSANOW, &t) == 0) return true;
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR);
  t.c_cflag |= CS8;
  return tcsetattr(fd_, TCSANOW, &t) == 0;
}

bool SerialPort::SetLine(LineSettings line) {
  if (fd_ < 0) {
    StatusCode = kPortNotOpen;
    return false;
  }
  if (int bad = ValidateLine(line); bad != kPortOk) {
    StatusCode = bad;
    return false;
  }
  PumpOut();
  ApplyLine(line);
  line_ = line;
  StatusCode = kPortOk;
  return true;
}

bool SerialPort::EnableFifo(uint8_t fcr) {
  (void)fcr;  // the driver picks its own trigger level
  if (fd_ < 0 || uart_ != kUart16550A) {
    StatusCode = fd_ < 0 ? kPortNotOpen : kPortNoFifo;
    return false;
  }
  fifo_on_ = true;
  StatusCode = kPortOk;
  return true;
}

uint64_t SerialPort::NowMs() const {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// ---- pumping -------------------------------------------------------------

void SerialPort::Pump() {
  if (fd_ < 0 || detached_) return;
  PumpIn();
  PumpOut();
}

void SerialPort::PumpIn() {
  // A read of an empty pty first waits for the kernel to pass on what the far
  // side has just written, a round trip through a kernel worker that takes a
  // millisecond or more on a busy machine; asked after every packet, that
  // wait alone sets the pace of a transfer. The count of bytes waiting costs
  // no such wait, so the device is read only when it holds something (a wait
  // for input polls, and the poll passes the far side's bytes on). A device
  // that cannot count is read as before. Once the far side has hung up, the
  // device is read whatever the count says: what it wrote before it went may
  // still be on its way, and only a read takes it.
  int waiting = 0;
  const bool counted = ioctl(fd_, FIONREAD, &waiting) == 0;
  if (counted && waiting <= 0 && !line_failed_) return;
  size_t want = counted && waiting > 0 ? static_cast<size_t>(waiting) : SIZE_MAX;
  uint8_t buf[1024];
  while (in_count_ < in_.size() && want > 0) {
    size_t room = std::min(in_.size() - in_count_, want);
    ssize_t r = ::read(fd_, buf, std::min(room, sizeof buf));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      // 0 is "nothing there" in raw mode (VMIN 0, VTIME 0); EIO means the far
      // side of a pty has gone.
      if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) line_failed_ = true;
      break;
    }
    line_failed_ = false;
    if (sw_flow_) {
      for (ssize_t i = 0; i < r; ++i) {
        uint8_t b = buf[i];
        if (b == kXon || b == kXoff) {
          xoff_got_ = b == kXoff;
          continue;
        }
        in_[(in_head_ + in_count_) % in_.size()] = b;
        ++in_count_;
      }
    } else {
      // In at most two runs (the ring wraps once), not a division per byte.
      const size_t tail = (in_head_ + in_count_) % in_.size();
      const size_t first = std::min(static_cast<size_t>(r), in_.size() - tail);
      std::copy_n(buf, first, &in_[tail]);
      std::copy_n(buf + first, static_cast<size_t>(r) - first, &in_[0]);
      in_count_ += static_cast<size_t>(r);
    }
    UpdateInputFlow();
    if (counted) want -= static_cast<size_t>(r);
    if (static_cast<size_t>(r) < std::min(room, sizeof buf)) break;
  }
}

void SerialPort::PumpOut() {
  if (fd_ < 0) return;
  while (out_count_ > 0 && !OutputHeld()) {
    size_t run = std::min(out_count_, out_.size() - out_head_);
    ssize_t w = ::write(fd_, &out_[out_head_], run);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) line_failed_ = true;
      break;
    }
    out_head_ = (out_head_ + static_cast<size_t>(w)) % out_.size();
    out_count_ -= static_cast<size_t>(w);
  }
}

// The input thresholds: at `full` the far side is stopped (XOFF, RTS down),
// at `resume` it may go on.
void SerialPort::UpdateInputFlow() {
  if (sw_flow_) {
    if (!xoff_sent_ && in_count_ >= sw_full_) {
      SendNow(kXoff);
      xoff_sent_ = true;
    } else if (xoff_sent_ && in_count_ <= sw_resume_) {
      SendNow(kXon);
      xoff_sent_ = false;
    }
  }
  if (hw_options_ & kHwUseRts) {
    if (!rts_lowered_ && in_count_ >= hw_full_) {
      SetModemBit(TIOCM_RTS, false);
      rts_lowered_ = true;
    } else if (rts_lowered_ && in_count_ <= hw_resume_) {
      rts_lowered_ = false;
      SetModemBit(TIOCM_RTS, rts_);
    }
  }
}

// Flow-control bytes go ahead of the output ring, as a UART driver sends them.
void SerialPort::SendNow(uint8_t byte) {
  for (int tries = 0; tries < 100; ++tries) {
    ssize_t w = ::write(fd_, &byte, 1);
    if (w == 1) return;
    if (w < 0 && errno != EINTR && errno != EAGAIN) return;
    pollfd pfd{fd_, POLLOUT, 0};
    poll(&pfd, 1, 10);
  }
}

bool SerialPort::OutputHeld() {
  if (sw_flow_ && xoff_got_) return true;
  if ((hw_options_ & kHwRequireCts) && !Cts()) return true;
  return false;
}

size_t SerialPort::TakeIn(uint8_t* data, size_t n) {
  size_t got = 0;
  while (got < n && in_count_ > 0) {
    size_t run = std::min({n - got, in_count_, in_.size() - in_head_});
    std::copy_n(&in_[in_head_], run, data + got);
    in_head_ = (in_head_ + run) % in_.size();
    in_count_ -= run;
    got += run;
  }
  if (got) UpdateInputFlow();
  return got;
}

// Waits at most `timeout_ms` (in slices, so that the abort procedure is
// polled) for the device to have something the rings can take: input while
// the input ring has room, output room while the output ring has bytes that
// flow control lets go. False when the abort procedure asked to stop.
bool SerialPort::WaitIo(int timeout_ms) {
  short events = 0;
  if (in_count_ < in_.size()) events |= POLLIN;
  if (out_count_ > 0 && !OutputHeld()) events |= POLLOUT;
  pollfd pfd{fd_, events, 0};
  // A pty whose far side has closed reads as empty and polls as hung up.
  if (poll(&pfd, 1, std::clamp(timeout_ms, 0, 20)) > 0 && (pfd.revents & (POLLHUP | POLLERR)))
    line_failed_ = true;
  return !PollAbort();
}

bool SerialPort::PollAbort() {
  if (abort_latched_) return true;
  if (abort_proc_ && abort_proc_()) abort_latched_ = true;
  return abort_latched_;
}

bool SerialPort::AbortRequested() {
  bool abort = PollAbort();
  abort_latched_ = false;
  return abort;
}

// ---- byte and block I/O ---------------------------------------------------

bool SerialPort::CharReady() {
  Pump();
  return in_count_ > 0;
}

bool SerialPort::GetChar(uint8_t& byte) {
  if (fd_ < 0) {
    StatusCode = kPortNotOpen;
    return false;
  }
  Pump();
  if (TakeIn(&byte, 1) == 1) {
    StatusCode = kPortOk;
    return true;
  }
  StatusCode = kPortNoCharacter;
  return false;
}

bool SerialPort::TransReady() {
  Pump();
  return fd_ >= 0 && out_count_ < out_.size();
}

bool SerialPort::PutChar(uint8_t byte) {
  if (fd_ < 0) {
    StatusCode = kPortNotOpen;
    return false;
  }
  Pump();
  if (out_count_ >= out_.size()) {
    StatusCode = kPortOutputFull;
    return false;
  }
  out_[(out_head_ + out_count_) % out_.size()] = byte;
  ++out_count_;
  PumpOut();
  StatusCode = kPortOk;
  return true;
}

size_t SerialPort::InCount() {
  Pump();
  return in_count_;
}

size_t SerialPort::OutCount() {
  Pump();
  return out_count_;
}

bool SerialPort::ReadByte(uint8_t& byte, int timeout_ms) {
  return ReadSome(&byte, 1, timeout_ms);
}

size_t SerialPort::ReadSome(uint8_t* data, size_t n, int timeout_ms) {
  if (n == 0 || !WaitInput(timeout_ms)) return 0;
  return TakeIn(data, n);
}

bool SerialPort::PeekByte(uint8_t& byte, int timeout_ms) {
  if (!WaitInput(timeout_ms)) return false;
  byte = in_[in_head_];
  return true;
}

// Waits at most `timeout_ms` for the input ring to hold a byte; sets
// StatusCode either way.
bool SerialPort::WaitInput(int timeout_ms) {
  if (fd_ < 0) {
    StatusCode = kPortNotOpen;
    return false;
  }
  // Bytes already in the ring are taken without asking the device again, so
  // that a protocol reading byte by byte costs no system call per byte.
  if (in_count_ > 0) {
    if (out_count_ > 0) PumpOut();
    StatusCode = kPortOk;
    return true;
  }
  uint64_t deadline = NowMs() + static_cast<uint64_t>(std::max(timeout_ms, 0));
  for (;;) {
    Pump();
    if (in_count_ > 0) {
      StatusCode = kPortOk;
      return true;
    }
    if (line_failed_) {
      StatusCode = kStatusLineFailed;
      return false;
    }
    uint64_t now = NowMs();
    if (now >= deadline) {
      StatusCode = kStatusTimeout;
      return false;
    }
    if (!WaitIo(static_cast<int>(deadline - now))) {
      StatusCode = kStatusUserAbort;
      return false;
    }
  }
}

bool SerialPort::Write(const uint8_t* data, size_t n) {
  if (fd_ < 0) {
    StatusCode = kPortNotOpen;
    ReportError(StatusCode);
    return false;
  }
  uint64_t last_progress = NowMs();
  while (n > 0) {
    Pump();
    size_t room = out_.size() - out_count_;
    if (room > 0) {
      size_t take = std::min(room, n);
      const size_t tail = (out_head_ + out_count_) % out_.size();
      const size_t first = std::min(take, out_.size() - tail);
      std::copy_n(data, first, &out_[tail]);
      std::copy_n(data + first, take - first, &out_[0]);
      out_count_ += take;
      data += take;
      n -= take;
      last_progress = NowMs();
      PumpOut();
      continue;
    }
    int code = kPortOk;
    if (line_failed_)
      code = kStatusLineFailed;
    else if (NowMs() - last_progress >= static_cast<uint64_t>(write_timeout_ms_))
      code = kPortWriteTimeout;
    else if (!WaitIo(write_timeout_ms_))
      code = kStatusUserAbort;
    if (code != kPortOk) {
      ReportError(code);
      return false;
    }
    if (out_count_ < out_.size()) last_progress = NowMs();
  }
  StatusCode = kPortOk;
  return true;
}

void SerialPort::DrainOutput() {
  if (fd_ < 0) return;
  uint64_t last_progress = NowMs();
  size_t last_left = SIZE_MAX;
  for (;;) {
    Pump();
    int queued = 0;
    if (ioctl(fd_, TIOCOUTQ, &queued) != 0) queued = 0;
    size_t left = out_count_ + static_cast<size_t>(std::max(queued, 0));
    if (left == 0 || line_failed_) break;
    if (left != last_left) {
      last_left = left;
      last_progress = NowMs();
    } else if (NowMs() - last_progress >= static_cast<uint64_t>(write_timeout_ms_)) {
      break;
    }
    if (!WaitIo(20)) break;
  }
  // A real UART still holds its shift register; a pty has none to wait for.
  if (uart_ != kUartNone && out_count_ == 0) tcdrain(fd_);
}

void SerialPort::FlushInput() {
  if (fd_ < 0) return;
  tcflush(fd_, TCIFLUSH);
  in_head_ = in_count_ = 0;
  UpdateInputFlow();
}

void SerialPort::FlushOutput() {
  if (fd_ < 0) return;
  tcflush(fd_, TCOFLUSH);
  out_head_ = out_count_ = 0;
}

void SerialPort::ReportError(int code) {
  if (error_proc_ && code != kPortOk) error_proc_(*this, code);
  StatusCode = code;
}

// ---- modem lines ------------------------------------------------------------

void SerialPort::SetModemBit(int bit, bool on) {
  if (fd_ < 0 || !has_modem_lines_) return;
  ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit);
}

bool SerialPort::ModemBit(int bit, bool fallback) {
  int bits = 0;
  if (fd_ < 0 || !has_modem_lines_ || ioctl(fd_, TIOCMGET, &bits) != 0) return fallback;
  return (bits & bit) != 0;
}

void SerialPort::SetDtr(bool on) {
  dtr_ = on;
  SetModemBit(TIOCM_DTR, on);
}

void SerialPort::SetRts(bool on) {
  rts_ = on;
  if (!rts_lowered_) SetModemBit(TIOCM_RTS, on);
}

bool SerialPort::Cts() {
  return ModemBit(TIOCM_CTS, true);
}
bool SerialPort::Dsr() {
  return ModemBit(TIOCM_DSR, true);
}
bool SerialPort::Dcd() {
  return ModemBit(TIOCM_CAR, true);
}

// ---- flow control -----------------------------------------------------------

void SerialPort::HwFlowOn(uint16_t full, uint16_t resume, uint16_t options) {
  hw_options_ = options;
  hw_full_ = full;
  hw_resume_ = resume;
  Pump();
  UpdateInputFlow();
}

void SerialPort::HwFlowOff() {
  hw_options_ = 0;
  if (rts_lowered_) {
    rts_lowered_ = false;
    SetModemBit(TIOCM_RTS, rts_);
  }
}

void SerialPort::SwFlowOn(uint16_t full, uint16_t resume) {
  sw_flow_ = true;
  sw_full_ = full;
  sw_resume_ = resume;
  xoff_got_ = false;
  Pump();
  UpdateInputFlow();
}

void SerialPort::SwFlowOff() {
  if (xoff_sent_ && fd_ >= 0) SendNow(kXon);
  sw_flow_ = xoff_sent_ = xoff_got_ = false;
}

// ---- DOS shell --------------------------------------------------------------

void SerialPort::SaveRegisters() {
  if (fd_ < 0) return;
  saved_->have_regs = tcgetattr(fd_, &saved_->regs) == 0;
  saved_->dtr = dtr_;
  saved_->rts = rts_;
}

void SerialPort::RestoreRegisters() {
  if (fd_ < 0 || !saved_->have_regs) return;
  tcsetattr(fd_, TCSANOW, &saved_->regs);
  SetDtr(saved_->dtr);
  SetRts(saved_->rts);
}

void SerialPort::Detach() {
  detached_ = true;
}

void SerialPort::Attach() {
  if (!detached_) return;
  detached_ = false;
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

}  // namespace serial
