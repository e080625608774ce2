#include <gtest/gtest.h>

#include <functional>

#include "keyfile/test_support.h"
#include "platform/pc/dos_fault.h"

namespace keyfile {
namespace {

class RecordsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    CreateKeyedFile(f_, "R", kLength, 1, Keys({{4, 0}}));
    ASSERT_TRUE(IsamSuccess) << IsamError;
  }
  RecordRef Insert(const std::string& text) {
    RecordRef ref = 0;
    InsertRecord(f_, ref, Record(kLength, text));
    EXPECT_TRUE(IsamSuccess) << IsamError;
    return ref;
  }
  std::vector<uint8_t> Read(RecordRef ref) {
    std::vector<uint8_t> r(kLength);
    ReadRecord(f_, ref, r);
    return r;
  }
  void Reopen() {
    CloseKeyedFile(f_);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    OpenKeyedFile(f_, "R");
    ASSERT_TRUE(IsamSuccess) << IsamError;
  }
  static constexpr int32_t kLength = 30;
  FileBlock* f_ = nullptr;
};

TEST_F(RecordsTest, NumbersComeFromTheEndThenLastRemovedFirst) {
  EXPECT_EQ(Insert("a"), 1);
  EXPECT_EQ(std::filesystem::file_size("R.DAT"), 2u * kLength);
  for (int i = 2; i <= 10; ++i) EXPECT_EQ(Insert(std::to_string(i).insert(0, 1, 'r')), i);
  RemoveRecord(f_, 5);
  RemoveRecord(f_, 9);
  EXPECT_EQ(FreeRecordCount(f_), 2);
  EXPECT_EQ(LiveRecordCount(f_), 8);
  // A removed record reads as deleted: its first four bytes hold the chain.
  const std::vector<uint8_t> removed = Read(9);
  EXPECT_EQ(GetI32(removed.data()), 5);
  EXPECT_EQ(GetI32(Read(5).data()), -1);
  EXPECT_EQ(Insert("x"), 9);
  EXPECT_EQ(FreeRecordCount(f_), 1);
  EXPECT_EQ(Insert("y"), 5);
  EXPECT_EQ(FreeRecordCount(f_), 0);
  EXPECT_EQ(LiveRecordCount(f_), 10);
  EXPECT_EQ(Insert("z"), 11);
  EXPECT_EQ(Read(5), Record(kLength, "y"));
  Reopen();
  EXPECT_EQ(LiveRecordCount(f_), 11);
  EXPECT_EQ(Read(9), Record(kLength, "x"));
}

TEST_F(RecordsTest, ReadRecordAndDirectAgreeAndRecordZeroIsTheHeader) {
  Insert("abc");
  std::vector<uint8_t> direct(kLength);
  ReadRecordDirect(f_, 1, direct);
  EXPECT_EQ(Read(1), direct);
  Reopen();
  const std::vector<uint8_t> header = Read(0);
  EXPECT_EQ(GetI32(header.data() + 8), 1);         // record count
  EXPECT_EQ(GetI32(header.data() + 12), kLength);  // record length
}

TEST_F(RecordsTest, RefusalsChangeNothing) {
  Insert("a");
  Insert("b");
  RemoveRecord(f_, 2);
  Reopen();  // the file is clean: byte 20 is 0 again
  const std::vector<uint8_t> whole = Record(kLength, "w");
  const std::vector<uint8_t> short_buffer(kLength - 1);
  std::vector<uint8_t> short_read(kLength - 1);
  RecordRef ref = 77;
  const struct {
    const char* what;
    std::function<void()> call;
    int16_t code;
  } refusals[] = {
      {"write 0", [&] { WriteRecord(f_, 0, whole); }, kErrWriteRecordRef},
      {"write -1", [&] { WriteRecord(f_, -1, whole); }, kErrWriteRecordRef},
      {"write past the count", [&] { WriteRecord(f_, 3, whole); }, kErrWriteRecordRef},
      {"remove 0", [&] { RemoveRecord(f_, 0); }, kErrRemoveRecordRef},
      {"remove past the count", [&] { RemoveRecord(f_, 3); }, kErrRemoveRecordRef},
      {"remove a removed one", [&] { RemoveRecord(f_, 2); }, kErrRemoveRecordRef},
      {"write a short buffer", [&] { WriteRecord(f_, 1, short_buffer); }, kErrShortWrite},
      {"insert a short buffer", [&] { InsertRecord(f_, ref, short_buffer); }, kErrShortWrite},
      {"read into a short buffer", [&] { ReadRecord(f_, 1, short_read); }, kErrShortRead},
  };
  for (const auto& r : refusals) {
    r.call();
    EXPECT_FALSE(IsamSuccess) << r.what;
    EXPECT_EQ(IsamError, r.code) << r.what;
    EXPECT_EQ(FileBytes("R.DAT")[20], 0) << r.what << ": marked unclean";
  }
  EXPECT_EQ(ref, 77);
  EXPECT_EQ(LiveRecordCount(f_), 1);
  EXPECT_EQ(FreeRecordCount(f_), 1);
}

TEST_F(RecordsTest, FirstChangeMarksTheFileUncleanUntilTheClose) {
  Reopen();
  EXPECT_EQ(FileBytes("R.DAT")[20], 0);
  Insert("a");
  EXPECT_EQ(FileBytes("R.DAT")[20], 1);
  // A copy taken now is what an interrupted session leaves behind.
  std::filesystem::copy_file("R.DAT", "C.DAT");
  std::filesystem::copy_file("R.IX", "C.IX");
  FileBlock* copy = nullptr;
  OpenKeyedFile(copy, "C");
  EXPECT_EQ(IsamError, kErrUnclean);
  EXPECT_EQ(copy, nullptr);
  CloseKeyedFile(f_);
  EXPECT_EQ(FileBytes("R.DAT")[20], 0);
}

TEST_F(RecordsTest, AppendOnAFullDiskGivesTheNumberBack) {
  Insert("a");
  pc::ArmDosFault(1, pc::DosFault::kShortWrite);
  RecordRef ref = 0;
  InsertRecord(f_, ref, Record(kLength, "b"));
  EXPECT_EQ(IsamError, kErrShortWrite);
  EXPECT_EQ(LiveRecordCount(f_), 1);
  // A change given back whole is no change: the file closes clean.
  CloseKeyedFile(f_);
  EXPECT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(FileBytes("R.DAT")[20], 0);
  OpenKeyedFile(f_, "R");
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(Insert("c"), 2);
}

}  // namespace
}  // namespace keyfile
