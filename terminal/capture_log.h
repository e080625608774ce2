// The capture log: a buffered copy of every byte the terminal takes from the
// line, written to a file of the user's choice in blocks of the buffer size.
//
// The result of the log keeps its first failure until the next open: a
// write that fails while logging (a full disk) is not lost behind a later
// successful close, so closing reports it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

// The run time's "disk write error", for a write that put fewer bytes.
inline constexpr uint16_t kDiskWriteError = 101;
inline constexpr size_t kCaptureNameMax = 79;

class CaptureLog {
 public:
  explicit CaptureLog(size_t buffer_size = 1024);
  ~CaptureLog();
  CaptureLog(const CaptureLog&) = delete;
  CaptureLog& operator=(const CaptureLog&) = delete;

  // Creates the file (an existing one is cut), or with `append` opens an
  // existing one and goes to its end. Result() holds the first failure, or 0.
  void Open(std::string_view name, bool append);
  void PutByte(uint8_t byte);
  void Flush();
  // Flushes and closes; Result() is the first failure since the open.
  void Close();

  bool IsOpen() const { return open_; }
  uint16_t Result() const { return result_; }
  const std::string& FileName() const { return name_; }

 private:
  void Fail(uint16_t error) {
    if (result_ == 0) result_ = error;
  }

  int handle_ = -1;
  std::vector<uint8_t> buffer_;
  size_t count_ = 0;
  uint16_t result_ = 0;
  std::string name_;
  bool open_ = false;
};

}  // namespace terminal
