// Zmodem's frame layer: ZDLE escaping, the three header forms (hex, binary
// with CRC-16, binary with CRC-32) and data subpackets, written into a byte
// buffer and read back from a Line.
//
// A header is a frame type and four bytes. The bytes are a little-endian file
// position (ZP0 first) or four flag bytes, which travel in the order ZF3, ZF2,
// ZF1, ZF0: ZF0 is the fourth byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/serial/line.h"

namespace serial {
namespace zm {

constexpr uint8_t ZPAD = '*';
constexpr uint8_t ZDLE = 0x18;  // also CAN: five in a row cancel the session
constexpr uint8_t ZBIN = 'A';
constexpr uint8_t ZHEX = 'B';
constexpr uint8_t ZBIN32 = 'C';

// Subpacket ends, each sent after a ZDLE.
constexpr uint8_t ZCRCE = 'h';  // frame ends, no answer expected
constexpr uint8_t ZCRCG = 'i';  // frame goes on, no answer expected
constexpr uint8_t ZCRCQ = 'j';  // frame goes on, ZACK expected
constexpr uint8_t ZCRCW = 'k';  // frame ends, ZACK expected
constexpr uint8_t ZRUB0 = 'l';  // escaped 7Fh
constexpr uint8_t ZRUB1 = 'm';  // escaped FFh

enum Type : uint8_t {
  ZRQINIT = 0,
  ZRINIT = 1,
  ZSINIT = 2,
  ZACK = 3,
  ZFILE = 4,
  ZSKIP = 5,
  ZNAK = 6,
  ZABORT = 7,
  ZFIN = 8,
  ZRPOS = 9,
  ZDATA = 10,
  ZEOF = 11,
  ZFERR = 12,
  ZCRC = 13,
  ZCHALLENGE = 14,
  ZCOMPL = 15,
  ZCAN = 16,
  ZFREECNT = 17,
  ZCOMMAND = 18,
  ZSTDERR = 19,
};

// Positions of the flag bytes in ZHeader::b.
constexpr int ZF0 = 3;
constexpr int ZF1 = 2;
constexpr int ZF2 = 1;
constexpr int ZF3 = 0;

// ZRINIT ZF0: what the receiver can do.
constexpr uint8_t CANFDX = 0x01;   // full duplex
constexpr uint8_t CANOVIO = 0x02;  // receives while it writes to disk
constexpr uint8_t CANFC32 = 0x20;  // CRC-32 headers and subpackets
constexpr uint8_t ESCCTL = 0x40;   // wants every control character escaped
// ZSINIT ZF0: the sender wants every control character escaped.
constexpr uint8_t TESCCTL = 0x40;
// ZFILE ZF0: conversion; ZF1: management.
constexpr uint8_t ZCBIN = 1;
constexpr uint8_t ZMCLOB = 4;

// This side sends subpackets of at most kMaxSubpacket bytes and takes up to
// kMaxReceivedSubpacket, the longest the protocol's senders use (8K).
constexpr size_t kMaxSubpacket = 1024;
constexpr size_t kMaxReceivedSubpacket = 8192;

}  // namespace zm

struct ZHeader {
  uint8_t type = 0;
  uint8_t b[4] = {0, 0, 0, 0};

  static ZHeader Pos(uint8_t type, uint32_t pos);
  static ZHeader Flags(uint8_t type, uint8_t f0, uint8_t f1 = 0, uint8_t f2 = 0, uint8_t f3 = 0);
  uint32_t pos() const;
};

enum class ZForm : uint8_t { kHex, kBin16, kBin32 };

// Escapes bytes for the line. Always escaped: ZDLE, and DLE, XON, XOFF with
// and without the high bit, and a CR that follows '@' (a network escape).
// With EscapeAll, every control character (00h-1Fh, 80h-9Fh) too.
class ZEncoder {
 public:
  ZEncoder();
  void EscapeAll(bool on);
  void Header(ZForm form, const ZHeader& h, std::vector<uint8_t>& out);
  void Subpacket(const uint8_t* data, size_t n, uint8_t end, bool crc32, std::vector<uint8_t>& out);

 private:
  void Put(uint8_t c, std::vector<uint8_t>& out);
  void Build(bool all);

  bool escape_[256];
  uint8_t last_ = 0;
};

enum class ZRead : uint8_t {
  kOk,
  kTimeout,    // no byte for the whole wait
  kCrc,        // the check did not match
  kGarbage,    // too much noise before a header
  kBadData,    // a ZDLE sequence that means nothing, or an over-long subpacket
  kCancelled,  // the peer sent five CANs
  kUserAbort,  // the line's abort procedure asked to stop
};

// Reads headers and subpackets from a line, in blocks: the reader holds
// bytes the line has given it, so everything a session reads goes through
// one reader. Waits are idle times: each byte must come within `timeout_ms`
// of the one before. Unescaped XON and XOFF are dropped, as flow control may
// insert them anywhere. `abort_pending` (the line's abort procedure when
// empty) is polled while waiting and every few thousand bytes.
class ZReader {
 public:
  explicit ZReader(Line& line, std::function<bool()> abort_pending = {});

  // True when a byte is ready without waiting.
  bool Pending();
  // The next byte without taking it, when one is ready without waiting.
  bool Peek(uint8_t& c);
  // Drops the byte Peek showed.
  void Skip();
  // Drops what the line and the reader hold.
  void Flush();
  // One raw byte (for the two "O"s that end a session).
  ZRead Byte(uint8_t& c, int timeout_ms) { return Raw(c, timeout_ms); }

  // Skips noise until a header; more than `garbage_limit` bytes of noise end
  // the wait with kGarbage.
  ZRead ReadHeader(ZHeader& h, ZForm& form, int timeout_ms, size_t garbage_limit = 32768);
  // Reads one subpacket of at most `cap` bytes into `buf`.
  ZRead ReadSubpacket(uint8_t* buf, size_t cap, size_t& n, uint8_t& end, bool crc32,
                      int timeout_ms);

 private:
  bool Fill(int timeout_ms);
  bool AbortPending();
  ZRead Raw(uint8_t& c, int timeout_ms);
  // A decoded byte (0-FFh) or 100h + a subpacket end.
  ZRead Decoded(int& v, int timeout_ms);
  ZRead HexHeader(ZHeader& h, int timeout_ms);
  ZRead BinaryHeader(ZHeader& h, bool crc32, int timeout_ms);

  Line& line_;
  std::function<bool()> abort_pending_;
  uint8_t buf_[4096];
  size_t head_ = 0, tail_ = 0;
  int can_run_ = 0;
  uint32_t since_poll_ = 0;
};

}  // namespace serial
