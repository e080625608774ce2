#include "platform/serial/zmodem_frame.h"

#include <algorithm>

#include "platform/serial/crc.h"

namespace serial {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsFlowControl(uint8_t c) {
  return (c & 0x7F) == 0x11 || (c & 0x7F) == 0x13;
}

inline bool IsZdleOrFlow(uint8_t c) {
  return c == zm::ZDLE || IsFlowControl(c);
}

constexpr uint8_t kXon = 0x11;
constexpr int kEnd = 0x100;

}  // namespace

ZHeader ZHeader::Pos(uint8_t type, uint32_t pos) {
  ZHeader h;
  h.type = type;
  for (int i = 0; i < 4; ++i) h.b[i] = static_cast<uint8_t>(pos >> (8 * i));
  return h;
}

ZHeader ZHeader::Flags(uint8_t type, uint8_t f0, uint8_t f1, uint8_t f2, uint8_t f3) {
  ZHeader h;
  h.type = type;
  h.b[zm::ZF0] = f0;
  h.b[zm::ZF1] = f1;
  h.b[zm::ZF2] = f2;
  h.b[zm::ZF3] = f3;
  return h;
}

uint32_t ZHeader::pos() const {
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

ZEncoder::ZEncoder() {
  Build(false);
}

void ZEncoder::EscapeAll(bool on) {
  Build(on);
}

void ZEncoder::Build(bool all) {
  for (int c = 0; c < 256; ++c) {
    const int low = c & 0x7F;
    escape_[c] =
        c == zm::ZDLE || low == 0x10 || low == 0x11 || low == 0x13 || (all && (c & 0x60) == 0);
  }
}

void ZEncoder::Put(uint8_t c, std::vector<uint8_t>& out) {
  if (escape_[c] || ((c & 0x7F) == '\r' && (last_ & 0x7F) == '@')) {
    out.push_back(zm::ZDLE);
    c ^= 0x40;
  }
  out.push_back(c);
  last_ = c;
}

void ZEncoder::Header(ZForm form, const ZHeader& h, std::vector<uint8_t>& out) {
  const uint8_t raw[5] = {h.type, h.b[0], h.b[1], h.b[2], h.b[3]};
  if (form == ZForm::kHex) {
    const uint16_t crc = Crc16(raw, 5);
    const uint8_t all[7] = {raw[0],
                            raw[1],
                            raw[2],
                            raw[3],
                            raw[4],
                            static_cast<uint8_t>(crc >> 8),
                            static_cast<uint8_t>(crc)};
    out.insert(out.end(), {zm::ZPAD, zm::ZPAD, zm::ZDLE, zm::ZHEX});
    for (uint8_t c : all) {
      out.push_back(static_cast<uint8_t>(kHexDigits[c >> 4]));
      out.push_back(static_cast<uint8_t>(kHexDigits[c & 0x0F]));
    }
    // CR and LF with the high bit set; XON restarts a sender stopped by
    // flow control, but ZACK and ZFIN may reach a peer that is not reading.
    out.push_back('\r');
    out.push_back(0x8A);
    if (h.type != zm::ZACK && h.type != zm::ZFIN) out.push_back(kXon);
    last_ = kXon;
    return;
  }
  out.push_back(zm::ZPAD);
  out.push_back(zm::ZDLE);
  if (form == ZForm::kBin32) {
    out.push_back(zm::ZBIN32);
    for (uint8_t c : raw) Put(c, out);
    const uint32_t crc = Crc32(raw, 5);
    for (int i = 0; i < 4; ++i) Put(static_cast<uint8_t>(crc >> (8 * i)), out);
  } else {
    out.push_back(zm::ZBIN);
    for (uint8_t c : raw) Put(c, out);
    const uint16_t crc = Crc16(raw, 5);
    Put(static_cast<uint8_t>(crc >> 8), out);
    Put(static_cast<uint8_t>(crc), out);
  }
}

void ZEncoder::Subpacket(const uint8_t* data, size_t n, uint8_t end, bool crc32,
                         std::vector<uint8_t>& out) {
  // Room for the worst case (every byte escaped), cut back afterwards.
  const size_t at = out.size();
  out.resize(at + 2 * n);
  uint8_t* p = out.data() + at;
  uint8_t last = last_;
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = data[i];
    if (escape_[c] || ((c & 0x7F) == '\r' && (last & 0x7F) == '@')) {
      *p++ = zm::ZDLE;
      c ^= 0x40;
    }
    *p++ = c;
    last = c;
  }
  out.resize(static_cast<size_t>(p - out.data()));
  out.push_back(zm::ZDLE);
  out.push_back(end);
  last_ = end;
  // The check covers the data and the end byte.
  if (crc32) {
    const uint32_t crc = ~Crc32Update(&end, 1, Crc32Update(data, n));
    for (int i = 0; i < 4; ++i) Put(static_cast<uint8_t>(crc >> (8 * i)), out);
  } else {
    const uint16_t crc = Crc16Byte(end, Crc16(data, n));
    Put(static_cast<uint8_t>(crc >> 8), out);
    Put(static_cast<uint8_t>(crc), out);
  }
}

