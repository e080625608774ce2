/*
 * Passes one print job at a time to pc::ThePrinter, keeping the first write error and the
 * line-start flag between calls.
 */
#include "patients/prn_file.h"

#include "platform/pc/printer.h"

namespace patients {
namespace {

constexpr uint8_t kPrinterIoError = 0x08;

bool at_line_start = true;

}  // namespace

uint16_t PrnIoResult = 0;

bool OpenPrnFile() {
  PrnIoResult = 0;
  at_line_start = true;
  return (pc::ThePrinter().Status() & kPrinterIoError) == 0;
}

void PrnWrite(std::string_view bytes) {
  if (PrnIoResult == 0) PrnIoResult = pc::ThePrinter().Write(bytes);
  // An empty write leaves the flag alone, as back() needs at least one byte.
  if (!bytes.empty()) at_line_start = bytes.back() == '\n' || bytes.back() == '\f';
}

bool PrnAtLineStart() {
  return at_line_start;
}

bool ClosePrnFile() {
  const uint16_t closed = pc::ThePrinter().Close();
  return closed == 0 && PrnIoResult == 0;
}

}  // namespace patients
