#include "platform/serial/ascii.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/serial/received_file.h"

namespace serial {
namespace {

constexpr size_t kPiece = 128;
constexpr uint8_t kCtrlZ = 0x1A;

void Pause(uint32_t ms) {
  if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

Ascii::Ascii(Line& line) : Transfer(line) {
  SetBlockSize(kPiece);
}

int Ascii::SendPiece(const uint8_t* data, size_t n) {
  if (char_delay_ms_ == 0 && line_delay_ms_ == 0) return SendBytes(data, n);
  for (size_t i = 0; i < n; ++i) {
    if (int rc = SendBytes(data + i, 1)) return rc;
    Pause(char_delay_ms_);
    if (data[i] == '\n') Pause(line_delay_ms_);
  }
  return kStatusOk;
}

int Ascii::SendFiles(const std::vector<std::string>& paths) {
  SourceFile file;
  int rc = file.Open(paths.front());
  if (rc != kStatusOk) return rc;
  size_t cut = paths.front().find_last_of('/');
  BeginFile(cut == std::string::npos ? paths.front() : paths.front().substr(cut + 1), file.size());
  uint8_t buf[kPiece];
  for (;;) {
    if (AbortPending()) return kStatusUserAbort;
    long got = file.Read(buf, kPiece);
    if (got < 0) return kStatusFileReadFailed;
    if (got == 0) break;
    size_t n = static_cast<size_t>(got);
    bool end = false;
    if (options() & kOptionAsciiStopAtCtrlZ) {
      const uint8_t* z = std::find(buf, buf + n, kCtrlZ);
      end = z != buf + n;
      n = static_cast<size_t>(z - buf);
    }
    if (int rc = SendPiece(buf, n)) return rc;
    BlockDone(static_cast<int64_t>(n));
    if (end) {
      // The rest of the file is not text: nothing more is due.
      SetFileSize(bytes_done());
      break;
    }
  }
  line().DrainOutput();
  return kStatusOk;
}

int Ascii::ReceiveFiles(const std::string& name) {
  ReceivedFile out;
  int rc = out.OpenLocalPath(name);
  if (rc != kStatusOk) return rc;
  BeginFile(out.name(), 0);
  std::vector<uint8_t> piece;
  piece.reserve(kPiece);
  bool started = false;
  for (;;) {
    uint8_t b;
    rc = ReadByte(b, started ? block_wait_ms() : handshake_wait_ms());
    bool quiet_end = rc == kStatusTimeout && started;
    if (rc != kStatusOk && !quiet_end) return rc;
    bool end = quiet_end || b == kCtrlZ;
    if (!end) piece.push_back(b);
    started = true;
    if (piece.size() == kPiece || (end && !piece.empty())) {
      if (out.Write(piece.data(), piece.size()) != kStatusOk) return kStatusFileWriteFailed;
      BlockDone(static_cast<int64_t>(piece.size()));
      piece.clear();
    }
    if (end) return out.Commit();
  }
}

}  // namespace serial
