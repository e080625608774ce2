// The transfer object: what every file-transfer protocol of the toolkit has
// in common, and what the status window reads from it.
//
// A protocol derives from Transfer and implements SendFiles and ReceiveFiles;
// the base keeps the settings, the progress fields, the clock, the abort
// checks and the status procedure. One object runs one transfer at a time on
// one Line, on the thread that calls Transmit or Receive; only Abort may be
// called from another thread.
//
// The status procedure is called once with starting = true before anything
// is sent, again after every change of the fields (a block done, an error, a
// new file), and once with ending = true when the transfer is over, after
// status_code() holds the result.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/line.h"
#include "platform/serial/status.h"

namespace serial {

// The block-check kinds the status window names.
enum class BlockCheck : uint8_t {
  kNone = 0,
  kChecksum = 1,   // "Checksum "
  kChecksum2 = 2,  // "Checksum2"
  kCrc16 = 3,      // "Crc16    "
  kCrc32 = 4,      // "Crc32    "
  kCrcKermit = 5,  // "CrcKermit"
};

// What a receive does with an existing file of the same name.
enum class WriteMode : uint8_t {
  kOverwrite = 2,  // replaced, once the new file has arrived whole
};

// Option bits (OptionsOn / OptionsOff).
// Batch transmits: the file header carries each file's name with its
// directory path instead of the bare name.
inline constexpr uint16_t kOptionIncludeDirectory = 0x0002;
// ASCII transmits: the text ends at the first Ctrl-Z (1Ah), which is not sent.
inline constexpr uint16_t kOptionAsciiStopAtCtrlZ = 0x8000;

// 18.2 ticks a second, the PC timer's rate in which waits are set.
inline constexpr uint32_t TicksToMs(uint32_t ticks) {
  return static_cast<uint32_t>((uint64_t{ticks} * 10000 + 91) / 182);
}

class Transfer {
 public:
  using StatusProc = std::function<void(Transfer& transfer, bool starting, bool ending)>;

  explicit Transfer(Line& line) : line_(line) {}
  virtual ~Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // ---- Settings, made before Transmit or Receive.
  void SetStatusProc(StatusProc proc) { status_proc_ = std::move(proc); }
  // How long to wait for the other side to start (or to answer a start).
  void SetHandshakeWait(uint32_t ticks) { handshake_wait_ticks_ = ticks; }
  // How long to wait for a block, or for the answer to one.
  void SetBlockWait(uint32_t ticks) { block_wait_ticks_ = ticks; }
  // How often one thing is tried before the transfer gives up.
  void SetRetryLimit(int retries) { retry_limit_ = retries < 1 ? 1 : retries; }
  // The real line speed (a modem's CONNECT speed) for the estimates; 0 uses
  // the line's baud.
  void SetLineSpeed(uint32_t bps) { line_speed_ = bps; }
  void OptionsOn(uint16_t bits) { options_ |= bits; }
  void OptionsOff(uint16_t bits) { options_ &= static_cast<uint16_t>(~bits); }
  uint16_t options() const { return options_; }
  // Where the files of a batch receive land (the current directory unless set).
  void SetReceiveDirectory(std::string dir) { receive_dir_ = std::move(dir); }

  // ---- Running. Each returns true on success; status_code() (and the global
  // StatusCode) then hold 0, else the reason.
  // Sends the file `mask` names; a batch protocol sends every regular file
  // matching the DOS wildcards * and ? in its last component.
  bool Transmit(std::string_view mask);
  // The same for several masks, sent as one batch (a single-file protocol
  // takes exactly one file).
  bool Transmit(const std::vector<std::string>& masks);
  // Receives into `name` (a path the local user chose) or, for a batch
  // protocol, under the names the sender gives (`name` is then not used).
  bool Receive(std::string_view name, WriteMode mode = WriteMode::kOverwrite);
  virtual bool IsBatch() const = 0;
  // Asks the running transfer to stop as the abort procedure would; the
  // protocol cancels with the peer and ends with kStatusUserAbort.
  void Abort() { abort_flag_ = true; }

  // ---- What the status window shows.
  virtual std::string ProtocolName() const = 0;
  BlockCheck block_check() const { return block_check_; }
  const std::string& file_name() const { return file_name_; }
  int64_t file_size() const { return file_size_; }
  int64_t bytes_done() const { return bytes_done_; }
  // 0 when the size is not known.
  int64_t bytes_remaining() const {
    return file_size_ > bytes_done_ ? file_size_ - bytes_done_ : 0;
  }
  uint32_t block_size() const { return block_size_; }
  uint32_t blocks_done() const { return blocks_done_; }
  // Errors on the block now being moved; back to 0 when it gets through.
  uint32_t block_errors() const { return block_errors_; }
  // Errors in the whole transfer.
  uint32_t total_errors() const { return total_errors_; }
  uint32_t ElapsedTicks() const;
  // Seconds the line needs for `bytes` at the line speed (10 bits a byte).
  uint32_t EstimateSeconds(int64_t bytes) const;
  int status_code() const { return status_code_; }
  std::string StatusText() const { return StatusCodeText(status_code_); }

