// The serial port: COM1 to COM8 over a Linux tty device, with the input and
// output buffers, flow control, modem lines and hooks the terminal program
// expects of a UART driver.
//
// The device of COM<n> is named by ZEB_COM<n>, else /dev/ttyS<n-1>.
//
// How a DOS UART driver's duties map onto a tty here:
// - The input buffer (4096 bytes for the terminal) and the output buffer
//   (2078) are the port's own rings. Every operation first moves what the
//   device has into the input ring and what the output ring holds into the
//   device ("pumping"); nothing runs in the background, so bytes wait in the
//   kernel's buffers between calls, as they would wait in a UART's FIFO.
// - Line settings are kept by the port. A pty refuses parity and 7 data bits
//   and has no DTR or RTS: the port keeps what was asked and reports it, and
//   such refusals are not failures.
// - XON/XOFF and RTS/CTS are done by the port against its own input ring and
//   its thresholds (buffer-full and resume counts), not by the kernel, so the
//   thresholds mean what they say on any device. Received XON/XOFF bytes are
//   flow control while software flow is on and never reach the reader.
// - The UART class and FIFO are the kernel driver's: UartClass() reports the
//   type the driver gives (0 for a device without a UART, such as a pty or a
//   USB adapter), and EnableFifo() only records the switch when the UART is a
//   16550A, because the driver already runs the FIFO.
// - "Taking the port off its interrupt" (Detach) stops the pumping; bytes
//   received meanwhile are dropped when it is attached again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial/line.h"
#include "platform/serial/status.h"

namespace serial {

// Port status codes, beside the toolkit's shared ones (status.h): a port
// wait that times out leaves kStatusTimeout, an abort kStatusUserAbort, a
// failed device kStatusLineFailed.
enum PortStatus : int {
  kPortOk = kStatusOk,
  kPortNotOpen = 8001,
  kPortBadIndex = 8002,
  kPortNoDevice = 8003,
  kPortNotTty = 8004,
  kPortBadBaud = 8005,
  kPortBadParity = 8006,
  kPortBadDataBits = 8007,
  kPortBadStopBits = 8008,
  kPortBadBuffer = 8009,
  kPortNoCharacter = 8010,
  kPortWriteTimeout = 8012,
  kPortOutputFull = 8015,
  kPortNoFifo = 8016,
};

// The text of a port or modem code; nullptr for a code that is not one.
// StatusCodeText gives these too.
const char* PortStatusText(int code);

enum Parity : uint8_t { kParityNone = 0, kParityOdd, kParityEven, kParityMark, kParitySpace };

struct LineSettings {
  int32_t baud = 1200;
  uint8_t parity = kParityNone;
  uint8_t data_bits = 8;
  uint8_t stop_bits = 1;
  friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// Bits of the port's option word that the port itself acts on; the other bits
// are kept and handed back unchanged.
inline constexpr uint16_t kOptRestoreOnClose = 0x10;  // put back the device state saved at open
inline constexpr uint16_t kOptDropOnClose = 0x20;     // lower DTR and RTS when closing
inline constexpr uint16_t kOptRaiseOnOpen = 0x40;     // raise DTR and RTS when opening

// Hardware-flow option bits.
inline constexpr uint16_t kHwUseRts = 0x02;      // lower RTS while the input ring is full
inline constexpr uint16_t kHwRequireCts = 0x08;  // send only while CTS is up

// UART classes as the terminal program reads them.
enum UartKind : int { kUartNone = 0, kUart8250B, kUart16450, kUart16550, kUart16550A };

inline constexpr uint8_t kXon = 0x11;
inline constexpr uint8_t kXoff = 0x13;

// The device path of COM index `com` (0 = COM1 ... 7 = COM8).
std::string ComDevicePath(int com);
// Whether COM5 to COM8 are offered: true when any of ZEB_COM5..ZEB_COM8 is set.
bool IsPs2Class();

class SerialPort : public Line {
 public:
  using AbortProc = std::function<bool()>;
  using ErrorProc = std::function<void(SerialPort&, int&)>;

  SerialPort();
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens COM index `com` (0..7). False, with StatusCode set and nothing left
  // open, on a bad setting or a device that cannot be opened.
  bool Open(int com, LineSettings line, uint16_t in_size, uint16_t out_size, uint16_t options);
  // The same on a device path (tests, tools); the COM index reads back as `com`.
  bool OpenDevice(const std::string& path, int com, LineSettings line, uint16_t in_size,
                  uint16_t out_size, uint16_t options);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Kept settings. SetLine changes the open line; false for a refused value.
  LineSettings Settings() const { return line_; }
  bool SetLine(LineSettings line);
  int Com() const { return com_; }
  uint16_t InSize() const { return in_size_; }
  uint16_t OutSize() const { return out_size_; }
  uint16_t Options() const { return options_; }
  // The UART's I/O address as the driver reports it; 0 when it has none.
  uint16_t BaseAddress() const { return base_; }
  UartKind UartClass() const { return uart_; }
  // Switches the FIFO on with a trigger level (the FIFO control value, 41h for
  // 4 bytes); only a 16550A has a usable one. False otherwise.
  bool EnableFifo(uint8_t fcr);
  bool FifoOn() const { return fifo_on_; }
  const std::string& DevicePath() const { return path_; }
  // The device's descriptor (-1 when closed), for a caller that waits on the
  // line and the keyboard at once.
  int Fd() const { return fd_; }

