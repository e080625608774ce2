// The reader of chained sections on whole, cut and damaged chains, written
// byte by byte from the section layout.
#include "keyfile/varlen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyfile/test_support.h"

namespace keyfile {
namespace {

constexpr int32_t kLength = 32;  // data room 26 in a first section, 25 in a continuation

struct Section {
  bool continuation;
  std::string data;
  uint16_t used;
  RecordRef next;
};

std::vector<uint8_t> SectionBytes(const Section& s) {
  std::vector<uint8_t> r(kLength, 0);
  if (s.continuation) r[0] = 0xFF;  // not data
  const size_t start = s.continuation ? 1 : 0;
  for (size_t i = 0; i < s.data.size(); ++i) r[start + i] = static_cast<uint8_t>(s.data[i]);
  PutI16(&r[kLength - 6], static_cast<int16_t>(s.used));
  PutI32(&r[kLength - 4], s.next);
  return r;
}

const std::string kAlpha = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string kLower = "abcdefghijklmnopqrstuvwxy";

// Record 1 starts a chain of three: 1 -> 3 -> 2.
const std::vector<Section> kThree = {
    {false, kAlpha, 26, 3}, {true, "0123", 4, 0}, {true, kLower, 25, 2}};

struct Case {
  const char* name;
  std::vector<Section> sections;  // records 1, 2, ...
  RecordRef start;
  uint16_t maximum;
  size_t destination;
  size_t work = kLength;
  int16_t error = 0;
  std::string expected = {};
};

const Case kCases[] = {
    {"OneSection", {{false, "HELLO WORLD!", 10, 0}}, 1, 100, 100, kLength, 0, "HELLO WORL"},
    {"ThreeSections", kThree, 1, 100, 100, kLength, 0, kAlpha + kLower + "0123"},
    {"MaximumStopsTheChain", kThree, 1, 30, 100, kLength, 0, kAlpha + "abcd"},
    {"MaximumAtASectionEnd", kThree, 1, 26, 100, kLength, 0, kAlpha},
    {"DestinationStopsTheChain", kThree, 1, 65535, 40, kLength, 0, kAlpha + "abcdefghijklmn"},
    {"MaximumZero", kThree, 1, 0, 100, kLength, 0, ""},
    {"EmptyFirstSection", {{false, "", 0, 2}, {true, "xyz", 3, 0}}, 1, 100, 100, kLength, 0, "xyz"},
    {"Cycle",
     {{false, kAlpha, 26, 2}, {true, kLower, 25, 1}},
     1,
     65535,
     1000,
     kLength,
     kErrDamaged},
    {"SectionPointsAtItself", {{false, "", 0, 1}}, 1, 100, 100, kLength, kErrDamaged},
    {"SectionBeyondTheFile",
     {{false, kAlpha, 26, 2}, {true, kLower, 25, 99}},
     1,
     100,
     100,
     kLength,
     kErrShortRead},
    {"NegativeNext", {{false, kAlpha, 26, -5}}, 1, 100, 100, kLength, kErrShortRead},
    {"StartAtTheHeader", kThree, 0, 100, 100, kLength, kErrShortRead},
    {"FirstUsedAboveRoom", {{false, kAlpha, 27, 0}}, 1, 100, 100, kLength, kErrDamaged},
    {"ContinuationUsedAboveRoom",
     {{false, kAlpha, 26, 2}, {true, kLower, 26, 0}},
     1,
     100,
     100,
     kLength,
     kErrDamaged},
    {"UsedCountAboveSignedRange", {{false, kAlpha, 0x8001, 0}}, 1, 100, 100, kLength, kErrDamaged},
    {"WorkBufferShorterThanARecord", kThree, 1, 100, 100, kLength - 1, kErrShortRead},
    {"NoWorkBuffer", kThree, 1, 100, 100, 0, kErrShortRead},
};

class VarlenTest : public EngineTest, public ::testing::WithParamInterface<Case> {
 protected:
  void TearDown() override {
    VariableRecordBuffer = {};
    EngineTest::TearDown();
  }
};

TEST_P(VarlenTest, ReadsTheChainWithinItsBounds) {
  const Case& c = GetParam();
  FileBlock* f = nullptr;
  CreateKeyedFile(f, "V", kLength, 0, Keys({}));
  ASSERT_TRUE(IsamSuccess) << IsamError;
  for (const Section& s : c.sections) {
    RecordRef ref = 0;
    InsertRecord(f, ref, SectionBytes(s));
    ASSERT_TRUE(IsamSuccess) << IsamError;
  }
  std::vector<uint8_t> work(c.work);
  VariableRecordBuffer = work;
  // Guard bytes after the destination must stay untouched.
  std::vector<uint8_t> destination(c.destination + 8, 0xEE);
  uint16_t length = 777;
  ReadVariableRecord(f, c.start, std::span(destination).first(c.destination), c.maximum, length, 0);
  if (c.error != 0) {
    EXPECT_FALSE(IsamSuccess);
    EXPECT_EQ(IsamError, c.error);
    EXPECT_EQ(length, 0);
  } else {
    ASSERT_TRUE(IsamSuccess) << IsamError;
    ASSERT_EQ(length, c.expected.size());
    EXPECT_EQ(std::string(destination.begin(), destination.begin() + length), c.expected);
  }
  for (size_t i = c.destination; i < destination.size(); ++i) EXPECT_EQ(destination[i], 0xEE);

  if (c.maximum == 65535 && c.error == 0) {
    uint16_t whole = 0;
    ReadWholeVariableRecord(f, c.start, std::span(destination).first(c.destination), whole, 0);
    EXPECT_EQ(whole, length);
  }
  CloseKeyedFile(f);
}

INSTANTIATE_TEST_SUITE_P(Chains, VarlenTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keyfile
