/*
 * Checks the configuration record in three steps: the exact bytes it packs to, the range each
 * field may have, and reading and replacing the file on disk. Expected bytes are written out by
 * hand where the layout itself is tested; the file tests build theirs with PackConfigBytes.
 */
#include "terminal/comm_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/serial/testing/temp_dir.h"

namespace terminal {
namespace {

using serial::testing::TempDir;

// A vector can be compared directly with the byte lists in the tests, whatever their length.
std::vector<uint8_t> Bytes(const ConfigBytes& b) {
  return {b.begin(), b.end()};
}

// Pins both the defaults and the byte order: baud 1200 is 04B0h and is stored as B0h 04h 00h 00h,
// and the option word 0077h as 77h 00h.
TEST(CommConfig, DefaultsPackToTheirGoldenBytes) {
  EXPECT_EQ(Bytes(PackConfigBytes(CommConfigRecord{})),
            (std::vector<uint8_t>{0x73, 0x63, 0x01, 0xb0, 0x04, 0x00, 0x00, 0x00, 0x08, 0x01, 0x00,
                                  0x00, 0x00, 0x00, 0x77, 0x00}));
}

TEST(CommConfig, ChangedRecordPacksFieldByFieldAndReadsBack) {
  // Every field differs from its default, so a field left out of packing or unpacking shows up.
  // Baud 115200 is 0001C200h and needs a third byte: 00h C2h 01h 00h.
  CommConfigRecord r{.com = 3, .baud = 115200, .parity = 2, .data_bits = 7, .stop_bits = 2,
                     .dial_method = 1, .software_flow = true, .hardware_flow = 0x000A,
                     .port_options = 0x1234};
  ConfigBytes b = PackConfigBytes(r);
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0x73, 0x63, 0x03, 0x00, 0xc2, 0x01, 0x00, 0x02, 0x07,
                                            0x02, 0x01, 0x01, 0x0a, 0x00, 0x34, 0x12}));
  CommConfigRecord back;
  ASSERT_TRUE(UnpackConfigBytes(b, back));
  EXPECT_EQ(back, r);
  // Any non-zero software-flow byte is on.
  b[11] = 0x80;
  ASSERT_TRUE(UnpackConfigBytes(b, back));
  EXPECT_TRUE(back.software_flow);
}

// Each case starts from the defaults, which are in range, and changes one field at most, so a
// refusal can come only from that field. The cases lie on the limits and just past them; the baud
// rates must match a listed rate exactly, so 1201 fails beside 1200.
TEST(CommConfig, RangeTableOfTheLoad) {
  struct Case {
    const char* what;
    void (*change)(CommConfigRecord&);
    bool ok;
  };
  const Case cases[] = {
      {"defaults", [](CommConfigRecord&) {}, true},
      {"COM8", [](CommConfigRecord& r) { r.com = 7; }, true},
      {"COM9", [](CommConfigRecord& r) { r.com = 8; }, false},
      {"300 baud", [](CommConfigRecord& r) { r.baud = 300; }, true},
      {"115200 baud", [](CommConfigRecord& r) { r.baud = 115200; }, true},
      {"110 baud", [](CommConfigRecord& r) { r.baud = 110; }, false},
      {"1201 baud", [](CommConfigRecord& r) { r.baud = 1201; }, false},
      {"negative baud", [](CommConfigRecord& r) { r.baud = -9600; }, false},
      {"space parity", [](CommConfigRecord& r) { r.parity = 4; }, true},
      {"parity 5", [](CommConfigRecord& r) { r.parity = 5; }, false},
      {"5 data bits", [](CommConfigRecord& r) { r.data_bits = 5; }, true},
      {"4 data bits", [](CommConfigRecord& r) { r.data_bits = 4; }, false},
      {"9 data bits", [](CommConfigRecord& r) { r.data_bits = 9; }, false},
      {"2 stop bits", [](CommConfigRecord& r) { r.stop_bits = 2; }, true},
      {"0 stop bits", [](CommConfigRecord& r) { r.stop_bits = 0; }, false},
      {"3 stop bits", [](CommConfigRecord& r) { r.stop_bits = 3; }, false},
      {"pulse", [](CommConfigRecord& r) { r.dial_method = 2; }, true},
      {"dial 3", [](CommConfigRecord& r) { r.dial_method = 3; }, false},
  };
  for (const Case& c : cases) {
    CommConfigRecord r;
    c.change(r);
    EXPECT_EQ(ConfigInRange(r), c.ok) << c.what;
  }
}

// Cuts an existing file to the new bytes. The stream is a temporary that closes at the end of the
// statement, so the file is complete when the caller reads it.
void WriteRaw(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

TEST(CommConfig, ReadTakesSixteenBytesWithTheMarkOnly) {
  TempDir dir;
  std::vector<uint8_t> good = Bytes(PackConfigBytes(CommConfigRecord{.baud = 9600}));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
  };
  std::vector<uint8_t> longer = good;
  longer.insert(longer.end(), {1, 2, 3, 4});
  // Lacks only the high byte of the option word; the mark is right, so the length alone must
  // refuse it.
  std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
  std::vector<uint8_t> swapped = good;
  // The mark bytes become 63h 73h, which read low byte first give 7363h instead of 6373h.
  std::swap(swapped[0], swapped[1]);
  const Case cases[] = {{"16 bytes", good, true},
                        {"20 bytes", longer, true},
                        {"15 bytes", shorter, false},
                        {"mark in the wrong order", swapped, false},
                        {"empty", {}, false},
                        {"another program's file", std::vector<uint8_t>(64, 'P'), false}};
  for (const Case& c : cases) {
    std::string path = dir / "C.DAT";
    WriteRaw(path, c.bytes);
    CommConfigRecord r;
    EXPECT_EQ(ReadCommConfig(path, r), c.ok) << c.what;
    // The baud rate differs from the default 1200, so it can only have come from the file.
    if (c.ok) {
      EXPECT_EQ(r.baud, 9600) << c.what;
    }
  }
  CommConfigRecord r;
  EXPECT_FALSE(ReadCommConfig(dir / "NONE.DAT", r));
}

TEST(CommConfig, WriteReplacesTheFileWholeAndLeavesNothingBeside) {
  TempDir dir;
  std::string path = dir / "COMMFIG.DAT";
  // Longer than a record, so old bytes left behind the 16 new ones would make the comparison fail.
  WriteRaw(path, std::vector<uint8_t>(300, 'x'));
  CommConfigRecord r{.com = 0, .baud = 2400};
  ASSERT_EQ(WriteCommConfig(path, r), ConfigWrite::kOk);
  std::vector<uint8_t> got;
  ASSERT_TRUE(serial::testing::ReadFile(path, got));
  EXPECT_EQ(got, Bytes(PackConfigBytes(r)));
  // The temporary file must be gone under its own name after the rename.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"COMMFIG.DAT"});
  // The temporary file lies beside the target, so a missing directory already fails at the open.
  EXPECT_EQ(WriteCommConfig(dir / "missing/COMMFIG.DAT", r), ConfigWrite::kOpenFailed);
}

}  // namespace
}  // namespace terminal
