// Plain-text transfer: the file's bytes as they are, no framing, no checks.
//
// Upload: with kOptionAsciiStopAtCtrlZ the text ends at the first Ctrl-Z
// (1Ah), which is not sent. Line ends go as they stand in the file.
// Download: ends with success at a received Ctrl-Z (not written) or when the
// line has been quiet for the block wait once data has come; nothing at all
// within the handshake wait is a timeout.
//
// There are no blocks; progress is counted in 128-byte pieces so that the
// block fields of the status window stay meaningful.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/serial/transfer.h"

namespace serial {

class Ascii : public Transfer {
 public:
  explicit Ascii(Line& line);

  bool IsBatch() const override { return false; }
  std::string ProtocolName() const override { return "Ascii"; }
  // Pauses after each character and after each line end (LF) of an upload.
  void SetCharDelay(uint32_t ms) { char_delay_ms_ = ms; }
  void SetLineDelay(uint32_t ms) { line_delay_ms_ = ms; }

 protected:
  int SendFiles(const std::vector<std::string>& paths) override;
  int ReceiveFiles(const std::string& name) override;

 private:
  int SendPiece(const uint8_t* data, size_t n);

  uint32_t char_delay_ms_ = 0;
  uint32_t line_delay_ms_ = 0;
};

}  // namespace serial
