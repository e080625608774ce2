#include "platform/serial/xmodem.h"

#include <algorithm>

#include "platform/serial/crc.h"

namespace serial {
namespace {

constexpr uint8_t kSoh = 0x01, kStx = 0x02, kEot = 0x04, kAck = 0x06, kNak = 0x15, kCan = 0x18,
                  kSub = 0x1A;
// Inside a block the bytes follow each other closely; a gap this long (or
// the block wait, when shorter) means bytes were lost, and waiting for the
// full block wait would only stall.
constexpr uint32_t kInBlockMaxMs = 1000;
// Requests for CRC before the receiver falls back to the checksum.
constexpr int kCrcTries = 3;

}  // namespace

Xmodem::Xmodem(Line& line, bool one_k, bool streaming)
    : Transfer(line), one_k_(one_k || streaming), streaming_(streaming) {
  SetBlockCheck(BlockCheck::kCrc16);
  SetBlockSize(one_k_ ? 1024 : 128);
}

std::string Xmodem::ProtocolName() const {
  if (streaming_) return "Xmodem1KG";
  if (one_k_) return "Xmodem1K";
  return crc_ ? "XmodemCRC" : "Xmodem";
}

uint32_t Xmodem::InBlockMs() const {
  return std::min(kInBlockMaxMs, block_wait_ms());
}

int Xmodem::Cancel(int code) {
  static const uint8_t kCancel[] = {kCan, kCan, kCan, kCan, kCan, kCan, kCan, kCan,
                                    8,    8,    8,    8,    8,    8,    8,    8};
  SendBytes(kCancel, sizeof kCancel);
  line().DrainOutput();
  return code;
}

bool Xmodem::SecondCan() {
  uint8_t b;
  return ReadByte(b, InBlockMs()) == kStatusOk && b == kCan;
}

// ---------------------------------------------------------------- sending

int Xmodem::AwaitStart() {
  for (int tries = 0; tries < retry_limit(); ++tries) {
    uint64_t deadline = line().NowMs() + handshake_wait_ms();
    for (;;) {
      uint64_t now = line().NowMs();
      if (now >= deadline) break;
      uint8_t b;
      int rc = ReadByte(b, static_cast<uint32_t>(deadline - now));
      if (rc == kStatusTimeout) break;
      if (rc != kStatusOk) return rc;
      if (b == 'C' || b == 'G' || b == kNak) {
        // Ymodem is CRC only: a NAK there is a receiver asking again (its
        // 'C' was lost or it timed out), not a request for the checksum.
        crc_ = b != kNak || IsBatch();
        stream_ = b == 'G';
        SetBlockCheck(crc_ ? BlockCheck::kCrc16 : BlockCheck::kChecksum);
        return kStatusOk;
      }
      if (b == kCan && SecondCan()) return kStatusRemoteCancel;
    }
    CountError();
  }
  return kStatusTimeout;
}

int Xmodem::AwaitAck(bool for_eot) {
  uint64_t deadline = line().NowMs() + block_wait_ms();
  for (;;) {
    uint64_t now = line().NowMs();
    if (now >= deadline) return kStatusTimeout;
    uint8_t b;
    int rc = ReadByte(b, static_cast<uint32_t>(deadline - now));
    if (rc != kStatusOk) return rc;
    if (b == kAck) return kStatusOk;
    if (b == kNak) return kStatusBadBlock;
    if (b == kCan && SecondCan()) return kStatusRemoteCancel;
    // A 'C' left over from the start, or noise: keep waiting. While the EOT
    // waits, a 'C' is the Ymodem receiver asking for the next file, which
    // means the EOT was taken.
    if (for_eot && b == 'C') return kStatusOk;
  }
}

int Xmodem::SendBlock(uint8_t number, const uint8_t* data, size_t size, bool await_ack) {
  std::vector<uint8_t> frame;
  frame.reserve(size + 5);
  frame.push_back(size == 1024 ? kStx : kSoh);
  frame.push_back(number);
  frame.push_back(static_cast<uint8_t>(255 - number));
  frame.insert(frame.end(), data, data + size);
  if (crc_) {
    uint16_t crc = Crc16(data, size);
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    frame.push_back(static_cast<uint8_t>(crc));
  } else {
    frame.push_back(Checksum8(data, size));
  }
  for (int attempt = 0; attempt < retry_limit(); ++attempt) {
    if (AbortPending()) return kStatusUserAbort;
    if (int rc = SendBytes(frame.data(), frame.size())) return rc;
    if (stream_ || !await_ack) {
      // No answers come while streaming, only a cancel; anything else is
      // left for whoever reads next.
      uint8_t b;
      if (line().ReadByte(b, 0)) {
        if (b == kCan && SecondCan()) return kStatusRemoteCancel;
        if (b != kCan) UnreadByte(b);
      }
      return kStatusOk;
    }
    int rc = AwaitAck(false);
    if (rc == kStatusOk || (rc != kStatusBadBlock && rc != kStatusTimeout)) return rc;
    CountError();
  }
  return kStatusTooManyErrors;
}

int Xmodem::SendEot() {
  static const uint8_t kEotByte = kEot;
  for (int attempt = 0; attempt < retry_limit(); ++attempt) {
    if (int rc = SendBytes(&kEotByte, 1)) return rc;
    int rc = AwaitAck(true);
    if (rc == kStatusOk || (rc != kStatusBadBlock && rc != kStatusTimeout)) return rc;
    // Ymodem receivers answer the first EOT with NAK to be sure of it.
    if (rc == kStatusTimeout) CountError();
  }
  return kStatusTooManyErrors;
}

int Xmodem::SendData(SourceFile& file) {
  std::vector<uint8_t> buf(1024);
  int64_t remaining = file.size();
  uint8_t number = 1;
  for (;;) {
    // 1K blocks while more than seven short blocks' worth is left; the tail
    // goes in 128-byte blocks to keep the padding short.
    size_t size = one_k_ && remaining > 896 ? 1024 : 128;
    long got = file.Read(buf.data(), size);
    if (got < 0) return kStatusFileReadFailed;
    if (got == 0) break;
    std::fill(buf.begin() + got, buf.begin() + static_cast<long>(size), kSub);
    SetBlockSize(static_cast<uint32_t>(size));
    int rc = SendBlock(number++, buf.data(), size);
    if (rc != kStatusOk) return rc;
    remaining -= got;
    BlockDone(got);
  }
  return SendEot();
}

int Xmodem::SendFiles(const std::vector<std::string>& paths) {
  SourceFile file;
  int rc = file.Open(paths.front());
  if (rc != kStatusOk) return rc;
  size_t cut = paths.front().find_last_of('/');
  BeginFile(cut == std::string::npos ? paths.front() : paths.front().substr(cut + 1), file.size());
  rc = AwaitStart();
  if (rc == kStatusOk) rc = SendData(file);
  if (rc != kStatusOk && rc != kStatusRemoteCancel && rc != kStatusLineFailed) Cancel(rc);
  return rc;
}

// -------------------------------------------------------------- receiving

int Xmodem::ReadBlock(uint32_t wait_ms, bool& eot, uint8_t& number, std::vector<uint8_t>& data) {
  eot = false;
  uint64_t deadline = line().NowMs() + wait_ms;
  uint8_t b;
  for (;;) {
    uint64_t now = line().NowMs();
    if (now >= deadline) return kStatusTimeout;
    int rc = ReadByte(b, static_cast<uint32_t>(deadline - now));
    if (rc != kStatusOk) return rc;
    if (b == kSoh || b == kStx) break;
    if (b == kEot) {
      eot = true;
      return kStatusOk;
    }
    if (b == kCan && SecondCan()) return kStatusRemoteCancel;
    // Anything else between blocks is noise.
  }
  size_t size = b == kStx ? 1024 : 128;
  uint8_t head[2];
  data.resize(size + (crc_ ? 2 : 1));
  int rc = ReadBytes(head, 2, InBlockMs());
  if (rc == kStatusOk) rc = ReadBytes(data.data(), data.size(), InBlockMs());
  if (rc == kStatusTimeout) return kStatusBadBlock;
  if (rc != kStatusOk) return rc;
  bool good = head[0] == static_cast<uint8_t>(255 - head[1]);
  if (crc_) {
    good = good && Crc16(data.data(), data.size()) == 0;
  } else {
    good = good && Checksum8(data.data(), size) == data[size];
  }
  data.resize(size);
  number = head[0];
  return good ? kStatusOk : kStatusBadBlock;
}

int Xmodem::ReceiveData(ReceivedFile* out, int64_t size, uint8_t invite) {
  uint8_t expected = 1;
  int64_t written = 0;
  bool started = false;
  int start_tries = 0;
  int errors = 0;
  std::vector<uint8_t> data;
  uint8_t answer = invite;
  // A NAK for silence can cross the sender's own repeat of a block whose ACK
  // was lost: the sender then repeats it once more for the NAK, and an ACK
  // for each copy would acknowledge the next block unseen. So after a NAK
  // only the first copy of the block we hold is acknowledged.
  bool nak_sent = false, repeat_acked = false;
  for (;;) {
    if (answer == kNak) {
      nak_sent = true;
      repeat_acked = false;
    }
    if (int rc = answer ? SendBytes(&answer, 1) : kStatusOk)
      return rc == kStatusUserAbort ? Cancel(rc) : rc;
    answer = 0;
    bool eot;
    uint8_t number;
    int rc = ReadBlock(started ? block_wait_ms() : handshake_wait_ms(), eot, number, data);
    if (rc == kStatusUserAbort) return Cancel(rc);
    if (rc == kStatusRemoteCancel || rc == kStatusLineFailed) return rc;
    if (rc == kStatusOk && eot) {
      // A sender that has ended waits in silence for the answer to its EOT.
      // Bytes after it mean a block whose start was lost, with a data byte
      // 04h taken for the EOT: that block is damaged.
      uint8_t more;
      int after = ReadByte(more, InBlockMs() / 4);
      if (after == kStatusUserAbort) return Cancel(after);
      if (after == kStatusOk) {
        rc = kStatusBadBlock;
      } else {
        static const uint8_t kAckByte = kAck;
        SendBytes(&kAckByte, 1);
        line().DrainOutput();
        return kStatusOk;
      }
    }
    if (rc != kStatusOk) {
      // Damaged or missing: a streaming transfer cannot repeat anything. A
      // damaged block shows the sender streaming already, even before any
      // block got through; only silence before the first block is asked again.
      CountError();
      if (stream_ && (started || rc == kStatusBadBlock)) return Cancel(kStatusStreamError);
      if (++errors >= retry_limit())
        return Cancel(rc == kStatusTimeout ? kStatusTimeout : kStatusTooManyErrors);
      if (rc == kStatusBadBlock) Purge(InBlockMs() / 4, block_wait_ms());
      if (!started) {
        // Still asking the sender to begin: after a few unanswered tries for
        // CRC fall back to the checksum (never while streaming, which needs
        // the CRC). A damaged block is an answer: the sender uses the CRC.
        if (rc == kStatusTimeout && ++start_tries == kCrcTries && invite == 'C' && !streaming_ &&
            !IsBatch()) {
          crc_ = false;
          SetBlockCheck(BlockCheck::kChecksum);
          invite = kNak;
        }
        answer = invite;
      } else {
        answer = kNak;
      }
      continue;
    }
    started = true;
    errors = 0;
    if (number == expected) {
      SetBlockSize(static_cast<uint32_t>(data.size()));
      size_t keep = data.size();
      if (size >= 0) keep = static_cast<size_t>(std::clamp<int64_t>(size - written, 0, keep));
      if (out && keep > 0 && out->Write(data.data(), keep) != kStatusOk)
        return Cancel(kStatusFileWriteFailed);
      written += static_cast<int64_t>(keep);
      ++expected;
      BlockDone(static_cast<int64_t>(keep));
      nak_sent = repeat_acked = false;
    } else if (number != static_cast<uint8_t>(expected - 1)) {
      return Cancel(kStatusSequenceError);
    } else if (nak_sent && repeat_acked) {
      continue;  // the second copy of a repeat our NAK crossed
    } else {
      // The previous block again means our ACK was lost: it is acknowledged again.
      repeat_acked = nak_sent;
    }
    if (!stream_) answer = kAck;
  }
}

int Xmodem::ReceiveFiles(const std::string& name) {
  ReceivedFile out;
  int rc = out.OpenLocalPath(name);
  if (rc != kStatusOk) return rc;
  BeginFile(out.name(), 0);
  stream_ = streaming_;
  crc_ = true;
  SetBlockCheck(BlockCheck::kCrc16);
  rc = ReceiveData(&out, -1, streaming_ ? 'G' : 'C');
  if (rc == kStatusOk) rc = out.Commit();
  return rc;
}

}  // namespace serial
