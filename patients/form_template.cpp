/*
 * Reads a file in chunks through a DOS handle and splits it into lines byte by byte. The end
 * state, once reached, holds until the next Open, which resets everything.
 */
#include "patients/form_template.h"

#include <utility>

#include "platform/pc/dos_file.h"

namespace patients {
namespace {

constexpr int kCtrlZ = 0x1A;
constexpr uint32_t kChunk = 4096;

}  // namespace

FormTemplate::~FormTemplate() {
  Close();
}

uint16_t FormTemplate::Open(std::string_view name) {
  Close();
  error_ = 0;
  ended_ = false;
  pending_ = -1;
  buffer_.clear();
  at_ = 0;
  return pc::DosOpen(name, pc::kOpenRead, handle_);
}

void FormTemplate::Close() {
  if (handle_ >= 0) pc::DosClose(handle_);
  handle_ = -1;
}

int FormTemplate::NextByte() {
  if (pending_ >= 0) return std::exchange(pending_, -1);
  if (ended_ || handle_ < 0) return -1;
  if (at_ == buffer_.size()) {
    buffer_.resize(kChunk);
    uint32_t got = 0;
    error_ = pc::DosRead(handle_, buffer_.data(), kChunk, got);
    // A failed read empties the buffer and so ends the file like a physical end; only `error_`
    // tells them apart.
    buffer_.resize(error_ == 0 ? got : 0);
    at_ = 0;
    if (buffer_.empty()) {
      ended_ = true;
      return -1;
    }
  }
  const int c = static_cast<unsigned char>(buffer_[at_++]);
  if (c == kCtrlZ) {
    ended_ = true;
    return -1;
  }
  return c;
}

bool FormTemplate::ReadLine(std::string& line) {
  line.clear();
  int c = NextByte();
  // Only an end before the first byte returns false, so an empty line still counts.
  if (c < 0) return false;
  for (; c >= 0; c = NextByte()) {
    if (c == '\n') break;
    if (c == '\r') {
      const int next = NextByte();
      // In "A\rB" the "B" is kept for the next line.
      if (next != '\n' && next >= 0) pending_ = next;
      break;
    }
    if (line.size() < kMaxLine) line.push_back(static_cast<char>(c));
  }
  return true;
}

}  // namespace patients
