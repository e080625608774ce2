// Files the engine writes, byte for byte against images built here by hand
// from the format's tables.
#include <gtest/gtest.h>

#include "keyfile/test_support.h"

namespace keyfile {
namespace {

// Little-endian bytes, written out so that a fixture reads as the table does.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}
void Put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}

// DataFileHeader: first free, free count, record count, record length, key
// count, unclean.
void DataHeaderAt(std::vector<uint8_t>& v, uint32_t first_free, uint32_t free_count, uint32_t count,
                  uint32_t length, uint32_t keys, uint8_t unclean) {
  Put32(v, 0, first_free);
  Put32(v, 4, free_count);
  Put32(v, 8, count);
  Put32(v, 12, length);
  Put32(v, 16, keys);
  v[20] = unclean;
}

// KeyHeader: first free page, free pages, page count, page size, root,
// duplicates, reserved, entries.
void KeyHeaderAt(std::vector<uint8_t>& v, size_t at, uint32_t first_free, uint32_t free_pages,
                 uint32_t pages, uint32_t page_size, uint32_t root, uint8_t duplicates,
                 uint32_t entries) {
  Put32(v, at + 0, first_free);
  Put32(v, at + 4, free_pages);
  Put32(v, at + 8, pages);
  Put32(v, at + 12, page_size);
  Put32(v, at + 16, root);
  v[at + 20] = duplicates;
  v[at + 21] = 0;
  Put32(v, at + 22, entries);
}

using FormatTest = EngineTest;

TEST_F(FormatTest, CreatedWithoutKeysBeforeAndAfterClose) {
  WriteBytes("T.IX", {1, 2, 3});  // a left-over index file goes
  FileBlock* f = nullptr;
  CreateKeyedFile(f, "T", 21, 0, {});
  ASSERT_TRUE(IsamSuccess) << IsamError;
  std::vector<uint8_t> open(21, 0);
  open[20] = 1;
  EXPECT_EQ(FileBytes("T.DAT"), open);
  EXPECT_FALSE(std::filesystem::exists("T.IX"));
  CloseKeyedFile(f);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  std::vector<uint8_t> closed(21, 0);
  DataHeaderAt(closed, 0xFFFFFFFF, 0, 0, 21, 0, 0);
  EXPECT_EQ(FileBytes("T.DAT"), closed);
}

TEST_F(FormatTest, PatientsShapeAfterCreateAndClose) {
  FileBlock* f = nullptr;
  CreateKeyedFile(f, "PATIENTS", 2247, 2, Keys({{30, 0}, {2, 1}}));
  ASSERT_TRUE(IsamSuccess) << IsamError;
  CloseKeyedFile(f);
  ASSERT_TRUE(IsamSuccess) << IsamError;

  std::vector<uint8_t> dat(2247, 0);
  DataHeaderAt(dat, 0xFFFFFFFF, 0, 0, 2247, 2, 0);
  EXPECT_EQ(FileBytes("PATIENTS.DAT"), dat);

  // Pages of 6 + 62 * 39 = 2424 and 6 + 62 * 11 = 688 bytes: one row of 3112.
  std::vector<uint8_t> ix(3112, 0);
  KeyHeaderAt(ix, 0, 0xFFFFFFFF, 0, 0, 2424, 0, 0, 0);
  KeyHeaderAt(ix, 2424, 0xFFFFFFFF, 0, 0, 688, 0, 1, 0);
  EXPECT_EQ(FileBytes("PATIENTS.IX"), ix);
}

// Any non-zero duplicates byte allows duplicates, and the header keeps the
// value the create was given through every later write.
TEST_F(FormatTest, TheDuplicatesByteKeepsTheValueGiven) {
  FileBlock* f = nullptr;
  CreateKeyedFile(f, "U", 21, 2, Keys({{3, 5}, {3, 0}}));
  InsertKey(f, 1, 1, "A");
  InsertKey(f, 1, 2, "A");
  EXPECT_TRUE(IsamSuccess) << IsamError;
  CloseKeyedFile(f);
  EXPECT_EQ(FileBytes("U.IX")[20], 5);
  OpenKeyedFileJournaled(f, "U");
  InsertKey(f, 1, 3, "A");
  EXPECT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(FileBytes("U.IX")[20], 5);
  CloseKeyedFile(f);
  const std::vector<uint8_t> ix = FileBytes("U.IX");
  EXPECT_EQ(ix[20], 5);
  EXPECT_EQ(ix[750 + 20], 0);
}

TEST_F(FormatTest, AfterInsertsAndRemoves) {
  FileBlock* f = nullptr;
  CreateKeyedFile(f, "G", 24, 1, Keys({{3, 0}}));
  ASSERT_TRUE(IsamSuccess);
  RecordRef r1 = 0, r2 = 0, r3 = 0;
  InsertRecord(f, r1, Record(24, "one"));
  InsertRecord(f, r2, Record(24, "two"));
  InsertRecord(f, r3, Record(24, "six"));
  ASSERT_EQ(r3, 3);
  InsertKey(f, 1, r1, "B");
  InsertKey(f, 1, r2, "A");
  InsertKey(f, 1, r3, "CC");
  RemoveKey(f, 1, r1, "B");
  RemoveRecord(f, r1);
  ASSERT_TRUE(IsamSuccess);
  CloseKeyedFile(f);
  ASSERT_TRUE(IsamSuccess) << IsamError;

  std::vector<uint8_t> dat(4 * 24, 0);
  DataHeaderAt(dat, 1, 1, 3, 24, 1, 0);
  const std::vector<uint8_t> one = Record(24, "one"), two = Record(24, "two"),
                             six = Record(24, "six");
  std::copy(one.begin(), one.end(), dat.begin() + 24);
  Put32(dat, 24, 0xFFFFFFFF);  // removed: the end of the free chain
  std::copy(two.begin(), two.end(), dat.begin() + 48);
  std::copy(six.begin(), six.end(), dat.begin() + 72);
  EXPECT_EQ(FileBytes("G.DAT"), dat);

  // Key length 3: items of 12 bytes, pages of 6 + 62 * 12 = 750; rows 0 and 1.
  std::vector<uint8_t> ix(2 * 750, 0);
  KeyHeaderAt(ix, 0, 0xFFFFFFFF, 0, 1, 750, 1, 0, 2);
  Put16(ix, 750, 2);  // item count
  Put32(ix, 752, 0);  // leftmost child
  Put32(ix, 756, 2);  // item 1: record 2, child 0, "A"
  ix[764] = 1;
  ix[765] = 'A';
  Put32(ix, 768, 3);  // item 2: record 3, child 0, "CC"
  ix[776] = 2;
  ix[777] = 'C';
  ix[778] = 'C';
  EXPECT_EQ(FileBytes("G.IX"), ix);
}

}  // namespace
}  // namespace keyfile
