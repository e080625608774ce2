// Ymodem (batch Xmodem with a file header in block 0) and Ymodem-G (the same,
// streamed without acknowledgements for error-free links).
//
// Block 0 carries the name, NUL, then the decimal size and the octal
// modification time separated by blanks (more fields may follow and are
// ignored); a block 0 with an empty name ends the batch. The receiver cuts
// each file to the size in its header. Names from the sender go through
// SafeReceiveName: a refused file is taken and dropped, the batch goes on,
// and the transfer ends with kStatusNameRefused.
#pragma once

#include <optional>
#include <string>

#include "platform/serial/xmodem.h"

namespace serial {

class Ymodem : public Xmodem {
 public:
  Ymodem(Line& line, bool one_k = true, bool streaming = false);

  bool IsBatch() const override { return true; }
  // Ymodem or YmodemG.
  std::string ProtocolName() const override;

 protected:
  int SendFiles(const std::vector<std::string>& paths) override;
  int ReceiveFiles(const std::string& name) override;

 private:
  int SendHeader(const std::vector<uint8_t>& header);
};

// The contents of a block 0 for one file (unpadded).
std::vector<uint8_t> YmodemHeader(const std::string& name, int64_t size, int64_t mtime);

struct YmodemFileInfo {
  std::string name;   // as sent; empty ends the batch
  int64_t size = -1;  // -1: not given
  std::optional<int64_t> mtime;
};
// Reads a block 0; false when it holds no NUL-terminated name.
bool ParseYmodemHeader(const std::vector<uint8_t>& block, YmodemFileInfo& info);

}  // namespace serial
