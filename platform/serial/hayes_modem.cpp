#include "platform/serial/hayes_modem.h"

#include <algorithm>
#include <cctype>
#include <thread>

namespace serial {

namespace {

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool IsConnect(ModemResult r) {
  switch (r) {
    case ModemResult::kConnect:
    case ModemResult::kConnect600:
    case ModemResult::kConnect1200:
    case ModemResult::kConnect2400:
    case ModemResult::kConnect4800:
    case ModemResult::kConnect9600:
      return true;
    default:
      return false;
  }
}

int StatusOf(ModemResult r) {
  switch (r) {
    case ModemResult::kNoCarrier:
      return kModemNoCarrier;
    case ModemResult::kError:
      return kModemError;
    case ModemResult::kNoDialtone:
      return kModemNoDialtone;
    case ModemResult::kBusy:
      return kModemBusy;
    case ModemResult::kNoAnswer:
      return kModemNoAnswer;
    default:
      return kModemNoReply;
  }
}

// Why no result came: the user's abort, or a modem that said nothing.
int NoResultCode() {
  return StatusCode == kStatusUserAbort ? static_cast<int>(kStatusUserAbort)
                                        : static_cast<int>(kModemNoReply);
}

}  // namespace

ModemResult ParseModemResult(std::string_view line, uint32_t& speed) {
  speed = 0;
  line = Trim(line);
  if (line.empty()) return ModemResult::kNone;
  if (std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    if (line.size() > 2) return ModemResult::kNone;
    static constexpr struct {
      int number;
      uint32_t speed;
    } kNumbers[] = {{0, 0}, {1, 0}, {2, 0},   {3, 0},     {4, 0},     {5, 1200}, {6, 0},
                    {7, 0}, {8, 0}, {9, 600}, {10, 2400}, {11, 4800}, {12, 9600}};
    int n = std::stoi(std::string(line));
    for (const auto& e : kNumbers)
      if (e.number == n) {
        speed = e.speed;
        return static_cast<ModemResult>(n);
      }
    return ModemResult::kNone;
  }
  static constexpr struct {
    std::string_view word;
    ModemResult result;
  } kWords[] = {{"OK", ModemResult::kOk},
                {"RING", ModemResult::kRing},
                {"NO CARRIER", ModemResult::kNoCarrier},
                {"ERROR", ModemResult::kError},
                {"NO DIALTONE", ModemResult::kNoDialtone},
                {"NO DIAL TONE", ModemResult::kNoDialtone},
                {"BUSY", ModemResult::kBusy},
                {"NO ANSWER", ModemResult::kNoAnswer},
                {"CONNECT", ModemResult::kConnect}};
  for (const auto& w : kWords)
    if (SameText(line, w.word)) return w.result;
  // "CONNECT 2400", "CONNECT 14400/ARQ": the speed is the number after it.
  if (line.size() > 8 && SameText(line.substr(0, 8), "CONNECT ")) {
    std::string_view rest = Trim(line.substr(8));
    uint64_t v = 0;
    size_t i = 0;
    for (; i < rest.size() && i < 9 && rest[i] >= '0' && rest[i] <= '9'; ++i)
      v = v * 10 + static_cast<uint64_t>(rest[i] - '0');
    if (i > 0) speed = static_cast<uint32_t>(v);
    return ModemResult::kConnect;
  }
  return ModemResult::kNone;
}

std::string_view CommandModem::CommandText(ModemCommand command) {
  switch (command) {
    case ModemCommand::kToneDial:
      return "T";
    case ModemCommand::kPulseDial:
      return "P";
    case ModemCommand::kSetup:
      return "M1L3V1E1";
    case ModemCommand::kHangUp:
      return "H0";
  }
  return "";
}

void CommandModem::Fail(int code) {
  // The abort that ended a wait is handled here; it must not stop the next one.
  if (code == kStatusUserAbort) port_.AbortRequested();
  port_.ReportError(code);
}

void CommandModem::Pause(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool CommandModem::SendRaw(std::string_view text) {
  return port_.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

ModemResult CommandModem::ReadResult(std::string_view echo, int timeout_ms) {
  std::string line;
  for (;;) {
    uint8_t b;
    if (!port_.ReadByte(b, timeout_ms)) return ModemResult::kNone;  // StatusCode says why
    if (b != '\r' && b != '\n') {
      if (line.size() < 256) line.push_back(static_cast<char>(b));
      continue;
    }
    std::string_view text = Trim(line);
    uint32_t speed = 0;
    ModemResult r = ParseModemResult(text, speed);
    line.clear();
    if (text.empty() || SameText(text, echo) || r == ModemResult::kNone || r == ModemResult::kRing)
      continue;
    // A word result ends in CR LF; the LF is the reply's, not data after it.
    uint8_t lf;
    if (b == '\r' && port_.PeekByte(lf, 100) && lf == '\n') port_.ReadByte(lf, 0);
    last_result_ = r;
    if (IsConnect(r)) {
      connected_ = true;
      connect_speed_ = speed;
    }
    return r;
  }
}

bool CommandModem::SendCommand(std::string_view command) {
  if (!port_.IsOpen()) {
    Fail(kPortNotOpen);
    return false;
  }
  std::string line = "AT" + std::string(command);
  port_.FlushInput();
  if (!SendRaw(line + "\r")) return false;
  ModemResult r = ReadResult(line, reply_timeout_ms_);
  if (r == ModemResult::kNone) {
    Fail(NoResultCode());
    return false;
  }
  if (r != ModemResult::kOk && !IsConnect(r)) {
    Fail(StatusOf(r));
    return false;
  }
  StatusCode = kStatusOk;
  return true;
}

bool CommandModem::Dial(std::string_view number) {
  if (number.size() > kMaxNumber) {
    Fail(kModemNumberTooLong);
    return false;
  }
  if (!port_.IsOpen()) {
    Fail(kPortNotOpen);
    return false;
  }
  connected_ = false;
  connect_speed_ = 0;
  std::string line = "ATD" + std::string(number);
  port_.FlushInput();
  if (!SendRaw(line + "\r")) return false;
  ModemResult r = ReadResult(line, dial_timeout_ms_);
  if (IsConnect(r)) {
    StatusCode = kStatusOk;
    return true;
  }
  if (r == ModemResult::kNone) {
    // Any character stops a modem that is still dialing.
    int code = NoResultCode();
    SendRaw("\r");
    Fail(code);
    return false;
  }
  Fail(StatusOf(r));
  return false;
}

bool CommandModem::HangUp() {
  connected_ = false;
  connect_speed_ = 0;
  if (!port_.IsOpen()) {
    Fail(kPortNotOpen);
    return false;
  }
  port_.SetDtr(false);
  Pause(440);  // 8 ticks of 55 ms
  port_.SetDtr(true);
  if (port_.HasModemLines()) {
    port_.FlushInput();
    StatusCode = kStatusOk;
    return true;
  }
  // DTR reached nothing: escape to command mode and hang up by command.
  port_.DrainOutput();
  Pause(guard_ms_);
  if (!SendRaw("+++")) return false;
  port_.DrainOutput();
  Pause(guard_ms_);
  ModemResult r = ReadResult("", reply_timeout_ms_);
  if (r != ModemResult::kOk) {
    Fail(r == ModemResult::kNone ? NoResultCode() : StatusOf(r));
    return false;
  }
  return SendTableCommand(ModemCommand::kHangUp);
}

}  // namespace serial
