#include "platform/serial/transfer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace serial {
namespace {

// Abort checks and waits are cut into slices of this length, so that Esc is
// seen promptly during a long wait.
constexpr uint32_t kSliceMs = 50;

bool WildMatch(std::string_view pat, std::string_view s) {
  size_t p = 0, i = 0, star = std::string_view::npos, mark = 0;
  auto up = [](char c) { return std::toupper(static_cast<unsigned char>(c)); };
  while (i < s.size()) {
    if (p < pat.size() && (pat[p] == '?' || up(pat[p]) == up(s[i]))) {
      ++p;
      ++i;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = i;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      i = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<std::string> ExpandMask(std::string_view mask) {
  std::vector<std::string> out;
  size_t cut = mask.find_last_of('/');
  std::string dir = cut == std::string_view::npos ? "" : std::string(mask.substr(0, cut + 1));
  std::string_view pattern = cut == std::string_view::npos ? mask : mask.substr(cut + 1);
  if (pattern.find_first_of("*?") == std::string_view::npos) {
    if (IsRegularFile(std::string(mask))) out.emplace_back(mask);
    return out;
  }
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == ".." || !WildMatch(pattern, n)) continue;
    std::string path = dir + std::string(n);
    if (IsRegularFile(path)) out.push_back(path);
  }
  closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

int SourceFile::Open(const std::string& path) {
  Close();
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    Close();
    return kStatusFileOpenFailed;
  }
  size_ = st.st_size;
  mtime_ = st.st_mtime;
  return kStatusOk;
}

long SourceFile::Read(uint8_t* data, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd_, data + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<long>(got);
}

bool SourceFile::Seek(int64_t pos) {
  return fd_ >= 0 && pos >= 0 && lseek(fd_, static_cast<off_t>(pos), SEEK_SET) == pos;
}

void SourceFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool Transfer::Transmit(std::string_view mask) {
  return Run(true, {std::string(mask)});
}

bool Transfer::Transmit(const std::vector<std::string>& masks) {
  return Run(true, masks);
}

bool Transfer::Receive(std::string_view name, WriteMode) {
  return Run(false, {std::string(name)});
}

bool Transfer::Run(bool transmit, const std::vector<std::string>& args) {
  abort_flag_ = false;
  aborted_ = false;
  has_unread_ = false;
  file_name_.clear();
  file_size_ = bytes_done_ = 0;
  blocks_done_ = block_errors_ = total_errors_ = 0;
  status_code_ = kStatusOk;
  start_ms_ = line_.NowMs();
  running_ = true;
  // The transfer answers the line's errors itself for its whole run, so no
  // caller can forget this and get the terminal's error pop-ups meanwhile.
  const bool was_protocol_active = line_.ProtocolActive();
  line_.SetProtocolActive(true);
  if (status_proc_) status_proc_(*this, true, false);

  int code = kStatusOk;
  if (transmit) {
    std::vector<std::string> paths;
    for (const auto& mask : args) {
      bool wild = mask.find_first_of("*?") != std::string::npos;
      std::vector<std::string> found = ExpandMask(mask);
      if (wild && !IsBatch()) {
        code = kStatusBatchNotSupported;
      } else if (found.empty()) {
        code = wild ? kStatusNoFilesFound : kStatusFileOpenFailed;
      }
      if (code != kStatusOk) break;
      paths.insert(paths.end(), found.begin(), found.end());
    }
    if (code == kStatusOk && paths.empty()) code = kStatusNoFilesFound;
    if (code == kStatusOk && paths.size() > 1 && !IsBatch()) code = kStatusBatchNotSupported;
    if (code == kStatusOk) code = SendFiles(paths);
  } else if (!IsBatch() && (args.empty() || args.front().empty())) {
    code = kStatusNoFilename;
  } else {
    code = ReceiveFiles(IsBatch() ? std::string() : args.front());
  }

  // The last answer or block must have left before the result is known: a
  // caller may close the port at once.
  line_.DrainOutput();
  status_code_ = code;
  StatusCode = code;
  running_ = false;
  if (status_proc_) status_proc_(*this, false, true);
  line_.SetProtocolActive(was_protocol_active);
  return code == kStatusOk;
}

uint32_t Transfer::ElapsedTicks() const {
  if (start_ms_ == 0 && !running_) return 0;
  uint64_t ms = line_.NowMs() - start_ms_;
  return static_cast<uint32_t>(ms * 182 / 10000);
}

uint32_t Transfer::EstimateSeconds(int64_t bytes) const {
  uint32_t bps = line_speed_ ? line_speed_ : line_.Baud();
  uint64_t cps = bps / 10;
  if (cps == 0 || bytes <= 0) return 0;
  return static_cast<uint32_t>((static_cast<uint64_t>(bytes) + cps - 1) / cps);
}

bool Transfer::AbortPending() {
  if (!aborted_ && (abort_flag_ || line_.AbortRequested())) aborted_ = true;
  return aborted_;
}

int Transfer::ReadByte(uint8_t& byte, uint32_t timeout_ms) {
  if (has_unread_) {
    has_unread_ = false;
    byte = unread_;
    return kStatusOk;
  }
  uint64_t deadline = line_.NowMs() + timeout_ms;
  for (;;) {
    if (AbortPending()) return kStatusUserAbort;
    uint64_t now = line_.NowMs();
    uint32_t slice =
        now >= deadline ? 0 : static_cast<uint32_t>(std::min<uint64_t>(deadline - now, kSliceMs));
    if (line_.ReadByte(byte, static_cast<int>(slice))) return kStatusOk;
    if (line_.NowMs() >= deadline) return kStatusTimeout;
  }
}

int Transfer::ReadBytes(uint8_t* data, size_t n, uint32_t timeout_ms) {
  for (size_t i = 0; i < n; ++i) {
    int rc = ReadByte(data[i], timeout_ms);
    if (rc != kStatusOk) return rc;
  }
  return kStatusOk;
}

int Transfer::SendBytes(const uint8_t* data, size_t n) {
  if (line_.Write(data, n)) return kStatusOk;
  // A write that waited for room in a full output buffer ends early on Esc.
  // What is still queued is a block the peer will never see whole; it is
  // dropped so that the cancel that follows goes out at once.
  if (AbortPending()) {
    line_.FlushOutput();
    return kStatusUserAbort;
  }
  return kStatusLineFailed;
}

void Transfer::Purge(uint32_t quiet_ms, uint32_t max_ms) {
  uint64_t end = line_.NowMs() + max_ms;
  uint8_t b;
  while (line_.NowMs() < end && line_.ReadByte(b, static_cast<int>(quiet_ms))) {
  }
}

std::string Transfer::HeaderName(const std::string& path) const {
  std::string name = path;
  if (!(options_ & kOptionIncludeDirectory)) {
    size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos) name.erase(0, cut + 1);
  }
  for (char& c : name) {
    if (c == '\\') c = '/';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

void Transfer::SetStatus(int code) {
  status_code_ = code;
  Report();
}

void Transfer::BeginFile(std::string name, int64_t size) {
  file_name_ = std::move(name);
  file_size_ = size;
  bytes_done_ = 0;
  blocks_done_ = 0;
  block_errors_ = 0;
  Report();
}

void Transfer::BlockDone(int64_t bytes) {
  bytes_done_ += bytes;
  ++blocks_done_;
  block_errors_ = 0;
  Report();
}

void Transfer::ResumeAt(int64_t bytes) {
  bytes_done_ = bytes;
  Report();
}

void Transfer::RepeatDone() {
  if (block_errors_ == 0) return;
  block_errors_ = 0;
  Report();
}

void Transfer::CountError() {
  ++block_errors_;
  ++total_errors_;
  Report();
}

void Transfer::Report() {
  if (status_proc_) status_proc_(*this, false, false);
}

}  // namespace serial