ZReader::ZReader(Line& line, std::function<bool()> abort_pending)
    : line_(line), abort_pending_(std::move(abort_pending)) {}

bool ZReader::AbortPending() {
  return abort_pending_ ? abort_pending_() : line_.AbortRequested();
}

bool ZReader::Fill(int timeout_ms) {
  head_ = 0;
  tail_ = line_.ReadSome(buf_, sizeof buf_, timeout_ms);
  return tail_ > 0;
}

bool ZReader::Pending() {
  return head_ < tail_ || Fill(0);
}

bool ZReader::Peek(uint8_t& c) {
  if (!Pending()) return false;
  c = buf_[head_];
  return true;
}

void ZReader::Skip() {
  if (head_ < tail_) ++head_;
  can_run_ = 0;
}

void ZReader::Flush() {
  head_ = tail_ = 0;
  line_.FlushInput();
}

ZRead ZReader::Raw(uint8_t& c, int timeout_ms) {
  if (head_ == tail_ && !Fill(0)) {
    // Wait in slices so that the abort procedure is polled while idle.
    const uint64_t start = line_.NowMs();
    for (;;) {
      if (AbortPending()) return ZRead::kUserAbort;
      const int64_t left =
          static_cast<int64_t>(timeout_ms) - static_cast<int64_t>(line_.NowMs() - start);
      if (left <= 0) return ZRead::kTimeout;
      if (Fill(static_cast<int>(std::min<int64_t>(left, 100)))) break;
    }
  }
  c = buf_[head_++];
  if (++since_poll_ >= 4096) {
    since_poll_ = 0;
    if (AbortPending()) return ZRead::kUserAbort;
  }
  can_run_ = c == zm::ZDLE ? can_run_ + 1 : 0;
  if (can_run_ >= 5) {
    can_run_ = 0;
    return ZRead::kCancelled;
  }
  return ZRead::kOk;
}

ZRead ZReader::Decoded(int& v, int timeout_ms) {
  uint8_t c;
  ZRead r;
  do {
    if ((r = Raw(c, timeout_ms)) != ZRead::kOk) return r;
  } while (IsFlowControl(c));
  if (c != zm::ZDLE) {
    v = c;
    return ZRead::kOk;
  }
  do {
    if ((r = Raw(c, timeout_ms)) != ZRead::kOk) return r;
  } while (IsFlowControl(c) || c == zm::ZDLE);
  switch (c) {
    case zm::ZCRCE:
    case zm::ZCRCG:
    case zm::ZCRCQ:
    case zm::ZCRCW:
      v = kEnd | c;
      return ZRead::kOk;
    case zm::ZRUB0:
      v = 0x7F;
      return ZRead::kOk;
    case zm::ZRUB1:
      v = 0xFF;
      return ZRead::kOk;
  }
  if ((c & 0x60) != 0x40) return ZRead::kBadData;
  v = c ^ 0x40;
  return ZRead::kOk;
}

ZRead ZReader::HexHeader(ZHeader& h, int timeout_ms) {
  uint8_t all[7];
  for (int i = 0; i < 7; ++i) {
    uint8_t hi, lo;
    ZRead r;
    if ((r = Raw(hi, timeout_ms)) != ZRead::kOk) return r;
    if ((r = Raw(lo, timeout_ms)) != ZRead::kOk) return r;
    const int a = HexValue(hi), b = HexValue(lo);
    if (a < 0 || b < 0) return ZRead::kBadData;
    all[i] = static_cast<uint8_t>(a << 4 | b);
  }
  if (Crc16(all, 7) != 0) return ZRead::kCrc;
  h.type = all[0];
  std::copy(all + 1, all + 5, h.b);
  // Take the CR LF that ends a hex header, so that a subpacket after it
  // starts clean; whatever else comes is left for the next read.
  for (int i = 0; i < 2; ++i) {
    if (head_ == tail_ && !Fill(50)) break;
    const uint8_t c = buf_[head_] & 0x7F;
    if (c != '\r' && c != '\n') break;
    ++head_;
    if (c == '\n') break;
  }
  return ZRead::kOk;
}