  // Terminal-style byte I/O; none of these waits.
  bool CharReady();
  // Takes one byte; StatusCode 0 when one was taken, kPortNoCharacter if none.
  bool GetChar(uint8_t& byte);
  // Whether the output ring has room for one byte.
  bool TransReady();
  bool PutChar(uint8_t byte);
  // Bytes waiting in the input ring (after pumping) and queued for output.
  size_t InCount();
  size_t OutCount();

  // Line.
  bool ReadByte(uint8_t& byte, int timeout_ms) override;
  size_t ReadSome(uint8_t* data, size_t n, int timeout_ms) override;
  bool Write(const uint8_t* data, size_t n) override;
  void FlushInput() override;
  void DrainOutput() override;
  uint32_t Baud() const override { return static_cast<uint32_t>(line_.baud); }
  bool AbortRequested() override;
  uint64_t NowMs() const override;

  // Like ReadByte, but leaves the byte to be taken.
  bool PeekByte(uint8_t& byte, int timeout_ms);
  // Drops everything queued for sending.
  void FlushOutput() override;
  // Write gives up when the output has made no progress for this long.
  void SetWriteTimeout(int ms) { write_timeout_ms_ = ms; }

  // Modem lines. On a device without them (a pty) the set states are kept by
  // the port and read back as set; CTS, DSR and DCD then read as up.
  void SetDtr(bool on);
  void SetRts(bool on);
  bool Dtr() const { return dtr_; }
  // RTS as the line is now: down while hardware flow control holds it.
  bool Rts() const { return rts_ && !rts_lowered_; }
  bool Cts();
  bool Dsr();
  bool Dcd();
  // Whether the device has modem lines at all (false on a pty).
  bool HasModemLines() const { return has_modem_lines_; }

  // Flow control. `full` and `resume` are counts of the input ring.
  void HwFlowOn(uint16_t full, uint16_t resume, uint16_t options);
  void HwFlowOff();
  bool HwFlowActive() const { return hw_options_ != 0; }
  void SwFlowOn(uint16_t full, uint16_t resume);
  void SwFlowOff();
  bool SwFlowActive() const { return sw_flow_; }
  // Whether the far side has stopped our output (XOFF, or CTS down).
  bool OutputHeld();

  // The abort procedure is polled while the port waits; the error procedure
  // gets every failure (the code may be cleared through the reference).
  void SetAbortProc(AbortProc proc) { abort_proc_ = std::move(proc); }
  void SetErrorProc(ErrorProc proc) { error_proc_ = std::move(proc); }
  // While a transfer runs it handles the port's errors itself (Transfer sets
  // this for its whole run).
  void SetProtocolActive(bool on) override { protocol_active_ = on; }
  bool ProtocolActive() const override { return protocol_active_; }
  // Sets StatusCode and hands it to the error procedure.
  void ReportError(int code);

  // The device state saved and put back around a DOS shell, and the pumping
  // switched off and on.
  void SaveRegisters();
  void RestoreRegisters();
  void Detach();
  void Attach();

 private:
  bool ApplyLine(const LineSettings& line);
  void Pump();
  void PumpIn();
  void PumpOut();
  void UpdateInputFlow();
  void SendNow(uint8_t byte);
  bool WaitIo(int timeout_ms);
  bool WaitInput(int timeout_ms);
  bool PollAbort();
  bool ModemBit(int bit, bool fallback);
  void SetModemBit(int bit, bool on);
  size_t TakeIn(uint8_t* data, size_t n);

  int fd_ = -1;
  int com_ = 0;
  std::string path_;
  LineSettings line_;
  uint16_t in_size_ = 0, out_size_ = 0, options_ = 0;
  uint16_t base_ = 0;
  UartKind uart_ = kUartNone;
  bool fifo_on_ = false;

  std::vector<uint8_t> in_;  // ring of in_size_ bytes
  size_t in_head_ = 0, in_count_ = 0;
  std::vector<uint8_t> out_;  // ring of out_size_ bytes
  size_t out_head_ = 0, out_count_ = 0;

  bool has_modem_lines_ = false;
  bool dtr_ = false, rts_ = false;

  uint16_t hw_options_ = 0, hw_full_ = 0, hw_resume_ = 0;
  bool rts_lowered_ = false;  // RTS lowered by flow control (not by the user)
  bool sw_flow_ = false;
  uint16_t sw_full_ = 0, sw_resume_ = 0;
  bool xoff_sent_ = false;  // we have stopped the far side
  bool xoff_got_ = false;   // the far side has stopped us

  bool detached_ = false;
  bool line_failed_ = false;
  bool abort_latched_ = false;
  bool protocol_active_ = false;
  int write_timeout_ms_ = 10000;
  AbortProc abort_proc_;
  ErrorProc error_proc_;

  struct Saved;  // device states: at open, and around a DOS shell
  std::unique_ptr<Saved> saved_;
};

}  // namespace serial
