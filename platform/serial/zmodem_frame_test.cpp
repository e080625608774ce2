#include "platform/serial/zmodem_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/serial/zmodem_test_lines.h"

namespace serial {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(std::initializer_list<int> v) {
  Bytes out;
  for (int c : v) out.push_back(static_cast<uint8_t>(c));
  return out;
}
Bytes S(const std::string& s) {
  return Bytes(s.begin(), s.end());
}
// A hex header: ZPAD ZPAD ZDLE, the text, CR, then the given line-end bytes.
Bytes Hex(const std::string& text, std::initializer_list<int> tail) {
  const std::string head = "**\x18" + text + "\r";
  Bytes out(head.begin(), head.end());
  for (int c : tail) out.push_back(static_cast<uint8_t>(c));
  return out;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The bytes of the 16-byte file used below: every byte that needs escaping,
// and CRs after '@'.
const Bytes kEscFile = B({0x10, 0x11, 0x13, 0x18, 0x90, 0x91, 0x93, 0x98, 0x40, 0x0D, 0x40, 0x8D,
                          0x7F, 0xFF, 0x00, 0x1F});
const Bytes kEscInfo = Cat({S("esc.bin"), B({0}), S("16 15313705353 100644 0 1 16"), B({0})});
const Bytes kFInfo = Cat({S("f.txt"), B({0}), S("6 14524770400 100644 0 1 6"), B({0})});

struct HeaderCase {
  const char* what;
  ZForm form;
  bool escape_all;
  ZHeader header;
  Bytes bytes;
};

// Expected bytes as lrzsz's sz and rz put them on the line (captured), and
// hex CRCs worked out by hand from the CCITT polynomial.
const HeaderCase kHeaders[] = {
    {"ZRQINIT hex", ZForm::kHex, false, ZHeader::Pos(zm::ZRQINIT, 0),
     Hex("B00000000000000", {0x8A, 0x11})},
    {"ZRINIT hex, CANFDX CANOVIO CANFC32", ZForm::kHex, false,
     ZHeader::Flags(zm::ZRINIT, zm::CANFDX | zm::CANOVIO | zm::CANFC32),
     Hex("B0100000023be50", {0x8A, 0x11})},
    {"ZNAK hex", ZForm::kHex, false, ZHeader::Pos(zm::ZNAK, 0),
     Hex("B0600000000cd85", {0x8A, 0x11})},
    {"ZFIN hex carries no XON", ZForm::kHex, false, ZHeader::Pos(zm::ZFIN, 0),
     Hex("B0800000000022d", {0x8A})},
    {"ZFILE binary CRC-16", ZForm::kBin16, false, ZHeader::Pos(zm::ZFILE, 0),
     B({0x2A, 0x18, 0x41, 0x04, 0, 0, 0, 0, 0x89, 0x06})},
    {"ZFILE binary CRC-32", ZForm::kBin32, false, ZHeader::Pos(zm::ZFILE, 0),
     B({0x2A, 0x18, 0x43, 0x04, 0, 0, 0, 0, 0xDD, 0x51, 0xA2, 0x33})},
    {"ZFILE CRC-32, all control characters escaped", ZForm::kBin32, true,
     ZHeader::Pos(zm::ZFILE, 0),
     B({0x2A, 0x18, 0x43, 0x18, 0x44, 0x18, 0x40, 0x18, 0x40, 0x18, 0x40, 0x18, 0x40, 0xDD, 0x51,
        0xA2, 0x33})},
    {"ZDATA CRC-32 at 0", ZForm::kBin32, false, ZHeader::Pos(zm::ZDATA, 0),
     B({0x2A, 0x18, 0x43, 0x0A, 0, 0, 0, 0, 0xBC, 0xEF, 0x92, 0x8C})},
    {"ZDATA CRC-32, escaped CRC bytes", ZForm::kBin32, true, ZHeader::Pos(zm::ZDATA, 0),
     B({0x2A, 0x18, 0x43, 0x18, 0x4A, 0x18, 0x40, 0x18, 0x40, 0x18, 0x40, 0x18, 0x40, 0xBC, 0xEF,
        0x18, 0xD2, 0x18, 0xCC})},
    {"ZEOF CRC-32 at 16, escaped position and CRC", ZForm::kBin32, false,
     ZHeader::Pos(zm::ZEOF, 16),
     B({0x2A, 0x18, 0x43, 0x0B, 0x18, 0x50, 0, 0, 0, 0x18, 0xD3, 0x18, 0xD1, 0xEB, 0xE1})},
};

struct SubpacketCase {
  const char* what;
  bool crc32;
  bool escape_all;
  Bytes data;
  uint8_t end;
  Bytes bytes;
};

const SubpacketCase kSubpackets[] = {
    {"file info, CRC-16, ZCRCW", false, false, kFInfo, zm::ZCRCW,
     Cat({kFInfo, B({0x18, 0x6B, 0x21, 0x2F})})},
    {"file info, CRC-32, ZCRCW", true, false, kEscInfo, zm::ZCRCW,
     Cat({kEscInfo, B({0x18, 0x6B, 0x03, 0xE5, 0xF5, 0xA3})})},
    {"data, CRC-32, ZCRCE", true, false, kEscFile, zm::ZCRCE,
     B({0x18, 0x50, 0x18, 0x51, 0x18, 0x53, 0x18, 0x58, 0x18, 0xD0, 0x18,
        0xD1, 0x18, 0xD3, 0x98, 0x40, 0x18, 0x4D, 0x40, 0x18, 0xCD, 0x7F,
        0xFF, 0x00, 0x1F, 0x18, 0x68, 0xE7, 0xF0, 0x9D, 0x6F})},
    {"data, CRC-32, ZCRCE, all control characters escaped", true, true, kEscFile, zm::ZCRCE,
     B({0x18, 0x50, 0x18, 0x51, 0x18, 0x53, 0x18, 0x58, 0x18, 0xD0, 0x18, 0xD1,
        0x18, 0xD3, 0x18, 0xD8, 0x40, 0x18, 0x4D, 0x40, 0x18, 0xCD, 0x7F, 0xFF,
        0x18, 0x40, 0x18, 0x5F, 0x18, 0x68, 0xE7, 0xF0, 0x18, 0xDD, 0x6F})},
};

TEST(ZmodemFrame, HeadersHaveTheirExactBytesAndReadBack) {
  for (const HeaderCase& c : kHeaders) {
    SCOPED_TRACE(c.what);
    ZEncoder enc;
    enc.EscapeAll(c.escape_all);
    Bytes out;
    enc.Header(c.form, c.header, out);
    EXPECT_EQ(out, c.bytes);

    ScriptLine line(c.bytes);
    ZReader reader(line);
    ZHeader h;
    ZForm form;
    ASSERT_EQ(reader.ReadHeader(h, form, 1000), ZRead::kOk);
    EXPECT_EQ(form, c.form);
    EXPECT_EQ(h.type, c.header.type);
    EXPECT_EQ(h.pos(), c.header.pos());
  }
}

TEST(ZmodemFrame, SubpacketsHaveTheirExactBytesAndReadBack) {
  for (const SubpacketCase& c : kSubpackets) {
    SCOPED_TRACE(c.what);
    ZEncoder enc;
    enc.EscapeAll(c.escape_all);
    Bytes out;
    enc.Subpacket(c.data.data(), c.data.size(), c.end, c.crc32, out);
    EXPECT_EQ(out, c.bytes);

    ScriptLine line(c.bytes);
    ZReader reader(line);
    uint8_t buf[zm::kMaxSubpacket];
    size_t n;
    uint8_t end;
    ASSERT_EQ(reader.ReadSubpacket(buf, sizeof buf, n, end, c.crc32, 1000), ZRead::kOk);
    EXPECT_EQ(Bytes(buf, buf + n), c.data);
    EXPECT_EQ(end, c.end);
  }
}

TEST(ZmodemFrame, EveryByteValueSurvivesEachEndAndCheck) {
  Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
  all.push_back('@');
  all.push_back('\r');
  for (bool escape_all : {false, true}) {
    for (bool crc32 : {false, true}) {
      for (uint8_t end : {zm::ZCRCE, zm::ZCRCG, zm::ZCRCQ, zm::ZCRCW}) {
        ZEncoder enc;
        enc.EscapeAll(escape_all);
        Bytes out;
        enc.Subpacket(all.data(), all.size(), end, crc32, out);
        for (uint8_t c : out) {
          const bool flow = (c & 0x7F) == 0x11 || (c & 0x7F) == 0x13 || (c & 0x7F) == 0x10;
          EXPECT_FALSE(flow) << "unescaped flow-control byte";
          if (escape_all && c != zm::ZDLE) {
            EXPECT_NE(c & 0x60, 0) << "control byte " << int(c);
          }
        }
        ScriptLine line(out);
        ZReader reader(line);
        uint8_t buf[zm::kMaxSubpacket];
        size_t n;
        uint8_t got_end;
        ASSERT_EQ(reader.ReadSubpacket(buf, sizeof buf, n, got_end, crc32, 1000), ZRead::kOk);
        EXPECT_EQ(Bytes(buf, buf + n), all);
        EXPECT_EQ(got_end, end);
      }
    }
  }
}

struct DecodeCase {
  const char* what;
  Bytes wire;
  Bytes data;
};

TEST(ZmodemFrame, ReaderUndoesEscapesAndDropsFlowControl) {
  const DecodeCase cases[] = {
      {"ZRUB0 and ZRUB1", B({0x18, 'l', 0x18, 'm'}), B({0x7F, 0xFF})},
      {"unescaped XON and XOFF dropped", B({'a', 0x11, 'b', 0x93, 'c'}), S("abc")},
      {"escaped ZDLE", B({0x18, 0x58}), B({0x18})},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Close with a CRC-16 ZCRCE worked out by the encoder on the plain data.
    ZEncoder enc;
    Bytes tail;
    enc.Subpacket(c.data.data(), c.data.size(), zm::ZCRCE, false, tail);
    Bytes wire = c.wire;
    const Bytes ending(tail.end() - 4, tail.end());
    wire.insert(wire.end(), ending.begin(), ending.end());
    ScriptLine line(wire);
    ZReader reader(line);
    uint8_t buf[16];
    size_t n;
    uint8_t end;
    ASSERT_EQ(reader.ReadSubpacket(buf, sizeof buf, n, end, false, 1000), ZRead::kOk);
    EXPECT_EQ(Bytes(buf, buf + n), c.data);
  }
}

TEST(ZmodemFrame, DamagedHeadersAndSubpacketsNeverReadAsGood) {
  for (const HeaderCase& c : kHeaders) {
    for (size_t i = 0; i < c.bytes.size(); ++i) {
      for (int bit = 0; bit < 8; ++bit) {
        Bytes wire = c.bytes;
        wire[i] ^= static_cast<uint8_t>(1 << bit);
        ScriptLine line(wire);
        ZReader reader(line);
        ZHeader h;
        ZForm form;
        if (reader.ReadHeader(h, form, 1000) == ZRead::kOk) {
          // Only the line-end bytes of a hex header may be hit unnoticed.
          EXPECT_EQ(h.type, c.header.type) << c.what << " byte " << i;
          EXPECT_EQ(h.pos(), c.header.pos()) << c.what << " byte " << i;
        }
      }
    }
  }
  for (const SubpacketCase& c : kSubpackets) {
    for (size_t i = 0; i < c.bytes.size(); ++i) {
      Bytes wire = c.bytes;
      wire[i] ^= 0x04;
      ScriptLine line(wire);
      ZReader reader(line);
      uint8_t buf[zm::kMaxSubpacket];
      size_t n;
      uint8_t end;
      const ZRead r = reader.ReadSubpacket(buf, sizeof buf, n, end, c.crc32, 1000);
      EXPECT_NE(r, ZRead::kOk) << c.what << " byte " << i;
    }
  }
}

TEST(ZmodemFrame, ReaderOutcomes) {
  const Bytes zrqinit = kHeaders[0].bytes;
  struct Case {
    const char* what;
    Bytes wire;
    size_t garbage_limit;
    bool abort;
    ZRead want;
  };
  const Case cases[] = {
      {"nothing comes", {}, 100, false, ZRead::kTimeout},
      {"five CANs", B({0x18, 0x18, 0x18, 0x18, 0x18}), 100, false, ZRead::kCancelled},
      {"four CANs are noise", Cat({B({0x18, 0x18, 0x18, 0x18}), zrqinit}), 100, false, ZRead::kOk},
      {"noise before a header", Cat({S("login: rz\r\n*x**"), zrqinit}), 100, false, ZRead::kOk},
      {"too much noise", Cat({Bytes(200, 'x'), zrqinit}), 100, false, ZRead::kGarbage},
      {"bad hex digit", Hex("B0g000000000000", {0x8A}), 100, false, ZRead::kBadData},
      {"user abort while waiting", {}, 100, true, ZRead::kUserAbort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptLine line(c.wire);
    line.abort = c.abort;
    ZReader reader(line);
    ZHeader h;
    ZForm form;
    EXPECT_EQ(reader.ReadHeader(h, form, 1000, c.garbage_limit), c.want);
  }
}

TEST(ZmodemFrame, OverlongSubpacketIsRefused) {
  const Bytes data(40, 'a');
  ZEncoder enc;
  Bytes wire;
  enc.Subpacket(data.data(), data.size(), zm::ZCRCG, true, wire);
  ScriptLine line(wire);
  ZReader reader(line);
  uint8_t buf[32];
  size_t n;
  uint8_t end;
  EXPECT_EQ(reader.ReadSubpacket(buf, sizeof buf, n, end, true, 1000), ZRead::kBadData);
}

}  // namespace
}  // namespace serial
