// The Hayes modem: AT commands sent through a serial port and the modem's
// replies read back, dialing, the CONNECT speed and hang-up.
//
// Replies are read a line at a time (a line ends at CR or LF; empty lines are
// skipped). The echo of the command (E1) is the line that repeats it and is
// skipped; informational lines (RING, ATI text) are passed over until a final
// result comes: a word (V1) or its number (V0).
//
// Hang-up lowers DTR for 8 ticks (about 0.44 s), which a modem set to AT&D2
// answers by going on hook. A device without modem lines (a pty, or a cable
// without DTR) cannot show that, so there the modem is then also taken back
// to command mode by the escape sequence ("+++" between two guard times) and
// told "ATH0".
//
// Failures set StatusCode and go to the port's error procedure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/serial/serial_port.h"

namespace serial {

// Final result codes: the value is the Hayes result number (V0).
enum class ModemResult : int {
  kNone = -1,  // no final result (yet)
  kOk = 0,
  kConnect = 1,
  kRing = 2,
  kNoCarrier = 3,
  kError = 4,
  kConnect1200 = 5,
  kNoDialtone = 6,
  kBusy = 7,
  kNoAnswer = 8,
  kConnect600 = 9,
  kConnect2400 = 10,
  kConnect4800 = 11,
  kConnect9600 = 12,
};

// Modem status codes (texts through StatusCodeText; a refused call is
// reported in the modem's own words).
enum ModemStatus : int {
  kModemNoCarrier = 8101,
  kModemError = 8102,
  kModemNoDialtone = 8103,
  kModemBusy = 8104,
  kModemNoAnswer = 8105,
  kModemNoReply = 8106,
  kModemNumberTooLong = 8107,
};

// Reads one reply line: the result it gives, and the speed of a CONNECT
// (0 when the line names none). kNone for a line that is no result.
ModemResult ParseModemResult(std::string_view line, uint32_t& speed);

// Commands of the modem's table, sent with the AT prefix.
enum class ModemCommand { kToneDial, kPulseDial, kSetup, kHangUp };

class CommandModem {
 public:
  // The longest number Dial sends: "ATD", the number and CR stay within the
  // 40 characters every Hayes modem takes on one command line.
  static constexpr size_t kMaxNumber = 36;

  explicit CommandModem(SerialPort& port) : port_(port) {}
  virtual ~CommandModem() = default;
  CommandModem(const CommandModem&) = delete;
  CommandModem& operator=(const CommandModem&) = delete;

  SerialPort& port() { return port_; }

  // The text of a table command, without the prefix ("T", "P", "M1L3V1E1",
  // "H0").
  static std::string_view CommandText(ModemCommand command);
  bool SendTableCommand(ModemCommand command) { return SendCommand(CommandText(command)); }
  // Sends "AT" + `command` + CR and reads the reply. True on OK (or CONNECT);
  // otherwise the status code says why.
  bool SendCommand(std::string_view command);

  // Dials `number` ("ATD" + number + CR) and waits for the result, polling
  // the abort procedure. True on CONNECT, whose speed ConnectSpeed() then
  // keeps until HangUp. A longer number than kMaxNumber is refused, not cut.
  bool Dial(std::string_view number);
  // Hangs up (see above) and forgets the connect speed.
  bool HangUp();

  bool Connected() const { return connected_; }
  // The speed of the last CONNECT; 0 when it named none or after hang-up.
  uint32_t ConnectSpeed() const { return connect_speed_; }
  ModemResult LastResult() const { return last_result_; }

  void SetReplyTimeout(int ms) { reply_timeout_ms_ = ms; }
  void SetDialTimeout(int ms) { dial_timeout_ms_ = ms; }
  // The escape sequence's guard time (the modem's S12, 1 s by default).
  void SetGuardTime(int ms) { guard_ms_ = ms; }

 private:
  // Reads lines until a final result, at most `timeout_ms` without a byte.
  ModemResult ReadResult(std::string_view echo, int timeout_ms);
  bool SendRaw(std::string_view text);
  void Fail(int code);
  void Pause(int ms);

  SerialPort& port_;
  bool connected_ = false;
  uint32_t connect_speed_ = 0;
  ModemResult last_result_ = ModemResult::kNone;
  int reply_timeout_ms_ = 5000;
  int dial_timeout_ms_ = 60000;
  int guard_ms_ = 1000;
};

}  // namespace serial
