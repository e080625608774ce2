// The Kermit packet layer: framing, block checks, prefix encoding of data
// fields and the Send-Init parameters.
//
// A packet on the line is
//   MARK LEN SEQ TYPE DATA CHECK            (LEN = tochar(bytes after LEN), at most 94)
//   MARK ' ' SEQ TYPE LENX1 LENX2 HCHECK DATA CHECK   (long form, LENX = 95*x1 + x2
//                                             bytes of DATA and CHECK)
// followed by the peer's end-of-line character. Every field but MARK is a
// printable character; the block check covers LEN through the last data
// byte, the long form's header check covers LEN through LENX2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace serial::kermit {

inline constexpr uint8_t kMark = 0x01;  // SOH
// The longest data field plus check a long packet can carry (95 * 95 - 1).
inline constexpr size_t kMaxLongBody = 9024;

constexpr uint8_t ToChar(int x) {
  return static_cast<uint8_t>(x + 32);
}
constexpr int UnChar(uint8_t c) {
  return static_cast<int>(c) - 32;
}
constexpr uint8_t Ctl(uint8_t c) {
  return static_cast<uint8_t>(c ^ 64);
}

// Characters a block check of `type` (1, 2 or 3) takes on the line.
constexpr size_t CheckLength(int type) {
  return type == 2 ? 2 : type == 3 ? 3 : 1;
}
// Appends the block check of `type` over `data` as printable characters.
void AppendCheck(int type, const uint8_t* data, size_t n, std::vector<uint8_t>& out);

// The prefixes in force for one direction. 0 means the prefix is not used.
struct Quoting {
  uint8_t qctl = '#';  // control prefix
  uint8_t qbin = 0;    // 8th-bit prefix
  uint8_t rept = 0;    // repeat prefix
};

// Encodes bytes of `src` into `out`, never letting `out` grow past `limit`
// and never splitting one encoded byte (or run). Returns how many source
// bytes were taken; 0 only when not even one fits.
size_t Encode(const uint8_t* src, size_t n, const Quoting& q, std::vector<uint8_t>& out,
              size_t limit);
// Decodes a data field. False when it ends inside a prefix sequence.
bool Decode(const uint8_t* src, size_t n, const Quoting& q, std::vector<uint8_t>& out);

// Frames a packet with block check `check` into `out` (appended): the
// short form when it fits in 94, else the long form.
void BuildPacket(uint8_t seq, uint8_t type, const uint8_t* data, size_t n, int check,
                 std::vector<uint8_t>& out);

struct Packet {
  uint8_t seq = 0;
  uint8_t type = 0;
  int check = 1;  // the block check it came with
  std::vector<uint8_t> data;
};

// Finds packets in a byte stream. Bytes between packets (end-of-line,
// padding, noise) are skipped; a MARK always starts a new packet (a sender
// always prefixes it in data), so a damaged packet costs nothing but itself.
class PacketReader {
 public:
  enum class Result { kNone, kPacket, kBad };

  // The block check packets are expected with. A packet that fails it but
  // passes check 1 is still taken when it is one that is sent before the
  // check is agreed (S, its ACK, a NAK, E).
  void SetCheck(int type) { check_ = type; }
  // Takes one byte. kPacket leaves the packet in packet(); kBad reports a
  // packet that was damaged (bad length, header check or block check).
  Result Feed(uint8_t byte);
  // After kBad: the damaged packet's sequence number when its header came
  // through under the long form's header check (the damage lies in its
  // data), else -1.
  int damaged_seq() const { return damaged_seq_; }
  // True while a packet has begun but not ended.
  bool InPacket() const { return state_ != State::kIdle; }
  // Gives up the packet begun: it is not coming whole.
  void Drop() { state_ = State::kIdle; }
  const Packet& packet() const { return packet_; }
  Packet& packet() { return packet_; }

 private:
  enum class State { kIdle, kLen, kSeq, kType, kLenX1, kLenX2, kHCheck, kBody };
  Result Finish();
  bool Verify(int check);
  // kBad, noting whether the header had been checked.
  Result Bad();

  int check_ = 1;
  State state_ = State::kIdle;
  bool long_form_ = false;
  size_t body_len_ = 0;
  int damaged_seq_ = -1;
  std::vector<uint8_t> raw_;  // LEN through the end of the packet
  Packet packet_;
};

// CAPAS bits (first byte).
inline constexpr int kCapaLong = 2;
inline constexpr int kCapaWindows = 4;
inline constexpr int kCapaAttributes = 8;

// The Send-Init fields, decoded. A missing field takes its default.
struct Params {
  int maxl = 80;       // longest short packet the sender of these accepts
  int time = 5;        // seconds it wants the other side to wait
  int npad = 0;        // padding characters it needs before a packet
  uint8_t padc = 0;    // and which
  uint8_t eol = 13;    // the character it needs after a packet
  uint8_t qctl = '#';  // the control prefix it will use
  uint8_t qbin = 'N';  // 'Y', 'N' or the 8th-bit prefix it asks for
  int chkt = 1;        // the block check it asks for
  uint8_t rept = ' ';  // the repeat prefix it offers (' ': none)
  int capas = 0;       // first CAPAS byte, decoded
  int window = 1;      // window slots
  int maxlx = 0;       // longest long packet it accepts (0: not given)
};
std::vector<uint8_t> EncodeParams(const Params& p);
Params ParseParams(const uint8_t* data, size_t n);

// A character that may serve as an 8th-bit or repeat prefix.
constexpr bool IsPrefixChar(uint8_t c) {
  return (c >= 33 && c <= 62) || (c >= 96 && c <= 126);
}

// What both sides agreed on, seen from one of them.
struct Agreed {
  int check = 1;
  int window = 1;
  bool attributes = false;
  size_t send_max = 80;  // longest packet we may send (LEN through the check)
  Quoting send;          // prefixes for what we send
  Quoting recv;          // prefixes for what we receive
  uint8_t eol = 13;      // after each packet we send
  int npad = 0;
  uint8_t padc = 0;
};
// `mine` and `theirs` as sent in the S packet and its ACK; `long_max` caps
// the long packets we send.
Agreed Negotiate(const Params& mine, const Params& theirs, size_t long_max);
// The receiver's answer to a sender's parameters, given its own offer.
Params AnswerParams(const Params& mine, const Params& sender);

// File attributes carried in an A packet.
struct Attributes {
  int64_t size = -1;   // bytes; -1 unknown
  int64_t mtime = -1;  // seconds since 1970, local time as Kermit dates are; -1 unknown
};
std::vector<uint8_t> EncodeAttributes(const Attributes& a);
Attributes ParseAttributes(const std::vector<uint8_t>& data);

}  // namespace serial::kermit