 protected:
  // The protocol's two halves. `paths` are regular files that exist (one
  // unless IsBatch). `name` is the local path of a single-file receive, empty
  // for a batch. Each returns a status code.
  virtual int SendFiles(const std::vector<std::string>& paths) = 0;
  virtual int ReceiveFiles(const std::string& name) = 0;

  // ---- For the protocols.
  Line& line() { return line_; }
  uint32_t handshake_wait_ms() const { return TicksToMs(handshake_wait_ticks_); }
  uint32_t block_wait_ms() const { return TicksToMs(block_wait_ticks_); }
  int retry_limit() const { return retry_limit_; }
  const std::string& receive_dir() const { return receive_dir_; }

  // True once the user (abort procedure) or Abort() asked to stop.
  bool AbortPending();
  // Takes one byte, waiting at most `timeout_ms` while watching the abort
  // procedure. kStatusOk, kStatusTimeout, kStatusUserAbort or kStatusLineFailed.
  int ReadByte(uint8_t& byte, uint32_t timeout_ms);
  // Hands `byte` back to be taken again by the next ReadByte (one byte).
  void UnreadByte(uint8_t byte) {
    unread_ = byte;
    has_unread_ = true;
  }
  // Reads exactly `n` bytes, each within `timeout_ms` of the one before.
  int ReadBytes(uint8_t* data, size_t n, uint32_t timeout_ms);
  // kStatusOk or kStatusLineFailed.
  int SendBytes(const uint8_t* data, size_t n);
  // Drops input until the line has been quiet for `quiet_ms` (or `max_ms`
  // passed): resynchronises after a damaged block.
  void Purge(uint32_t quiet_ms, uint32_t max_ms);

  // The name a batch header carries for `path`: the base name, or the path
  // with kOptionIncludeDirectory; lower-cased, with "/" for "\".
  std::string HeaderName(const std::string& path) const;

  // Progress fields. Each change is shown through the status procedure.
  void SetBlockCheck(BlockCheck check) { block_check_ = check; }
  void SetBlockSize(uint32_t size) { block_size_ = size; }
  void SetStatus(int code);
  // A new file: name, size (0 unknown) and per-file counters reset.
  void BeginFile(std::string name, int64_t size);
  // The file's size learnt late (a header after the name).
  void SetFileSize(int64_t size) { file_size_ = size; }
  // `bytes` more of the file moved in one block.
  void BlockDone(int64_t bytes);
  // The receiver already holds the file's first `bytes` (it resumes an
  // earlier transfer): they count as done, without a block.
  void ResumeAt(int64_t bytes);
  // A repeat of data counted before got through: the errors of the block
  // being moved start over, and nothing more counts as done.
  void RepeatDone();
  void CountError();
  void Report();

 private:
  bool Run(bool transmit, const std::vector<std::string>& args);

  Line& line_;
  StatusProc status_proc_;
  uint32_t handshake_wait_ticks_ = 182;
  uint32_t block_wait_ticks_ = 182;
  int retry_limit_ = 10;
  uint32_t line_speed_ = 0;
  uint16_t options_ = 0;
  std::string receive_dir_ = ".";
  std::atomic<bool> abort_flag_{false};
  bool aborted_ = false;
  bool has_unread_ = false;
  uint8_t unread_ = 0;

  BlockCheck block_check_ = BlockCheck::kNone;
  std::string file_name_;
  int64_t file_size_ = 0;
  int64_t bytes_done_ = 0;
  uint32_t block_size_ = 0;
  uint32_t blocks_done_ = 0;
  uint32_t block_errors_ = 0;
  uint32_t total_errors_ = 0;
  uint64_t start_ms_ = 0;
  bool running_ = false;
  int status_code_ = kStatusOk;
};

// A file being sent: opened read-only, with the size and modification time
// that batch headers carry.
class SourceFile {
 public:
  SourceFile() = default;
  ~SourceFile() { Close(); }
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  // kStatusOk or kStatusFileOpenFailed.
  int Open(const std::string& path);
  // Up to `n` bytes; 0 at the end, -1 on a read error.
  long Read(uint8_t* data, size_t n);
  // Moves to `pos` for the next Read (a receiver asking to resend); false
  // on failure.
  bool Seek(int64_t pos);
  void Close();
  int64_t size() const { return size_; }
  int64_t mtime() const { return mtime_; }

 private:
  int fd_ = -1;
  int64_t size_ = 0;
  int64_t mtime_ = 0;
};

// The regular files a transmit mask names, in name order: the directory part
// as it stands, DOS wildcards * and ? in the last component, matched without
// regard to case. A mask without wildcards names at most itself.
std::vector<std::string> ExpandMask(std::string_view mask);

}  // namespace serial
