#include "platform/serial/kermit_packet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "platform/serial/crc.h"

namespace serial::kermit {
namespace {

// The one-character check: the sum folded into six bits.
uint8_t Check1(const uint8_t* data, size_t n) {
  unsigned s = 0;
  for (size_t i = 0; i < n; ++i) s += data[i];
  return ToChar(static_cast<int>((s + ((s & 192) >> 6)) & 63));
}

// Writes one byte in its prefixed form into `u`; returns its length.
size_t EncodeOne(uint8_t b, const Quoting& q, uint8_t* u) {
  size_t k = 0;
  if (q.qbin && (b & 0x80)) {
    u[k++] = q.qbin;
    b &= 0x7F;
  }
  uint8_t b7 = b & 0x7F;
  if (b7 < 32 || b7 == 127) {
    u[k++] = q.qctl;
    b = Ctl(b);
  } else if (b7 == q.qctl || (q.qbin && b7 == q.qbin) || (q.rept && b7 == q.rept)) {
    u[k++] = q.qctl;
  }
  u[k++] = b;
  return k;
}

}  // namespace

void AppendCheck(int type, const uint8_t* data, size_t n, std::vector<uint8_t>& out) {
  if (type == 2) {
    unsigned s = 0;
    for (size_t i = 0; i < n; ++i) s += data[i];
    out.push_back(ToChar(static_cast<int>((s >> 6) & 63)));
    out.push_back(ToChar(static_cast<int>(s & 63)));
  } else if (type == 3) {
    uint16_t crc = CrcKermit(data, n);
    out.push_back(ToChar((crc >> 12) & 0x0F));
    out.push_back(ToChar((crc >> 6) & 0x3F));
    out.push_back(ToChar(crc & 0x3F));
  } else {
    out.push_back(Check1(data, n));
  }
}

size_t Encode(const uint8_t* src, size_t n, const Quoting& q, std::vector<uint8_t>& out,
              size_t limit) {
  // Written through a pointer into room made once: this runs for every byte
  // a transfer sends.
  size_t w = out.size();
  if (w >= limit) return 0;
  out.resize(limit);
  uint8_t* o = out.data();
  size_t i = 0;
  while (i < n) {
    uint8_t b = src[i];
    size_t run = 1;
    if (q.rept) {
      while (i + run < n && run < 94 && src[i + run] == b) ++run;
    }
    uint8_t b7 = b & 0x7F;
    bool plain = b7 >= 32 && b7 != 127 && b7 != q.qctl && !(q.qbin && (b7 == q.qbin || b7 != b)) &&
                 !(q.rept && b7 == q.rept);
    if (plain && run < 3) {
      size_t fit = std::min(run, limit - w);
      if (fit == 0) break;
      for (size_t k = 0; k < fit; ++k) o[w++] = b;
      i += fit;
      continue;
    }
    uint8_t unit[4];
    size_t k = EncodeOne(b, q, unit);
    if (run >= 3 || (run == 2 && k >= 2)) {
      if (w + k + 2 > limit) break;
      o[w++] = q.rept;
      o[w++] = ToChar(static_cast<int>(run));
      i += run;
    } else {
      if (w + k > limit) break;
      ++i;
    }
    for (size_t j = 0; j < k; ++j) o[w++] = unit[j];
  }
  out.resize(w);
  return i;
}

bool Decode(const uint8_t* src, size_t n, const Quoting& q, std::vector<uint8_t>& out) {
  size_t i = 0;
  while (i < n) {
    uint8_t c = src[i++];
    int count = 1;
    if (q.rept && c == q.rept) {
      if (i + 1 >= n) return false;
      count = UnChar(src[i++]);
      if (count < 0 || count > 94) return false;
      c = src[i++];
    }
    uint8_t high = 0;
    if (q.qbin && c == q.qbin) {
      if (i >= n) return false;
      high = 0x80;
      c = src[i++];
    }
    if (c == q.qctl) {
      if (i >= n) return false;
      c = src[i++];
      uint8_t c7 = c & 0x7F;
      if (c7 >= 63 && c7 <= 95) c = Ctl(c);
    }
    if (count == 1)
      out.push_back(static_cast<uint8_t>(c | high));
    else
      out.insert(out.end(), static_cast<size_t>(count), static_cast<uint8_t>(c | high));
  }
  return true;
}

void BuildPacket(uint8_t seq, uint8_t type, const uint8_t* data, size_t n, int check,
                 std::vector<uint8_t>& out) {
  size_t chk = CheckLength(check);
  out.push_back(kMark);
  size_t from = out.size();
  if (n + chk + 2 <= 94) {
    out.push_back(ToChar(static_cast<int>(n + chk + 2)));
    out.push_back(ToChar(seq & 63));
    out.push_back(type);
  } else {
    size_t lenx = n + chk;
    out.push_back(ToChar(0));
    out.push_back(ToChar(seq & 63));
    out.push_back(type);
    out.push_back(ToChar(static_cast<int>(lenx / 95)));
    out.push_back(ToChar(static_cast<int>(lenx % 95)));
    out.push_back(Check1(out.data() + from, 5));
  }
  out.insert(out.end(), data, data + n);
  AppendCheck(check, out.data() + from, out.size() - from, out);
}

PacketReader::Result PacketReader::Feed(uint8_t byte) {
  if (byte == kMark) {
    Result r = state_ == State::kIdle ? Result::kNone : Bad();
    state_ = State::kLen;
    raw_.clear();
    return r;
  }
  // Peers may leave control characters other than MARK unprefixed inside a
  // packet, so only MARK, the length and the checks tell damage.
  if (state_ == State::kIdle) return Result::kNone;
  raw_.push_back(byte);
  switch (state_) {
    case State::kLen: {
      int len = UnChar(byte);
      long_form_ = len == 0;
      if (!long_form_ && (len < 3 || len > 94)) break;  // 1 and 2 (extra-long) are not taken
      body_len_ = long_form_ ? 0 : static_cast<size_t>(len - 2);
      state_ = State::kSeq;
      return Result::kNone;
    }
    case State::kSeq:
      if (UnChar(byte) < 0 || UnChar(byte) > 63) break;
      packet_.seq = static_cast<uint8_t>(UnChar(byte));
      state_ = State::kType;
      return Result::kNone;
    case State::kType:
      packet_.type = byte;
      state_ = long_form_ ? State::kLenX1 : State::kBody;
      return Result::kNone;
    case State::kLenX1:
      if (UnChar(byte) < 0 || UnChar(byte) > 94) break;
      state_ = State::kLenX2;
      return Result::kNone;
    case State::kLenX2:
      if (UnChar(byte) < 0 || UnChar(byte) > 94) break;
      body_len_ = static_cast<size_t>(UnChar(raw_[3]) * 95 + UnChar(byte));
      if (body_len_ == 0 || body_len_ > kMaxLongBody) break;
      state_ = State::kHCheck;
      return Result::kNone;
    case State::kHCheck:
      if (Check1(raw_.data(), 5) != byte) break;
      state_ = State::kBody;
      return Result::kNone;
    case State::kBody:
      if (raw_.size() < (long_form_ ? 6u : 3u) + body_len_) return Result::kNone;
      return Finish();
    case State::kIdle:
      return Result::kNone;
  }
  return Bad();
}

PacketReader::Result PacketReader::Bad() {
  damaged_seq_ = long_form_ && state_ == State::kBody ? packet_.seq : -1;
  state_ = State::kIdle;
  return Result::kBad;
}

PacketReader::Result PacketReader::Finish() {
  if (Verify(check_)) {
    state_ = State::kIdle;
    return Result::kPacket;
  }
  bool early = packet_.type == 'S' || packet_.type == 'E';
  if (check_ != 1 && early && Verify(1)) {
    state_ = State::kIdle;
    return Result::kPacket;
  }
  return Bad();
}

bool PacketReader::Verify(int check) {
  size_t header = long_form_ ? 6 : 3;
  size_t chk = CheckLength(check);
  if (body_len_ < chk) return false;
  std::vector<uint8_t> want;
  AppendCheck(check, raw_.data(), raw_.size() - chk, want);
  if (!std::equal(want.begin(), want.end(), raw_.end() - static_cast<long>(chk))) return false;
  packet_.check = check;
  packet_.data.assign(raw_.begin() + static_cast<long>(header),
                      raw_.end() - static_cast<long>(chk));
  return true;
}

std::vector<uint8_t> EncodeParams(const Params& p) {
  return {ToChar(p.maxl),
          ToChar(p.time),
          ToChar(p.npad),
          Ctl(p.padc),
          ToChar(p.eol),
          p.qctl,
          p.qbin,
          static_cast<uint8_t>('0' + p.chkt),
          p.rept,
          ToChar(p.capas),
          ToChar(p.window),
          ToChar(p.maxlx / 95),
          ToChar(p.maxlx % 95)};
}

Params ParseParams(const uint8_t* d, size_t n) {
  Params p;
  auto num = [&](size_t i, int& field) {
    if (i < n && UnChar(d[i]) >= 0 && UnChar(d[i]) <= 94) field = UnChar(d[i]);
  };
  num(0, p.maxl);
  if (p.maxl < 10) p.maxl = 80;
  num(1, p.time);
  num(2, p.npad);
  if (n > 3) p.padc = Ctl(d[3]);
  int eol = p.eol;
  num(4, eol);
  if (eol < 32) p.eol = static_cast<uint8_t>(eol);
  if (n > 5 && d[5] > 32 && d[5] < 127) p.qctl = d[5];
  if (n > 6) p.qbin = d[6];
  if (n > 7 && d[7] >= '1' && d[7] <= '3') p.chkt = d[7] - '0';
  if (n > 8) p.rept = d[8];
  size_t i = 9;
  if (i < n) {
    p.capas = std::max(UnChar(d[i]), 0);
    while (i < n && (UnChar(d[i]) & 1)) ++i;  // further CAPAS bytes
    ++i;
  }
  num(i, p.window);
  if (p.window < 1) p.window = 1;
  int x1 = 0, x2 = 0;
  num(i + 1, x1);
  num(i + 2, x2);
  p.maxlx = x1 * 95 + x2;
  return p;
}

Agreed Negotiate(const Params& mine, const Params& theirs, size_t long_max) {
  Agreed a;
  a.check = mine.chkt == theirs.chkt ? mine.chkt : 1;
  uint8_t qbin = 0;
  if (IsPrefixChar(mine.qbin) && (theirs.qbin == 'Y' || theirs.qbin == mine.qbin))
    qbin = mine.qbin;
  else if (IsPrefixChar(theirs.qbin) && mine.qbin == 'Y')
    qbin = theirs.qbin;
  uint8_t rept =
      IsPrefixChar(mine.rept) && mine.rept == theirs.rept && mine.rept != qbin ? mine.rept : 0;
  a.send = {mine.qctl, qbin, rept};
  a.recv = {theirs.qctl, qbin, rept};
  int both = mine.capas & theirs.capas;
  if (both & kCapaWindows) a.window = std::clamp(std::min(mine.window, theirs.window), 1, 31);
  a.attributes = (both & kCapaAttributes) != 0;
  a.send_max = static_cast<size_t>(std::clamp(theirs.maxl, 10, 94));
  if (both & kCapaLong) {
    size_t lx = theirs.maxlx > 0 ? static_cast<size_t>(theirs.maxlx) : 500;
    a.send_max = std::max(a.send_max, std::min(lx, long_max));
  }
  a.eol = theirs.eol;
  a.npad = theirs.npad;
  a.padc = theirs.padc;
  return a;
}

Params AnswerParams(const Params& mine, const Params& sender) {
  Params p = mine;
  p.chkt = sender.chkt;
  if (IsPrefixChar(sender.qbin))
    p.qbin = 'Y';
  else if (mine.qbin == 'Y')
    p.qbin = 'N';
  p.rept = IsPrefixChar(sender.rept) && sender.rept != sender.qctl ? sender.rept : ' ';
  return p;
}

std::vector<uint8_t> EncodeAttributes(const Attributes& a) {
  std::vector<uint8_t> out;
  auto field = [&](uint8_t tag, const std::string& value) {
    out.push_back(tag);
    out.push_back(ToChar(static_cast<int>(value.size())));
    out.insert(out.end(), value.begin(), value.end());
  };
  field('"', "B8");  // binary, 8-bit: the receiver converts nothing
  if (a.size >= 0) {
    field('1', std::to_string(a.size));
    field('!', std::to_string((a.size + 1023) / 1024));
  }
  if (a.mtime >= 0) {
    time_t t = static_cast<time_t>(a.mtime);
    struct tm tm;
    if (localtime_r(&t, &tm)) {
      char date[80];
      std::snprintf(date, sizeof date, "%04d%02d%02d %02d:%02d:%02d", tm.tm_year + 1900,
                    tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
      field('#', date);
    }
  }
  return out;
}

namespace {

// A Kermit date: [yy]yymmdd[ hh:mm[:ss]], local time.
int64_t ParseDate(const std::string& s) {
  size_t digits = 0;
  while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
  if (digits != 6 && digits != 8) return -1;
  auto num = [&](size_t at, size_t len) { return std::stoi(s.substr(at, len)); };
  struct tm tm = {};
  size_t at = 0;
  if (digits == 8) {
    tm.tm_year = num(0, 4) - 1900;
    at = 4;
  } else {
    int yy = num(0, 2);
    tm.tm_year = yy < 70 ? yy + 100 : yy;
    at = 2;
  }
  tm.tm_mon = num(at, 2) - 1;
  tm.tm_mday = num(at + 2, 2);
  size_t t = digits + 1;
  auto two = [&](size_t p, int& field) {
    if (p + 2 <= s.size() && std::isdigit(static_cast<unsigned char>(s[p])) &&
        std::isdigit(static_cast<unsigned char>(s[p + 1])))
      field = num(p, 2);
  };
  if (t < s.size() && s[digits] == ' ') {
    two(t, tm.tm_hour);
    if (t + 2 < s.size() && s[t + 2] == ':') two(t + 3, tm.tm_min);
    if (t + 5 < s.size() && s[t + 5] == ':') two(t + 6, tm.tm_sec);
  }
  if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 ||
      tm.tm_min > 59 || tm.tm_sec > 60)
    return -1;
  tm.tm_isdst = -1;
  time_t r = mktime(&tm);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

int64_t ParseCount(const std::string& s) {
  if (s.empty() || s.size() > 18) return -1;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

Attributes ParseAttributes(const std::vector<uint8_t>& data) {
  Attributes a;
  int64_t kbytes = -1;
  size_t i = 0;
  while (i + 2 <= data.size()) {
    uint8_t tag = data[i];
    int len = UnChar(data[i + 1]);
    if (len < 0 || i + 2 + static_cast<size_t>(len) > data.size()) break;
    std::string value(data.begin() + static_cast<long>(i + 2),
                      data.begin() + static_cast<long>(i + 2 + static_cast<size_t>(len)));
    if (tag == '1') a.size = ParseCount(value);
    if (tag == '!') kbytes = ParseCount(value);
    if (tag == '#') a.mtime = ParseDate(value);
    i += 2 + static_cast<size_t>(len);
  }
  if (a.size < 0 && kbytes >= 0) a.size = kbytes * 1024;
  return a;
}

}  // namespace serial::kermit
