// The shapes of the trees after the edge cases of insert and delete: splits,
// spreads into either sibling, borrows, merges and the shrinking root.
#include <gtest/gtest.h>

#include <cstdio>

#include "keyfile/index_check.h"
#include "keyfile/test_support.h"

namespace keyfile {
namespace {

std::string K(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "K%05d", n);
  return text;
}

std::vector<int> Range(int from, int to, int step = 1) {
  std::vector<int> v;
  for (int n = from; n <= to; n += step) v.push_back(n);
  return v;
}

std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

// 63 keys 100..6300 in order: two leaves of 31 under a root holding 3200.
const std::vector<int> kTwoLeaves = Range(100, 6300, 100);

struct ShapeCase {
  const char* name;
  std::vector<int> setup;
  bool insert;  // the operation: insert or remove `key`
  int key;
  std::vector<std::vector<int>> levels;
  int root_key;  // the root's first key after the operation, 0 for none
  int free_pages;
};

const ShapeCase kShapes[] = {
    {"root split at 63", Range(100, 6200, 100), true, 6300, {{1}, {31, 31}}, 3200, 0},
    {"spread into the right sibling",
     Join({kTwoLeaves, Range(1, 31)}),
     true,
     32,
     {{1}, {47, 47}},
     1600,
     0},
    {"spread into the left sibling",
     Join({kTwoLeaves, Range(6301, 6331)}),
     true,
     6332,
     {{1}, {47, 47}},
     4800,
     0},
    {"split beside a full sibling",
     Join({kTwoLeaves, Range(1, 31), Range(6301, 6331)}),
     true,
     32,
     {{2}, {31, 31, 62}},
     32,
     0},
    {"merge to 62 and shrink", kTwoLeaves, false, 100, {{62}}, 200, 2},
    {"merge into the left sibling", kTwoLeaves, false, 6300, {{62}}, 100, 2},
    {"borrow one: 31 and 31", Join({kTwoLeaves, {6301}}), false, 100, {{1}, {31, 31}}, 3300, 0},
    {"borrow sixteen: 46 and 46",
     Join({kTwoLeaves, Range(6301, 6331)}),
     false,
     100,
     {{1}, {46, 46}},
     4800,
     0},
    {"borrow from the left sibling",
     Join({kTwoLeaves, {1}}),
     false,
     6300,
     {{1}, {31, 31}},
     3100,
     0},
    {"inner entry replaced by its predecessor",
     Join({kTwoLeaves, {6301}}),
     false,
     3200,
     {{1}, {31, 31}},
     3300,
     0},
    {"shrink to an empty tree", {100}, false, 100, {}, 0, 1},
};

using BTreeTest = EngineTest;

TEST_F(BTreeTest, ShapesOfTheEdgeCases) {
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(c.name);
    FileBlock* f = nullptr;
    CreateKeyedFile(f, "S", 21, 1, Keys({{6, 0}}));
    ASSERT_TRUE(IsamSuccess);
    for (int n : c.setup) InsertKey(f, 1, n, K(n));
    ASSERT_TRUE(IsamSuccess) << IsamError;
    if (c.insert) {
      InsertKey(f, 1, c.key, K(c.key));
    } else {
      RemoveKey(f, 1, c.key, K(c.key));
    }
    ASSERT_TRUE(IsamSuccess) << IsamError;
    CloseKeyedFile(f);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    const DiskTree t = DiskFile("S").Tree(1);
    EXPECT_EQ(t.error, "");
    EXPECT_EQ(t.levels, c.levels);
    EXPECT_EQ(t.free_pages, c.free_pages);
    EXPECT_EQ(t.entries, static_cast<int32_t>(c.setup.size()) + (c.insert ? 1 : -1));
    if (c.root_key == 0) {
      EXPECT_EQ(t.root, 0);
    } else {
      // In these trees of at most two levels the root's first entry follows
      // the entries of the leftmost leaf.
      const size_t before = t.levels.size() > 1 ? static_cast<size_t>(t.levels[1][0]) : 0;
      ASSERT_GT(t.entries_in_order.size(), before);
      EXPECT_EQ(t.entries_in_order[before].key, K(c.root_key));
    }
    EraseKeyedFile("S");
  }
}

