#include "platform/serial/kermit.h"

#include <algorithm>

namespace serial {

using kermit::Agreed;
using kermit::PacketReader;
using kermit::Params;

namespace {

constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kWriteChunk = 64 * 1024;
// Longest wait in one read, so that the abort procedure is seen promptly.
constexpr uint64_t kSliceMs = 50;
// How long past a packet's own time a receiver waits before it asks again.
constexpr uint64_t kOverdueMarginMs = 150;
// How often the sender repeats S while no answer has come.
constexpr uint32_t kInitResendMs = 1000;

// a - b in sequence numbers (mod 64).
uint8_t Dist(uint8_t a, uint8_t b) {
  return static_cast<uint8_t>((a - b) & 63);
}
uint8_t Next(uint8_t seq) {
  return static_cast<uint8_t>((seq + 1) & 63);
}

BlockCheck Shown(int check) {
  return check == 3   ? BlockCheck::kCrcKermit
         : check == 2 ? BlockCheck::kChecksum2
                      : BlockCheck::kChecksum;
}

// Packet types of a file transfer; anything else is a command or a server
// request, which this side never carries out.
bool IsTransferType(uint8_t type) {
  return type == 'S' || type == 'F' || type == 'A' || type == 'D' || type == 'Z' || type == 'B' ||
         type == 'E' || type == 'Y' || type == 'N';
}

std::vector<uint8_t> Bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

}  // namespace

void Kermit::SetLongPackets(uint32_t max_length) {
  long_max_ = max_length <= 94 ? 0 : std::min<uint32_t>(max_length, 1024);
}

void Kermit::SetWindowSize(int slots) {
  window_slots_ = std::clamp(slots, 1, 15);
}

void Kermit::SetBlockCheckType(int type) {
  check_type_ = std::clamp(type, 1, 3);
}

Params Kermit::MyParams() const {
  Params p;
  p.maxl = 94;
  p.time = std::clamp(static_cast<int>(block_wait_ms() / 1000), 1, 94);
  p.qbin = eight_bit_prefix_ ? '&' : 'Y';
  p.chkt = check_type_;
  p.rept = '~';
  p.capas = kermit::kCapaAttributes | (long_max_ ? kermit::kCapaLong : 0) |
            (window_slots_ > 1 ? kermit::kCapaWindows : 0);
  p.window = window_slots_;
  p.maxlx = static_cast<int>(long_max_);
  return p;
}

void Kermit::Agree(const Agreed& agreed, uint32_t block_size) {
  agreed_ = agreed;
  reader_.SetCheck(agreed.check);
  SetBlockCheck(Shown(agreed.check));
  SetBlockSize(block_size);
  Report();
}

// ---- Line.

int Kermit::ReadPacket(Packet& packet, bool& bad, uint32_t timeout_ms) {
  uint64_t deadline = line().NowMs() + timeout_ms;
  for (bool tried = false;; tried = true) {
    while (in_pos_ < in_len_) {
      PacketReader::Result r = reader_.Feed(in_buf_[in_pos_++]);
      if (r == PacketReader::Result::kNone) continue;
      bad = r == PacketReader::Result::kBad;
      if (!bad) packet = std::move(reader_.packet());
      return kStatusOk;
    }
    if (AbortPending()) return kStatusUserAbort;
    uint64_t now = line().NowMs();
    if (tried && now >= deadline) return kStatusTimeout;
    int slice = now >= deadline ? 0 : static_cast<int>(std::min(deadline - now, kSliceMs));
    in_len_ = line().ReadSome(in_buf_.data(), in_buf_.size(), slice);
    in_pos_ = 0;
  }
}

std::vector<uint8_t> Kermit::Frame(uint8_t seq, uint8_t type, const std::vector<uint8_t>& data,
                                   int check) {
  std::vector<uint8_t> frame(static_cast<size_t>(agreed_.npad), agreed_.padc);
  kermit::BuildPacket(seq, type, data.data(), data.size(), check, frame);
  frame.push_back(agreed_.eol);
  return frame;
}

int Kermit::SendFrame(const std::vector<uint8_t>& frame) {
  return SendBytes(frame.data(), frame.size());
}

void Kermit::SendError(uint8_t seq, const std::string& text) {
  SendFrame(Frame(seq, 'E', EncodeText(text), agreed_.check));
}

// A command packet ends the receive: the E packet ends the peer's side too,
// so nothing more is coming that waiting could take.
int Kermit::RefuseCommand(uint8_t seq) {
  SendError(seq, "Commands are not accepted here");
  SetStatus(kStatusCommandRefused);
  return kStatusCommandRefused;
}

std::vector<uint8_t> Kermit::EncodeText(const std::string& text) const {
  std::vector<uint8_t> out;
  size_t room = agreed_.send_max > 94 ? agreed_.send_max - 9 : agreed_.send_max - 5;
  kermit::Encode(reinterpret_cast<const uint8_t*>(text.data()), text.size(), agreed_.send, out,
                 room);
  return out;
}

// ---- Sender.

int Kermit::Resend(uint8_t seq) {
  Slot& s = slots_[seq];
  if (++s.retries > retry_limit()) return kStatusTooManyErrors;
  CountError();
  return SendFrame(s.frame);
}

int Kermit::PumpAcks(bool wait) {
  for (;;) {
    Packet p;
    bool bad = false;
    int rc = ReadPacket(p, bad, wait ? wait_ms_ : 0);
    if (rc == kStatusTimeout) {
      if (!wait || lo_ == next_) return kStatusOk;
      return Resend(lo_);
    }
    if (rc != kStatusOk) return rc;
    uint8_t outstanding = Dist(next_, lo_);
    if (bad) {
      // Stop-and-wait takes a damaged answer as a NAK. With a window the
      // receiver's NAKs and the lost-ACK rule below say what is missing.
      if (!wait || outstanding == 0 || agreed_.window > 1) continue;
      return Resend(lo_);
    }
    uint8_t d = Dist(p.seq, lo_);
    if (p.type == 'Y' && d < outstanding) {
      Slot& s = slots_[p.seq];
      if (!s.acked) {
        s.acked = true;
        s.reply = p.data;
        if (s.type == 'D' && !p.data.empty()) {
          if (p.data[0] == 'X') cancel_file_ = true;
          if (p.data[0] == 'Z') cancel_batch_ = true;
        }
      }
      // A later ACK while we wait on the earliest: that ACK was most likely
      // lost, so send the earliest once more now instead of after a timeout.
      Slot& first = slots_[lo_];
      if (p.seq != lo_ && !first.acked && first.retries == 0 && wait) {
        rc = Resend(lo_);
        if (rc != kStatusOk) return rc;
      }
      while (lo_ != next_ && slots_[lo_].acked) lo_ = Next(lo_);
      if (wait) return kStatusOk;
    } else if (p.type == 'N') {
      if (d < outstanding) {
        if (!slots_[p.seq].acked) {
          rc = Resend(p.seq);
          if (rc != kStatusOk) return rc;
        }
      } else if (d == outstanding && outstanding > 0) {
        if (agreed_.window == 1) {
          // Stop-and-wait: a NAK for the next packet acknowledges this one.
          slots_[lo_].acked = true;
          lo_ = next_;
        } else {
          // The receiver holds all we sent but we lack an ACK: send the
          // earliest again, so that its ACK (with its data) comes once more.
          rc = Resend(lo_);
          if (rc != kStatusOk) return rc;
        }
      }
      if (wait) return kStatusOk;
    } else if (p.type == 'Y' && agreed_.window == 1 && outstanding == 1 && d == 63 &&
               slots_[p.seq].type != 'S') {
      // Stop-and-wait: the ACK of the packet before means this one did not
      // arrive whole; send it again now rather than after a timeout. (An S
      // that went out more than once may bring its ACK more than once: that
      // says nothing, and answering it would put every later packet out
      // twice.)
      rc = Resend(lo_);
      if (rc != kStatusOk || wait) return rc;
    } else if (p.type == 'E') {
      return kStatusRemoteCancel;
    }
  }
}

int Kermit::WaitForRoom() {
  while (Dist(next_, lo_) >= agreed_.window) {
    int rc = PumpAcks(true);
    if (rc != kStatusOk) return rc;
  }
  return kStatusOk;
}

int Kermit::Queue(uint8_t type, const std::vector<uint8_t>& data) {
  int rc = WaitForRoom();
  if (rc != kStatusOk) return rc;
  Slot& s = slots_[next_];
  s.frame = Frame(next_, type, data, agreed_.check);
  s.type = type;
  s.acked = false;
  s.retries = 0;
  s.reply.clear();
  next_ = Next(next_);
  rc = SendFrame(s.frame);
  if (rc != kStatusOk) return rc;
  return PumpAcks(false);
}

int Kermit::Drain() {
  while (lo_ != next_) {
    int rc = PumpAcks(true);
    if (rc != kStatusOk) return rc;
  }
  return kStatusOk;
}

// A receiver started along with us may open the line, and clear what it
// holds, only after our first S went out; waiting out the whole handshake
// wait for it to ask again would stall every such start. So S goes out again
// each second (a duplicate S only brings its ACK again), and the sender gives
// up when the handshake wait has passed as often as the retry limit allows,
// as it would with one try per wait.
int Kermit::SendInit() {
  Params mine = MyParams();
  wait_ms_ = std::min<uint32_t>(handshake_wait_ms(), kInitResendMs);
  const uint64_t give_up =
      line().NowMs() + uint64_t{handshake_wait_ms()} * static_cast<uint64_t>(retry_limit());
  int rc = Queue('S', kermit::EncodeParams(mine));
  while (rc == kStatusOk && lo_ != next_) {
    if (line().NowMs() >= give_up) {
      rc = kStatusTimeout;
      break;
    }
    slots_[lo_].retries = 0;  // bounded by the time above, not by the count
    rc = PumpAcks(true);
  }
  if (rc == kStatusTooManyErrors) rc = kStatusTimeout;  // no answer to S at all
  if (rc != kStatusOk) return rc;
  const std::vector<uint8_t>& reply = slots_[0].reply;
  Agreed agreed = kermit::Negotiate(mine, kermit::ParseParams(reply.data(), reply.size()),
                                    long_max_ ? long_max_ : 94);
  Agree(agreed, static_cast<uint32_t>(agreed.send_max));
  wait_ms_ = block_wait_ms();
  return kStatusOk;
}

int Kermit::SendOneFile(const std::string& path) {
  SourceFile src;
  if (src.Open(path) != kStatusOk) return kStatusFileOpenFailed;
  std::string name = HeaderName(path);
  BeginFile(name, src.size());
  cancel_file_ = false;
  int rc = Queue('F', EncodeText(name));
  if (rc == kStatusOk) rc = Drain();
  if (rc == kStatusOk && agreed_.attributes) {
    rc = Queue('A', kermit::EncodeAttributes({src.size(), src.mtime()}));
    if (rc == kStatusOk) rc = Drain();
    const std::vector<uint8_t>& reply = slots_[Dist(next_, 1)].reply;
    if (!reply.empty() && reply[0] == 'N') cancel_file_ = true;
  }
  if (rc != kStatusOk) return rc;

  size_t chk = kermit::CheckLength(agreed_.check);
  size_t room = agreed_.send_max > 94 ? agreed_.send_max - 6 - chk : agreed_.send_max - 2 - chk;
  std::vector<uint8_t> buf(kReadChunk), data;
  size_t have = 0, pos = 0;
  bool eof = false;
  for (;;) {
    // The answers that free a slot may also cancel the file.
    rc = WaitForRoom();
    if (rc != kStatusOk) return rc;
    if (cancel_file_ || cancel_batch_) break;
    data.clear();
    size_t raw = 0;
    while (!eof) {
      if (pos == have) {
        long got = src.Read(buf.data(), buf.size());
        if (got < 0) return kStatusFileReadFailed;
        eof = got == 0;
        have = static_cast<size_t>(got);
        pos = 0;
        if (eof) break;
      }
      size_t took = kermit::Encode(buf.data() + pos, have - pos, agreed_.send, data, room);
      pos += took;
      raw += took;
      if (pos < have) break;  // the packet is full
    }
    if (raw == 0) break;
    rc = Queue('D', data);
    if (rc != kStatusOk) return rc;
    BlockDone(static_cast<int64_t>(raw));
  }
  rc = Drain();
  if (rc == kStatusOk) {
    bool discard = cancel_file_ || cancel_batch_;
    if (discard) receiver_skipped_ = true;
    rc = Queue('Z', discard ? Bytes("D") : std::vector<uint8_t>{});
  }
  if (rc == kStatusOk) rc = Drain();
  return rc;
}

int Kermit::SendFiles(const std::vector<std::string>& paths) {
  agreed_ = Agreed{};
  reader_ = PacketReader{};
  in_pos_ = in_len_ = 0;
  lo_ = next_ = 0;
  cancel_file_ = cancel_batch_ = receiver_skipped_ = false;
  int rc = SendInit();
  for (size_t i = 0; rc == kStatusOk && i < paths.size() && !cancel_batch_; ++i)
    rc = SendOneFile(paths[i]);
  if (rc == kStatusOk) {
    rc = Queue('B', {});
    if (rc == kStatusOk) rc = Drain();
    // Every file's Z was acknowledged, so every file is in place; a lost ACK
    // of the closing B changes nothing about that.
    if (rc == kStatusTooManyErrors) rc = kStatusOk;
    if (rc == kStatusOk && receiver_skipped_) rc = kStatusRemoteCancel;
    return rc;
  }
  if (rc == kStatusUserAbort) SendError(next_, "Cancelled by user");
  if (rc == kStatusTooManyErrors) SendError(next_, "Too many retries");
  if (rc == kStatusFileReadFailed || rc == kStatusFileOpenFailed)
    SendError(next_, "Cannot read file");
  return rc;
}

// ---- Receiver.

void Kermit::Ack(uint8_t seq, std::vector<uint8_t> reply) {
  Seen& s = seen_[seq];
  s.acked = true;
  s.reply = std::move(reply);
  s.reply_check = agreed_.check;
  SendFrame(Frame(seq, 'Y', s.reply, s.reply_check));
}

void Kermit::Nak(uint8_t seq) {
  SendFrame(Frame(seq, 'N', {}, agreed_.check));
}

void Kermit::AskUpTo(uint8_t d) {
  for (int k = ahead_; k < d; ++k) {
    uint8_t missing = static_cast<uint8_t>((expect_ + k) & 63);
    if (!seen_[missing].have) Nak(missing);
  }
}

uint32_t Kermit::OverdueMs() {
  // Two of the longest packets at the line's speed (ten bits a character),
  // and a margin for the peer's scheduling; never beyond the full wait.
  uint32_t baud = std::max<uint32_t>(line().Baud(), 300);
  uint64_t packets = 2 * (agreed_.send_max + 16) * 10 * 1000 / baud;
  return static_cast<uint32_t>(std::min<uint64_t>(packets + kOverdueMarginMs, block_wait_ms()));
}

int Kermit::ReceiveInit(uint8_t& first_seq) {
  for (int tries = 0;;) {
    Packet p;
    bool bad = false;
    int rc = ReadPacket(p, bad, handshake_wait_ms());
    if (rc == kStatusTimeout || (rc == kStatusOk && bad)) {
      if (++tries > retry_limit()) return kStatusTimeout;
      CountError();
      SendFrame(Frame(0, 'N', {}, 1));
      continue;
    }
    if (rc != kStatusOk) return rc;
    if (p.type == 'S') {
      Params mine = MyParams();
      Params theirs = kermit::ParseParams(p.data.data(), p.data.size());
      Params answer = kermit::AnswerParams(mine, theirs);
      Ack(p.seq, kermit::EncodeParams(answer));
      Agree(kermit::Negotiate(answer, theirs, long_max_ ? long_max_ : 94),
            long_max_ ? long_max_ : 94);
      first_seq = p.seq;
      return kStatusOk;
    }
    if (p.type == 'E') return kStatusRemoteCancel;
    if (p.type == 'I') {
      // A client's server initialisation, which it may do without: its
      // command follows and is refused.
      SendError(p.seq, "No server here");
      continue;
    }
    if (!IsTransferType(p.type)) return RefuseCommand(p.seq);
  }
}

int Kermit::FlushWrite() {
  if (write_buf_.empty()) return kStatusOk;
  int rc = file_.Write(write_buf_.data(), write_buf_.size());
  write_buf_.clear();
  return rc;
}

int Kermit::EndFile(bool discard) {
  if (!file_.is_open()) return kStatusOk;
  if (discard) {
    write_buf_.clear();
    file_.Discard();
    return kStatusOk;
  }
  int rc = FlushWrite();
  if (rc == kStatusOk) rc = file_.Commit(mtime_);
  return rc;
}

int Kermit::Process(const Packet& p, bool acked) {
  switch (p.type) {
    case 'F': {
      EndFile(true);
      std::vector<uint8_t> raw;
      kermit::Decode(p.data.data(), p.data.size(), agreed_.recv, raw);
      std::string name(raw.begin(), raw.end());
      mtime_.reset();
      discarding_ = false;
      int rc = file_.OpenPeerNamed(receive_dir(), name);
      // The name shown is the one stored; a refused one shows as it came.
      BeginFile(rc == kStatusOk ? file_.name() : name, 0);
      if (rc == kStatusNameRefused) {
        // Skipped: its data is refused with X and the batch goes on.
        discarding_ = true;
        any_refused_ = true;
        SetStatus(rc);
        Ack(p.seq);
        return kStatusOk;
      }
      if (rc != kStatusOk) return rc;
      Ack(p.seq, EncodeText(file_.name()));
      return kStatusOk;
    }
    case 'A': {
      kermit::Attributes a = kermit::ParseAttributes(p.data);
      if (a.size >= 0) SetFileSize(a.size);
      if (a.mtime >= 0) mtime_ = a.mtime;
      Report();
      Ack(p.seq, Bytes(discarding_ || !file_.is_open() ? "N" : "Y"));
      return kStatusOk;
    }
    case 'D': {
      bool refuse = discarding_ || !file_.is_open();
      if (!refuse) {
        size_t before = write_buf_.size();
        if (!kermit::Decode(p.data.data(), p.data.size(), agreed_.recv, write_buf_))
          return kStatusBadFileHeader;
        BlockDone(static_cast<int64_t>(write_buf_.size() - before));
        if (write_buf_.size() >= kWriteChunk) {
          int rc = FlushWrite();
          if (rc != kStatusOk) return rc;
        }
      }
      if (!acked) Ack(p.seq, refuse ? Bytes("X") : std::vector<uint8_t>{});
      return kStatusOk;
    }
    case 'Z': {
      bool sender_gave_up = !discarding_ && !p.data.empty() && p.data[0] == 'D';
      if (sender_gave_up) any_discarded_ = true;
      bool discard = discarding_ || sender_gave_up;
      int rc = EndFile(discard);
      if (rc != kStatusOk) return rc;
      discarding_ = false;
      Ack(p.seq);
      return kStatusOk;
    }
    case 'B':
      EndFile(true);
      Ack(p.seq);
      done_ = true;
      return kStatusOk;
    case 'E':
      return kStatusRemoteCancel;
    default:
      return kStatusOk;  // a late S or a stray ACK: nothing to do
  }
}

int Kermit::ReceiveFiles(const std::string&) {
  agreed_ = Agreed{};
  reader_ = PacketReader{};
  in_pos_ = in_len_ = 0;
  for (Seen& s : seen_) s = Seen{};
  discarding_ = any_refused_ = any_discarded_ = done_ = false;
  write_buf_.clear();

  uint8_t first = 0;
  int rc = ReceiveInit(first);
  expect_ = Next(first);
  ahead_ = 0;
  int retries = 0;
  bool overdue_armed = true;
  while (rc == kStatusOk && !done_) {
    Packet p;
    bool bad = false;
    rc = ReadPacket(p, bad, overdue_armed ? OverdueMs() : block_wait_ms());
    if (rc == kStatusTimeout && overdue_armed) {
      // Nothing whole came for well over a packet's time: the sender waits
      // for an answer about a packet lost or cut short (a packet begun now
      // is not coming whole). Ask for the next one once, early; further
      // silence waits out the full timeout.
      overdue_armed = false;
      reader_.Drop();
      rc = kStatusOk;
      Nak(expect_);
      continue;
    }
    if (rc == kStatusOk) overdue_armed = true;
    if (rc == kStatusTimeout || (rc == kStatusOk && bad)) {
      CountError();
      if (++retries > retry_limit()) {
        rc = kStatusTooManyErrors;
        break;
      }
      bool damaged = rc == kStatusOk;
      rc = kStatusOk;
      int seq = damaged ? reader_.damaged_seq() : -1;
      if (seq >= 0) {
        // Its header came through: ask for exactly that one (and any
        // skipped before it) if it is still wanted.
        uint8_t d = Dist(static_cast<uint8_t>(seq), expect_);
        if (d < agreed_.window && !seen_[seq].have) {
          AskUpTo(d);
          Nak(static_cast<uint8_t>(seq));
          ahead_ = std::max<int>(ahead_, d + 1);
        }
      } else if (!damaged || ahead_ == 0) {
        // A timeout, or a damaged packet with nothing seen beyond the oldest
        // missing one (so most likely that one): ask for the oldest. Further
        // on, an unknown damaged packet shows up as a gap once a later one
        // arrives, or as a silence.
        Nak(expect_);
      }
      continue;
    }
    if (rc != kStatusOk) break;
    if (p.type == 'E') {
      rc = kStatusRemoteCancel;
      break;
    }
    if (!IsTransferType(p.type)) {
      rc = RefuseCommand(p.seq);
      break;
    }
    uint8_t d = Dist(p.seq, expect_);
    int window = agreed_.window;
    if (d >= 64 - window) {
      // Already processed: its ACK was lost, so send the same one again.
      const Seen& s = seen_[p.seq];
      if (s.acked) SendFrame(Frame(p.seq, 'Y', s.reply, s.reply_check));
      continue;
    }
    if (d >= window) continue;  // outside both windows: noise that passed the check
    retries = 0;
    Seen& s = seen_[p.seq];
    if (d > 0) {
      if (!s.have) {
        // Ahead of a missing packet: keep it, ACK a data packet at once, and
        // ask again for every packet skipped over.
        s = Seen{};
        s.have = true;
        s.packet = std::move(p);
        if (s.packet.type == 'D')
          Ack(s.packet.seq, discarding_ || !file_.is_open() ? Bytes("X") : std::vector<uint8_t>{});
        AskUpTo(d);
        ahead_ = std::max<int>(ahead_, d + 1);
      } else if (s.acked) {
        SendFrame(Frame(p.seq, 'Y', s.reply, s.reply_check));
      }
      continue;
    }
    s = Seen{};
    rc = Process(p, false);
    expect_ = Next(expect_);
    int moved = 1;
    while (rc == kStatusOk && !done_ && seen_[expect_].have) {
      Seen& next = seen_[expect_];
      next.have = false;
      rc = Process(next.packet, next.acked);
      expect_ = Next(expect_);
      ++moved;
    }
    ahead_ = std::max(0, ahead_ - moved);
  }

  // A file the sender ended with a discard Z did not arrive: the batch did
  // not complete, whatever came after it.
  if (rc == kStatusOk && any_discarded_) return kStatusRemoteCancel;
  if (rc == kStatusOk) return any_refused_ ? kStatusNameRefused : kStatusOk;
  write_buf_.clear();
  file_.Discard();
  if (rc == kStatusUserAbort) SendError(expect_, "Cancelled by user");
  if (rc == kStatusTooManyErrors) SendError(expect_, "Too many retries");
  if (rc == kStatusFileCreateFailed || rc == kStatusFileWriteFailed)
    SendError(expect_, "Cannot write file");
  if (rc == kStatusBadFileHeader) SendError(expect_, "Bad data packet");
  return rc;
}

}  // namespace serial
