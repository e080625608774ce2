// The terminal's port and modem: the serial port with the flow-control
// settings the terminal keeps beside it, and the Hayes modem with its dial
// method.
#pragma once

#include <cstdint>

#include "platform/serial/hayes_modem.h"
#include "platform/serial/serial_port.h"

namespace terminal {

inline constexpr uint16_t kInputBufferSize = 4096;
inline constexpr uint16_t kOutputBufferSize = 2078;
// The options the Options window's H key switches hardware flow on with.
inline constexpr uint16_t kHardwareFlowRtsCts = serial::kHwUseRts | serial::kHwRequireCts;
inline constexpr uint8_t kFifoTrigger4 = 0x41;

class TerminalUart : public serial::SerialPort {
 public:
  // Opens COM index `com` with the settings, then the flow control. False,
  // with nothing left open, when the port cannot be opened. The same object
  // is opened again after every close, so references to it stay valid.
  bool Init(int com, serial::LineSettings line, uint16_t hardware_flow, bool software_flow,
            uint16_t port_options);

  // 0 switches hardware flow off; other options switch it on with them.
  void SetHardwareFlow(uint16_t options);
  void SetSoftwareFlow(bool on);
  uint16_t HardwareFlow() const { return hardware_flow_; }
  bool SoftwareFlow() const { return software_flow_; }

  // Switches the FIFO on (trigger level 4) when the UART is a 16550A.
  void CheckFifo();

 private:
  // The buffer-full and resume thresholds: 80 % and 20 % of the input buffer.
  uint16_t FullThreshold() const { return static_cast<uint16_t>(InSize() * 4 / 5); }
  uint16_t ResumeThreshold() const { return static_cast<uint16_t>(InSize() / 5); }

  uint16_t hardware_flow_ = 0;
  bool software_flow_ = false;
};

enum DialMethod : uint8_t { kDialDefault = 0, kDialTone = 1, kDialPulse = 2 };

class TerminalModem : public serial::CommandModem {
 public:
  explicit TerminalModem(serial::SerialPort& port) : CommandModem(port) {}

  // Default sends nothing; tone and pulse send the modem's T or P command;
  // any other value changes nothing.
  void SetDialMethod(uint8_t method);
  uint8_t DialMethodOf() const { return dial_method_; }

 private:
  uint8_t dial_method_ = kDialDefault;
};

}  // namespace terminal
