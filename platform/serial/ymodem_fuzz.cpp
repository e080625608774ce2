// Feeds arbitrary bytes to the Xmodem and Ymodem receivers as if a peer sent
// them, on a line with a virtual clock (a wait for a byte that is not there
// passes at once), and to the block-0 and name readers.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/serial/received_file.h"
#include "platform/serial/xmodem.h"
#include "platform/serial/ymodem.h"

namespace {

class ScriptLine : public serial::Line {
 public:
  ScriptLine(const uint8_t* data, size_t n) : data_(data), n_(n) {}
  bool ReadByte(uint8_t& byte, int timeout_ms) override {
    if (at_ < n_) {
      byte = data_[at_++];
      return true;
    }
    now_ += static_cast<uint64_t>(timeout_ms < 1 ? 1 : timeout_ms);
    return false;
  }
  bool Write(const uint8_t*, size_t) override { return true; }
  void FlushInput() override {}
  void DrainOutput() override {}
  uint32_t Baud() const override { return 9600; }
  bool AbortRequested() override { return false; }
  uint64_t NowMs() const override { return now_; }

 private:
  const uint8_t* data_;
  size_t n_;
  size_t at_ = 0;
  uint64_t now_ = 1;
};

const std::string& Dir() {
  static const std::string dir = [] {
    auto d = std::filesystem::temp_directory_path() / "zeb-ymodem-fuzz";
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> block(data + 1, data + size);
  serial::YmodemFileInfo info;
  if (serial::ParseYmodemHeader(block, info)) serial::SafeReceiveName(info.name);

  ScriptLine line(data + 1, size - 1);
  if (data[0] & 1) {
    serial::Ymodem y(line, data[0] & 2, data[0] & 4);
    y.SetReceiveDirectory(Dir());
    y.SetRetryLimit(3);
    y.Receive("");
  } else {
    serial::Xmodem x(line, data[0] & 2, data[0] & 4);
    x.SetRetryLimit(3);
    x.Receive(Dir() + "/x");
  }
  return 0;
}