ZRead ZReader::BinaryHeader(ZHeader& h, bool crc32, int timeout_ms) {
  const int n = crc32 ? 9 : 7;
  uint8_t all[9];
  for (int i = 0; i < n; ++i) {
    int v;
    ZRead r;
    if ((r = Decoded(v, timeout_ms)) != ZRead::kOk) return r;
    if (v & kEnd) return ZRead::kBadData;
    all[i] = static_cast<uint8_t>(v);
  }
  if (crc32) {
    const uint32_t crc = Crc32(all, 5);
    for (int i = 0; i < 4; ++i) {
      if (all[5 + i] != static_cast<uint8_t>(crc >> (8 * i))) return ZRead::kCrc;
    }
  } else if (Crc16(all, 7) != 0) {
    return ZRead::kCrc;
  }
  h.type = all[0];
  std::copy(all + 1, all + 5, h.b);
  return ZRead::kOk;
}

ZRead ZReader::ReadHeader(ZHeader& h, ZForm& form, int timeout_ms, size_t garbage_limit) {
  size_t garbage = 0;
  uint8_t c;
  ZRead r;
  if ((r = Raw(c, timeout_ms)) != ZRead::kOk) return r;
  for (;;) {
    if (c == zm::ZPAD) {
      do {
        if ((r = Raw(c, timeout_ms)) != ZRead::kOk) return r;
      } while (c == zm::ZPAD);
      if (c == zm::ZDLE) {
        if ((r = Raw(c, timeout_ms)) != ZRead::kOk) return r;
        switch (c) {
          case zm::ZHEX:
            form = ZForm::kHex;
            return HexHeader(h, timeout_ms);
          case zm::ZBIN:
            form = ZForm::kBin16;
            return BinaryHeader(h, false, timeout_ms);
          case zm::ZBIN32:
            form = ZForm::kBin32;
            return BinaryHeader(h, true, timeout_ms);
        }
      }
      continue;  // look at the byte that broke the pattern again
    }
    if (++garbage > garbage_limit) return ZRead::kGarbage;
    if ((r = Raw(c, timeout_ms)) != ZRead::kOk) return r;
  }
}

ZRead ZReader::ReadSubpacket(uint8_t* buf, size_t cap, size_t& n, uint8_t& end, bool crc32,
                             int timeout_ms) {
  n = 0;
  int v;
  ZRead r;
  for (;;) {
    // Plain bytes are taken straight from the block; ZDLE sequences, flow
    // control and refills go the long way.
    const size_t from = head_;
    while (head_ < tail_ && n < cap && !IsZdleOrFlow(buf_[head_])) buf[n++] = buf_[head_++];
    if (head_ != from) {
      can_run_ = 0;
      since_poll_ += static_cast<uint32_t>(head_ - from);
    }
    if ((r = Decoded(v, timeout_ms)) != ZRead::kOk) return r;
    if (v & kEnd) break;
    if (n == cap) return ZRead::kBadData;
    buf[n++] = static_cast<uint8_t>(v);
  }
  end = static_cast<uint8_t>(v);
  if (crc32) {
    const uint32_t crc32v = ~Crc32Update(&end, 1, Crc32Update(buf, n));
    for (int i = 0; i < 4; ++i) {
      if ((r = Decoded(v, timeout_ms)) != ZRead::kOk) return r;
      if (v != static_cast<uint8_t>(crc32v >> (8 * i))) return ZRead::kCrc;
    }
  } else {
    uint16_t crc16v = Crc16Byte(end, Crc16(buf, n));
    for (int i = 0; i < 2; ++i) {
      if ((r = Decoded(v, timeout_ms)) != ZRead::kOk) return r;
      if (v & kEnd) return ZRead::kBadData;
      crc16v = Crc16Byte(static_cast<uint8_t>(v), crc16v);
    }
    if (crc16v != 0) return ZRead::kCrc;
  }
  return ZRead::kOk;
}

}  // namespace serial
