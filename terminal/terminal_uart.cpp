/*
 * Applies the terminal's flow-control and dial settings to the port and modem, and keeps the last
 * value set for the getters.
 */
#include "terminal/terminal_uart.h"

namespace terminal {

bool TerminalUart::Init(int com, serial::LineSettings line, uint16_t hardware_flow,
                        bool software_flow, uint16_t port_options) {
  // The thresholds come from InSize(), so the flow-control calls follow the open. A 4096-byte
  // input buffer gives 3276 as full and 819 as resume.
  if (!Open(com, line, kInputBufferSize, kOutputBufferSize, port_options)) return false;
  SetHardwareFlow(hardware_flow);
  SetSoftwareFlow(software_flow);
  return true;
}

void TerminalUart::SetHardwareFlow(uint16_t options) {
  hardware_flow_ = options;
  if (options == 0) {
    HwFlowOff();
  } else {
    HwFlowOn(FullThreshold(), ResumeThreshold(), options);
  }
}

void TerminalUart::SetSoftwareFlow(bool on) {
  software_flow_ = on;
  if (on) {
    SwFlowOn(FullThreshold(), ResumeThreshold());
  } else {
    SwFlowOff();
  }
}

void TerminalUart::CheckFifo() {
  if (UartClass() == serial::kUart16550A) EnableFifo(kFifoTrigger4);
}

void TerminalModem::SetDialMethod(uint8_t method) {
  switch (method) {
    case kDialDefault:
      // Nothing is sent, so a modem already switched to pulse is not switched back by this.
      dial_method_ = method;
      break;
    case kDialTone:
      SendTableCommand(serial::ModemCommand::kToneDial);
      dial_method_ = method;
      break;
    case kDialPulse:
      SendTableCommand(serial::ModemCommand::kPulseDial);
      dial_method_ = method;
      break;
    default:
      break;
  }
}

}  // namespace terminal