TEST_F(BTreeTest, FreedPagesAreReusedBeforeTheFileGrows) {
  FileBlock* f = nullptr;
  CreateKeyedFile(f, "S", 21, 1, Keys({{6, 0}}));
  for (int n : kTwoLeaves) InsertKey(f, 1, n, K(n));
  RemoveKey(f, 1, 100, K(100));  // merge and shrink: two pages freed
  const auto size = std::filesystem::file_size("S.IX");
  InsertKey(f, 1, 100, K(100));  // the root splits again into the freed pages
  ASSERT_TRUE(IsamSuccess);
  CloseKeyedFile(f);
  EXPECT_EQ(std::filesystem::file_size("S.IX"), size);
  const DiskTree t = DiskFile("S").Tree(1);
  EXPECT_EQ(t.error, "");
  EXPECT_EQ(t.pages, 3);
  EXPECT_EQ(t.free_pages, 0);
}

struct KeyCase {
  const char* name;
  bool duplicates;
  std::vector<std::pair<std::string, RecordRef>> stored;
  std::vector<std::pair<std::string, RecordRef>> in_order;
};

TEST_F(BTreeTest, KeyOrderAndDuplicates) {
  const KeyCase cases[] = {
      {"shorter first on a common prefix", false, {{"ABC", 1}, {"AB", 2}}, {{"AB", 2}, {"ABC", 1}}},
      {"bytes compare unsigned", false, {{"\xE9", 1}, {"Z", 2}}, {{"Z", 2}, {"\xE9", 1}}},
      {"equal keys by record number",
       true,
       {{"SMITH", 7}, {"SMITH", 3}, {"JONES", 9}},
       {{"JONES", 9}, {"SMITH", 3}, {"SMITH", 7}}},
      {"record numbers compare signed", true, {{"A", 5}, {"A", -5}}, {{"A", -5}, {"A", 5}}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    FileBlock* f = nullptr;
    CreateKeyedFile(f, "O", 21, 1, Keys({{5, static_cast<uint8_t>(c.duplicates)}}));
    for (const auto& [key, ref] : c.stored) {
      InsertKey(f, 1, ref, key);
      ASSERT_TRUE(IsamSuccess) << IsamError;
    }
    CloseKeyedFile(f);
    const DiskTree t = DiskFile("O").Tree(1);
    ASSERT_EQ(t.entries_in_order.size(), c.in_order.size());
    for (size_t i = 0; i < c.in_order.size(); ++i) {
      EXPECT_EQ(t.entries_in_order[i].key, c.in_order[i].first);
      EXPECT_EQ(t.entries_in_order[i].record, c.in_order[i].second);
    }
    EraseKeyedFile("O");
  }
}

TEST_F(BTreeTest, InsertAndRemoveRefusals) {
  FileBlock* f = nullptr;
  CreateKeyedFile(f, "U", 21, 2, Keys({{30, 0}, {2, 1}}));
  InsertKey(f, 1, 3, "SMITH");
  InsertKey(f, 2, 3, "1 ");
  ASSERT_TRUE(IsamSuccess);
  const struct {
    const char* what;
    bool insert;
    int16_t key;
    RecordRef ref;
    std::string value;
    int16_t code;
  } cases[] = {
      {"unique key stored for another record", true, 1, 7, "SMITH", kErrEntryPresent},
      {"same entry with duplicates", true, 2, 3, "1 ", kErrEntryPresent},
      {"key longer than its length", true, 2, 4, "123", kErrKeyTooLong},
      {"35 characters are cut to 30 first", true, 2, 4, std::string(35, 'x'), kErrKeyTooLong},
      {"key number 0", true, 0, 1, "A", kErrInsertKeyNumber},
      {"key number above the count", false, 3, 1, "A", kErrRemoveKeyNumber},
      {"absent entry with duplicates", false, 2, 9, "1 ", kErrEntryNotFound},
      {"absent key", false, 1, 3, "JONES", kErrEntryNotFound},
  };
  for (const auto& c : cases) {
    if (c.insert) {
      InsertKey(f, c.key, c.ref, c.value);
    } else {
      RemoveKey(f, c.key, c.ref, c.value);
    }
    EXPECT_FALSE(IsamSuccess) << c.what;
    EXPECT_EQ(IsamError, c.code) << c.what;
  }
  // A 35-character key for a key of length 30 is cut and stored.
  InsertKey(f, 1, 4, std::string(35, 'y'));
  EXPECT_TRUE(IsamSuccess);
  // Without duplicates the record number takes no part: record 9 names the
  // entry of record 3.
  RemoveKey(f, 1, 9, "SMITH");
  EXPECT_TRUE(IsamSuccess);
  CloseKeyedFile(f);
  const DiskFile disk("U");
  EXPECT_EQ(disk.Check(), "");
  ASSERT_EQ(disk.Tree(1).entries_in_order.size(), 1u);
  EXPECT_EQ(disk.Tree(1).entries_in_order[0].key, std::string(30, 'y'));
  EXPECT_EQ(disk.Tree(2).entries, 1);
}

}  // namespace
}  // namespace keyfile
