/*
 * Collects bytes in memory and writes them to disk a block at a time. PutByte fills the buffer;
 * Flush empties it when it is full, and Close empties it once more before giving up the handle.
 * Bytes are dropped while the log is not open.
 */
#include "terminal/capture_log.h"

#include "platform/pc/dos_file.h"

namespace terminal {

CaptureLog::CaptureLog(size_t buffer_size) : buffer_(buffer_size) {}

CaptureLog::~CaptureLog() {
  if (open_) Close();
}

void CaptureLog::Open(std::string_view name, bool append) {
  if (open_) Close();
  name_ = std::string(name.substr(0, kCaptureNameMax));
  result_ = 0;
  count_ = 0;
  uint16_t error = 0;
  if (append) {
    error = pc::DosOpen(name_, pc::kOpenReadWrite, handle_);
    uint32_t end = 0;
    if (error == 0) {
      error = pc::DosSeek(handle_, 0, pc::kSeekEnd, end);
      // A failed seek must give the handle back here: open_ stays false, so Close would skip it.
      if (error != 0) pc::DosClose(handle_);
    }
  } else {
    // What the line brings may be patient data: the file is the user's own.
    error = pc::DosCreate(name_, 0, handle_, pc::Privacy::kPrivate);
  }
  Fail(error);
  open_ = error == 0;
  if (!open_) handle_ = -1;
}

void CaptureLog::PutByte(uint8_t byte) {
  if (!open_) return;
  buffer_[count_++] = byte;
  if (count_ == buffer_.size()) Flush();
}

void CaptureLog::Flush() {
  if (!open_ || count_ == 0) return;
  uint32_t put = 0;
  uint16_t error = pc::DosWrite(handle_, buffer_.data(), static_cast<uint32_t>(count_), put);
  if (error == 0 && put < count_) error = kDiskWriteError;
  Fail(error);
  // Emptied after a failed write too, so the next byte has room.
  count_ = 0;
}

void CaptureLog::Close() {
  if (!open_) return;
  Flush();
  Fail(pc::DosClose(handle_));
  handle_ = -1;
  open_ = false;
}

}  // namespace terminal
