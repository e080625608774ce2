#include "platform/serial/zmodem.h"

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace serial {

namespace {

constexpr size_t kBlock = zm::kMaxSubpacket;
constexpr size_t kReceivedBlock = zm::kMaxReceivedSubpacket;
// Encoded subpackets are gathered into writes of about this size.
constexpr size_t kWriteChunk = 8192;
// Received data is gathered into file writes of this size.
constexpr size_t kFileChunk = 32768;
// While a receiver waits for the sender to restart at its ZRPOS, the stream
// the sender had already sent is noise to it; it asks again after this much,
// and gives up after kMaxNoiseRuns such runs.
constexpr size_t kDataNoise = 1 << 20;
constexpr int kMaxNoiseRuns = 16;
// A header on the reverse channel comes in one piece; a damaged one must not
// hold up the stream for a whole block wait.
constexpr int kAnswerWaitMs = 500;
// How many ZRPOS for one position the sender takes before it gives up.
constexpr int kMaxRepeatedRpos = 20;
// Within the send loop: the frame starts again where the receiver asked
// (kRestart), or the receiver skips the file, which ends it successfully.
constexpr int kRestart = -2;
constexpr int kSkipped = -3;
// A ZSINIT attention string is at most this long.
constexpr size_t kMaxAttn = 32;
// Attention-string bytes with a meaning of their own (send a break, pause a
// second); a Line can do neither, so they are left out.
constexpr uint8_t kAttnBreak = 0xDD;
constexpr uint8_t kAttnPause = 0xDE;

// Eight CANs end the session at the peer (five are needed); the backspaces
// erase them from a command line if the peer had already gone.
constexpr uint8_t kCancel[] = {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x08,
                               0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08};

// The fields after the name in a ZFILE subpacket: length in decimal, then
// modification time and mode in octal, then optional counts we do not use.
struct FileInfo {
  std::string name;
  int64_t size = 0;
  int64_t mtime = 0;
};

FileInfo ParseFileInfo(const uint8_t* data, size_t n) {
  FileInfo info;
  size_t i = 0;
  while (i < n && data[i] != 0) info.name.push_back(static_cast<char>(data[i++]));
  ++i;
  std::string rest;
  while (i < n && data[i] != 0) rest.push_back(static_cast<char>(data[i++]));
  const char* p = rest.c_str();
  char* end = nullptr;
  const long long size = std::strtoll(p, &end, 10);
  if (end != p && size > 0) info.size = size;
  if (end != p) {
    p = end;
    const long long mtime = std::strtoll(p, &end, 8);
    if (end != p && mtime > 0) info.mtime = mtime;
  }
  return info;
}

}  // namespace

Zmodem::Zmodem(Line& line) : Transfer(line), reader_(line, [this] { return AbortPending(); }) {
  SetBlockSize(kBlock);
}

void Zmodem::SetFileManagement(bool local_overrides, bool skip_no_local, uint8_t option) {
  local_overrides_ = local_overrides;
  skip_no_local_ = skip_no_local;
  option_ = option;
}

int Zmodem::FatalReadStatus(ZRead r) const {
  switch (r) {
    case ZRead::kUserAbort:
      return kStatusUserAbort;
    case ZRead::kCancelled:
      return kStatusRemoteCancel;
    default:
      return kStatusOk;
  }
}

void Zmodem::CancelSession() {
  line().Write(kCancel, sizeof kCancel);
  line().DrainOutput();
}

int Zmodem::SendHeader(ZForm form, const ZHeader& h) {
  out_.clear();
  enc_.Header(form, h, out_);
  return SendBytes(out_.data(), out_.size());
}

int Zmodem::SendBinaryHeader(const ZHeader& h) {
  return SendHeader(crc32_ ? ZForm::kBin32 : ZForm::kBin16, h);
}

// ---- Sending.

int Zmodem::SendFiles(const std::vector<std::string>& paths) {
  crc32_ = false;
  enc_.EscapeAll(false);
  int code = StartSend();
  int64_t bytes_left = 0;
  for (const std::string& p : paths) {
    SourceFile f;
    if (f.Open(p) == kStatusOk) bytes_left += f.size();
  }
  for (size_t i = 0; code == kStatusOk && i < paths.size(); ++i) {
    SourceFile f;
    const int64_t size = f.Open(paths[i]) == kStatusOk ? f.size() : 0;
    code = SendFile(paths[i], static_cast<int>(paths.size() - i), bytes_left);
    bytes_left -= size;
  }
  if (code == kStatusOk) code = FinishSend();
  if (code != kStatusOk && code != kStatusRemoteCancel) CancelSession();
  return code;
}

int Zmodem::StartSend() {
  // "rz\r" starts a receiver on a remote shell that waits for a command.
  out_.assign({'r', 'z', '\r'});
  enc_.Header(ZForm::kHex, ZHeader::Pos(zm::ZRQINIT, 0), out_);
  for (int attempt = 0; attempt < retry_limit(); ++attempt) {
    if (attempt > 0) {
      out_.clear();
      enc_.Header(ZForm::kHex, ZHeader::Pos(zm::ZRQINIT, 0), out_);
    }
    if (int code = SendBytes(out_.data(), out_.size())) return code;
    ZHeader h;
    ZForm form;
    const ZRead r = reader_.ReadHeader(h, form, static_cast<int>(handshake_wait_ms()));
    if (int code = FatalReadStatus(r)) return code;
    if (r != ZRead::kOk) {
      CountError();
      continue;
    }
    switch (h.type) {
      case zm::ZRINIT: {
        const uint8_t can = h.b[zm::ZF0];
        crc32_ = (can & zm::CANFC32) != 0;
        enc_.EscapeAll((can & zm::ESCCTL) != 0);
        rx_window_ = static_cast<uint32_t>(h.b[0]) | static_cast<uint32_t>(h.b[1]) << 8;
        // A receiver that cannot read while it writes takes one subpacket at a time.
        if (rx_window_ == 0 && !(can & zm::CANOVIO)) rx_window_ = kBlock;
        SetBlockCheck(crc32_ ? BlockCheck::kCrc32 : BlockCheck::kCrc16);
        return kStatusOk;
      }
      case zm::ZCAN:
      case zm::ZABORT:
        return kStatusRemoteCancel;
      default:
        break;
    }
  }
  return kStatusTimeout;
}

int Zmodem::SendFile(const std::string& path, int files_left, int64_t bytes_left) {
  SourceFile file;
  if (int code = file.Open(path)) return code;
  const std::string name = HeaderName(path);
  BeginFile(name, file.size());

  std::vector<uint8_t> info(name.begin(), name.end());
  info.push_back(0);
  char fields[96];
  const int len = std::snprintf(fields, sizeof fields, "%" PRId64 " %" PRIo64 " 0 0 %d %" PRId64,
                                file.size(), file.mtime(), files_left, bytes_left);
  info.insert(info.end(), fields, fields + len);
  info.push_back(0);

  const uint8_t manage = static_cast<uint8_t>(option_ | (skip_no_local_ ? kManageSkipNoLocal : 0));
  const ZHeader zfile = ZHeader::Flags(zm::ZFILE, zm::ZCBIN, manage);
  int tries = 0;
  int zrinits = 0;
  bool resend = true;
  for (;;) {
    if (resend) {
      out_.clear();
      enc_.Header(crc32_ ? ZForm::kBin32 : ZForm::kBin16, zfile, out_);
      enc_.Subpacket(info.data(), info.size(), zm::ZCRCW, crc32_, out_);
      if (int code = SendBytes(out_.data(), out_.size())) return code;
    }
    resend = true;
    ZHeader h;
    ZForm form;
    const ZRead r = reader_.ReadHeader(h, form, static_cast<int>(block_wait_ms()));
    if (int code = FatalReadStatus(r)) return code;
    if (r != ZRead::kOk) {
      CountError();
      if (++tries >= retry_limit()) {
        return r == ZRead::kTimeout ? kStatusTimeout : kStatusTooManyErrors;
      }
      continue;
    }
    switch (h.type) {
      case zm::ZRPOS:
        return SendData(file, h.pos());
      case zm::ZSKIP:
        return kStatusOk;
      case zm::ZRINIT:
        // The first may be a late answer to our ZRQINIT that crossed the file
        // header; a second means the header was lost.
        resend = ++zrinits >= 2;
        break;
      case zm::ZNAK:
        break;
      case zm::ZCAN:
      case zm::ZABORT:
        return kStatusRemoteCancel;
      case zm::ZFERR:
        return kStatusFileWriteFailed;
      default:
        resend = false;
        break;
    }
  }
}

// ---- Sending a file's data: frames of subpackets, the receiver's answers
// read by ReadAnswer alone, acted on by the window wait, the reverse-channel
// drain and the end of the file.

Zmodem::Answer Zmodem::ReadAnswer(int timeout_ms, size_t garbage_limit) {
  ZHeader h;
  ZForm form;
  const ZRead r = reader_.ReadHeader(h, form, timeout_ms, garbage_limit);
  switch (r) {
    case ZRead::kOk:
      break;
    case ZRead::kTimeout:
      return {Answer::kTimeout};
    case ZRead::kUserAbort:
      return {Answer::kEnd, 0, kStatusUserAbort};
    case ZRead::kCancelled:
      return {Answer::kEnd, 0, kStatusRemoteCancel};
    default:
      return {Answer::kNothing};
  }
  switch (h.type) {
    case zm::ZACK:
      return {Answer::kAck, h.pos()};
    case zm::ZRPOS:
      return {Answer::kRpos, h.pos()};
    case zm::ZRINIT:
      return {Answer::kRinit};
    case zm::ZSKIP:
      return {Answer::kEnd, 0, kSkipped};
    case zm::ZCAN:
    case zm::ZABORT:
      return {Answer::kEnd, 0, kStatusRemoteCancel};
    case zm::ZFERR:
      return {Answer::kEnd, 0, kStatusFileWriteFailed};
    default:
      return {Answer::kOther};
  }
}

int Zmodem::Resync(Sending& s, uint32_t at) {
  // ZRPOS asking again for the same place: the receiver cannot get past it.
  // Repeats of one request are normal (the receiver asks again while our
  // stream is still on its way), so only a run of them ends the transfer.
  CountError();
  if (at > s.last_rpos) s.stalls = 0;
  s.last_rpos = at;
  s.pos = at;
  return ++s.stalls < kMaxRepeatedRpos ? kRestart : kStatusTooManyErrors;
}

int Zmodem::AwaitWindow(Sending& s) {
  for (;;) {
    const Answer a = ReadAnswer(static_cast<int>(block_wait_ms()));
    if (a.kind == Answer::kEnd) return a.end;
    if (a.kind == Answer::kAck && a.pos == s.pos) return kStatusOk;
    if (a.kind == Answer::kAck) continue;
    return Resync(s, a.kind == Answer::kRpos ? a.pos : s.acked);
  }
}

int Zmodem::DrainAnswers(Sending& s) {
  uint8_t c;
  while (reader_.Peek(c)) {
    if (c != zm::ZPAD && c != zm::ZDLE) {
      reader_.Skip();
      continue;
    }
    const Answer a = ReadAnswer(kAnswerWaitMs, 64);
    if (a.kind == Answer::kEnd) return a.end;
    if (a.kind == Answer::kRpos) return Resync(s, a.pos);
    if (a.kind == Answer::kAck) s.acked = std::max(s.acked, a.pos);
  }
  return kStatusOk;
}

int Zmodem::SendFrame(Sending& s) {
  if (!s.file.Seek(s.pos)) return kStatusFileReadFailed;
  s.acked = s.pos;
  const int64_t size = s.file.size();
  const size_t block = rx_window_ ? std::min<size_t>(kBlock, rx_window_) : kBlock;
  SetBlockSize(static_cast<uint32_t>(block));
  uint8_t buf[kBlock];
  out_.clear();
  enc_.Header(crc32_ ? ZForm::kBin32 : ZForm::kBin16, ZHeader::Pos(zm::ZDATA, s.pos), out_);
  for (;;) {
    const long n = s.file.Read(buf, block);
    if (n < 0) return kStatusFileReadFailed;
    const bool last = s.pos + n >= size || static_cast<size_t>(n) < block;
    uint8_t end = zm::ZCRCG;
    if (last) {
      end = zm::ZCRCE;
    } else if (rx_window_ && s.pos + n - s.acked + block > rx_window_) {
      end = zm::ZCRCW;
    }
    enc_.Subpacket(buf, static_cast<size_t>(n), end, crc32_, out_);
    s.pos += static_cast<uint32_t>(n);
    if (s.pos > s.high) {
      BlockDone(s.pos - s.high);
      s.high = s.pos;
    } else {
      RepeatDone();
    }
    if (out_.size() < kWriteChunk && end == zm::ZCRCG) continue;
    if (int code = SendBytes(out_.data(), out_.size())) return code;
    out_.clear();
    if (AbortPending()) return kStatusUserAbort;
    if (end == zm::ZCRCW) {
      if (int code = AwaitWindow(s)) return code;
      s.acked = s.pos;
      enc_.Header(crc32_ ? ZForm::kBin32 : ZForm::kBin16, ZHeader::Pos(zm::ZDATA, s.pos), out_);
      continue;
    }
    // After each write, look at what the receiver sent without waiting.
    if (int code = DrainAnswers(s)) return code;
    if (last) return kStatusOk;
  }
}

int Zmodem::FinishFile(Sending& s) {
  for (int tries = 0;;) {
    if (int code = SendBinaryHeader(ZHeader::Pos(zm::ZEOF, s.pos))) return code;
    Answer a;
    do {
      a = ReadAnswer(static_cast<int>(block_wait_ms()));
    } while (a.kind == Answer::kAck);
    if (a.kind == Answer::kEnd) return a.end;
    if (a.kind == Answer::kRinit) return kStatusOk;
    if (a.kind == Answer::kRpos) return Resync(s, a.pos);
    CountError();
    if (++tries >= retry_limit()) {
      return a.kind == Answer::kTimeout ? kStatusTimeout : kStatusTooManyErrors;
    }
  }
}

int Zmodem::SendData(SourceFile& file, uint32_t pos) {
  // A receiver that resumes holds the bytes before its first ZRPOS.
  if (pos > 0) ResumeAt(pos);
  Sending s{file, pos, pos, pos, pos};
  for (;;) {
    // Each pass (re)starts a frame at s.pos and, once the whole file is out,
    // ends it and waits for the receiver's word.
    int code = SendFrame(s);
    if (code == kStatusOk) code = FinishFile(s);
    if (code == kSkipped) return kStatusOk;
    if (code != kRestart) return code;
  }
}

int Zmodem::FinishSend() {
  for (int tries = 0; tries < 3; ++tries) {
    if (int code = SendHeader(ZForm::kHex, ZHeader::Pos(zm::ZFIN, 0))) return code;
    ZHeader h;
    ZForm form;
    const ZRead r = reader_.ReadHeader(h, form, static_cast<int>(block_wait_ms()));
    if (int code = FatalReadStatus(r)) return code;
    if (r == ZRead::kOk && h.type == zm::ZFIN) {
      const uint8_t over[] = {'O', 'O'};
      return SendBytes(over, sizeof over);
    }
  }
  // Every file was confirmed before ZFIN; a receiver that has already gone
  // loses nothing.
  return kStatusOk;
}

// ---- Receiving.

int Zmodem::SendAttnAndPos(uint32_t pos) {
  std::vector<uint8_t> attn;
  for (uint8_t c : attn_) {
    if (c != kAttnBreak && c != kAttnPause) attn.push_back(c);
  }
  if (!attn.empty()) {
    if (int code = SendBytes(attn.data(), attn.size())) return code;
  }
  last_rpos_ms_ = line().NowMs();
  restarts_due_ = pos == asked_pos_ ? restarts_due_ + 1 : 1;
  asked_pos_ = pos;
  return SendHeader(ZForm::kHex, ZHeader::Pos(zm::ZRPOS, pos));
}

int Zmodem::ReceiveFiles(const std::string&) {
  crc32_ = false;
  enc_.EscapeAll(false);
  attn_.clear();
  int refused = kStatusOk;  // reported at the end when nothing else failed
  int tries = 0;
  bool send_init = true;
  bool started = false;
  uint8_t buf[kReceivedBlock];
  for (;;) {
    if (send_init) {
      const ZHeader init = ZHeader::Flags(zm::ZRINIT, zm::CANFDX | zm::CANOVIO | zm::CANFC32);
      if (int code = SendHeader(ZForm::kHex, init)) return code;
    }
    send_init = true;
    ZHeader h;
    ZForm form;
    const ZRead r = reader_.ReadHeader(
        h, form, static_cast<int>(started ? block_wait_ms() : handshake_wait_ms()));
    if (int code = FatalReadStatus(r)) {
      if (code == kStatusUserAbort) CancelSession();
      return code;
    }
    if (r != ZRead::kOk) {
      CountError();
      if (++tries >= retry_limit()) {
        CancelSession();
        return r == ZRead::kTimeout ? kStatusTimeout : kStatusTooManyErrors;
      }
      continue;
    }
    started = true;
    crc32_ = form == ZForm::kBin32;
    size_t n = 0;
    if (h.type == zm::ZSINIT || h.type == zm::ZFILE || h.type == zm::ZCOMMAND) {
      uint8_t end;
      const ZRead s =
          reader_.ReadSubpacket(buf, sizeof buf, n, end, crc32_, static_cast<int>(block_wait_ms()));
      if (int code = FatalReadStatus(s)) return code;
      if (s != ZRead::kOk) {
        CountError();
        SendHeader(ZForm::kHex, ZHeader::Pos(zm::ZNAK, 0));
        send_init = false;
        continue;
      }
    }
    switch (h.type) {
      case zm::ZSINIT:
        attn_.assign(buf, std::find(buf, buf + std::min(n, kMaxAttn), 0));
        if (h.b[zm::ZF0] & zm::TESCCTL) enc_.EscapeAll(true);
        SendHeader(ZForm::kHex, ZHeader::Pos(zm::ZACK, 1));
        send_init = false;
        break;
      case zm::ZFILE: {
        bool skipped = false;
        const int code = ReceiveFile(h, buf, n, skipped);
        if (code != kStatusOk) {
          file_.Discard();
          if (code != kStatusRemoteCancel) CancelSession();
          return code;
        }
        if (skipped && refused == kStatusOk) refused = status_code();
        tries = 0;
        break;
      }
      case zm::ZCOMMAND:
        // Never executed: the sender is told the command failed.
        SetStatus(kStatusCommandRefused);
        refused = kStatusCommandRefused;
        SendHeader(ZForm::kHex, ZHeader::Pos(zm::ZCOMPL, 1));
        send_init = false;
        break;
      case zm::ZFIN: {
        SendHeader(ZForm::kHex, ZHeader::Pos(zm::ZFIN, 0));
        // The sender ends with "OO"; take it so it does not reach a terminal.
        uint8_t c;
        for (int i = 0; i < 2 && reader_.Byte(c, 500) == ZRead::kOk && c == 'O'; ++i) {
        }
        return refused;
      }
      case zm::ZCAN:
      case zm::ZABORT:
        return kStatusRemoteCancel;
      default:
        break;
    }
  }
}

int Zmodem::ReceiveFile(const ZHeader& zfile, const uint8_t* info_bytes, size_t info_n,
                        bool& skipped) {
  const FileInfo info = ParseFileInfo(info_bytes, info_n);
  skipped = false;
  int code = kStatusOk;
  if (!local_overrides_ && (zfile.b[zm::ZF1] & kManageSkipNoLocal)) {
    struct stat st;
    const std::string base = SafeReceiveName(info.name);
    if (base.empty() || stat((receive_dir() + "/" + base).c_str(), &st) != 0) {
      skipped = true;
    }
  }
  if (!skipped) code = file_.OpenPeerNamed(receive_dir(), info.name);
  BeginFile(skipped || code ? SafeReceiveName(info.name) : file_.name(), info.size);
  if (skipped || code != kStatusOk) {
    if (code != kStatusOk) SetStatus(code);
    skipped = true;
    return SendHeader(ZForm::kHex, ZHeader::Pos(zm::ZSKIP, 0));
  }

  std::vector<uint8_t> pending;
  pending.reserve(kFileChunk + kReceivedBlock);
  uint32_t written = 0;  // bytes received in order, written or pending
  int errors = 0;        // errors since the position last moved forward
  // Runs of noise while the sender still streams what it sent before our
  // ZRPOS reached it; not errors of their own, but bounded.
  int noise_runs = 0;
  uint8_t buf[kReceivedBlock];
  auto flush = [&]() -> int {
    const int rc = pending.empty() ? kStatusOk : file_.Write(pending.data(), pending.size());
    pending.clear();
    return rc;
  };
  // `stale`: a frame from before the sender saw our last ZRPOS.
  auto fail = [&](ZRead r, bool stale = false) -> int {
    if (int fatal = FatalReadStatus(r)) return fatal;
    const bool damaged = r == ZRead::kCrc || r == ZRead::kBadData;
    if (restarts_due_ > 0 && damaged && !stale) {
      // The restart we asked for cuts the old stream off anywhere, so what
      // is left of it reads as damaged: wait for the restart itself.
      return ++noise_runs < kMaxNoiseRuns ? kStatusOk : kStatusTooManyErrors;
    }
    if ((stale || r == ZRead::kGarbage) && ++noise_runs < kMaxNoiseRuns) {
      return SendAttnAndPos(written);
    }
    CountError();
    if (++errors >= retry_limit()) {
      return r == ZRead::kTimeout ? kStatusTimeout : kStatusTooManyErrors;
    }
    return SendAttnAndPos(written);
  };

  asked_pos_ = 0;
  restarts_due_ = 0;
  if (int rc = SendAttnAndPos(0)) return rc;
  for (;;) {
    ZHeader h;
    ZForm form;
    ZRead r = reader_.ReadHeader(h, form, static_cast<int>(block_wait_ms()), kDataNoise);
    if (r != ZRead::kOk) {
      if (int rc = fail(r)) return rc;
      continue;
    }
    crc32_ = form == ZForm::kBin32;
    switch (h.type) {
      case zm::ZDATA: {
        if (h.pos() > written) {
          if (int rc = fail(ZRead::kBadData)) return rc;
          break;
        }
        // A frame that starts before `written` repeats data we hold (the
        // sender went back for an earlier ZRPOS): its first bytes are dropped.
        uint32_t overlap = written - h.pos();
        if (h.pos() == asked_pos_ && restarts_due_ > 0) --restarts_due_;
        SetBlockCheck(crc32_ ? BlockCheck::kCrc32 : BlockCheck::kCrc16);
        for (;;) {
          size_t n;
          uint8_t end;
          r = reader_.ReadSubpacket(buf, sizeof buf, n, end, crc32_,
                                    static_cast<int>(block_wait_ms()));
          if (r != ZRead::kOk) {
            if (int rc = fail(r)) return rc;
            break;
          }
          // The block size shown is the sender's: a frame's last subpacket
          // may be short, the others are as long as it sends them.
          if (n > 0 && (end != zm::ZCRCE || n > block_size()))
            SetBlockSize(static_cast<uint32_t>(n));
          const size_t drop = std::min<size_t>(overlap, n);
          overlap -= static_cast<uint32_t>(drop);
          n -= drop;
          pending.insert(pending.end(), buf + drop, buf + drop + n);
          if (pending.size() >= kFileChunk) {
            if (int rc = flush()) return rc;
          }
          written += static_cast<uint32_t>(n);
          if (n > 0) {
            errors = 0;
            noise_runs = 0;
            BlockDone(static_cast<int64_t>(n));
          } else if (drop > 0) {
            RepeatDone();
          }
          if (end == zm::ZCRCW || end == zm::ZCRCQ) {
            if (int rc = SendHeader(ZForm::kHex, ZHeader::Pos(zm::ZACK, written))) return rc;
          }
          if (end == zm::ZCRCW || end == zm::ZCRCE) break;
        }
        break;
      }
      case zm::ZEOF:
        if (h.pos() != written) {
          // The end of a pass made before the sender saw our last ZRPOS, or
          // data went missing before the end. Asking again restarts the
          // sender, and a restart cuts short the pass we may be about to
          // read, so a ZRPOS that has just gone out is left to work.
          if (line().NowMs() - last_rpos_ms_ < block_wait_ms() / 2) break;
          if (int rc = fail(ZRead::kBadData, true)) return rc;
          break;
        }
        if (int rc = flush()) return rc;
        if (int rc =
                file_.Commit(info.mtime > 0 ? std::optional<int64_t>(info.mtime) : std::nullopt)) {
          SendHeader(ZForm::kHex, ZHeader::Pos(zm::ZFERR, 0));
          return rc;
        }
        return kStatusOk;
      case zm::ZFILE: {
        // Our ZRPOS was lost and the sender offers the file again.
        size_t n;
        uint8_t end;
        r = reader_.ReadSubpacket(buf, sizeof buf, n, end, crc32_,
                                  static_cast<int>(block_wait_ms()));
        if (int fatal = FatalReadStatus(r)) return fatal;
        if (int rc = SendAttnAndPos(written)) return rc;
        break;
      }
      case zm::ZCAN:
      case zm::ZABORT:
      case zm::ZFIN:
        return kStatusRemoteCancel;
      default:
        if (int rc = fail(ZRead::kBadData)) return rc;
        break;
    }
  }
}

}  // namespace serial
