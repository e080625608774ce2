#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "keyfile/cache_internal.h"
#include "keyfile/test_support.h"

namespace keyfile {
namespace {

std::string K(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "K%05d", n);
  return text;
}

class CursorTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    CreateKeyedFile(f_, "C", 21, 2, Keys({{6, 0}, {5, 1}}));
    ASSERT_TRUE(IsamSuccess);
  }
  void Fill(int from, int to, int step) {
    for (int n = from; n <= to; n += step) InsertKey(f_, 1, n, K(n));
    ASSERT_TRUE(IsamSuccess);
  }
  FileBlock* f_ = nullptr;
  RecordRef ref_ = 0;
  KeyString key_;
};

TEST_F(CursorTest, EmptyTree) {
  const struct {
    const char* what;
    std::function<void()> call;
    int16_t code;
  } cases[] = {
      {"next", [&] { StepToNextKey(f_, 1, ref_, key_); }, kErrNoNextKey},
      {"previous", [&] { StepToPreviousKey(f_, 1, ref_, key_); }, kErrNoPreviousKey},
      {"at least", [&] { FindKeyAtLeast(f_, 1, ref_, key_); }, kErrNoKeyAtLeast},
      {"exact", [&] { FindExactKey(f_, 1, ref_, "A"); }, kErrKeyNotFound},
      {"exact with duplicates", [&] { FindExactKey(f_, 2, ref_, "A"); }, kErrKeyNotFound},
      {"locate", [&] { LocateKeyAndRef(f_, 1, ref_, key_, -1); }, kErrNoPreviousKey},
      {"estimate",
       [&] {
         uint16_t p;
         EstimateKeyPosition(f_, 1, p, 100, "A", 0);
       },
       kErrEstimateEmpty},
      {"key at position", [&] { KeyAtPosition(f_, 1, 0, 100, key_, ref_); }, kErrPositionEmpty},
  };
  ResetKeyCursor(f_, 1);
  for (const auto& c : cases) {
    c.call();
    EXPECT_EQ(IsamError, c.code) << c.what;
  }
  EXPECT_FALSE(HasKeyAndRef(f_, 1, 1, "A"));
  EXPECT_TRUE(IsamSuccess);
}

TEST_F(CursorTest, BadKeyNumbers) {
  uint16_t position = 0;
  bool flag = false;
  const struct {
    std::function<void(int16_t)> call;
    int16_t code;
  } cases[] = {
      {[&](int16_t k) { EstimateKeyPosition(f_, k, position, 100, "A", 0); }, 10165},
      {[&](int16_t k) { KeyAtPosition(f_, k, 0, 100, key_, ref_); }, 10166},
      {[&](int16_t k) { LocateKeyAndRef(f_, k, ref_, key_, 0); }, 10170},
      {[&](int16_t k) { ResetKeyCursor(f_, k); }, 10171},
      {[&](int16_t k) { StepToNextKey(f_, k, ref_, key_); }, 10172},
      {[&](int16_t k) { StepToPreviousKey(f_, k, ref_, key_); }, 10173},
      {[&](int16_t k) { FindExactKey(f_, k, ref_, "A"); }, 10174},
      {[&](int16_t k) { FindKeyAtLeast(f_, k, ref_, key_); }, 10175},
      {[&](int16_t k) { HasKeyAndRef(f_, k, 1, "A"); }, 10176},
      {[&](int16_t k) { InsertKey(f_, k, 1, "A"); }, 10178},
      {[&](int16_t k) { RemoveKey(f_, k, 1, "A"); }, 10179},
      {[&](int16_t k) { SetKeyReposition(f_, k); }, 10390},
      {[&](int16_t k) { ClearKeyReposition(f_, k); }, 10393},
      {[&](int16_t k) { GetKeyReposition(f_, k, flag); }, 10396},
  };
  for (const auto& c : cases) {
    for (int16_t k : {0, 3, -1}) {
      c.call(k);
      EXPECT_EQ(IsamError, c.code) << "key " << k;
    }
  }
}

TEST_F(CursorTest, StepsWrapAroundAtBothEnds) {
  Fill(1, 3, 1);
  ResetKeyCursor(f_, 1);
  StepToPreviousKey(f_, 1, ref_, key_);
  EXPECT_EQ(ref_, 3);
  ResetKeyCursor(f_, 1);
  for (int n = 1; n <= 3; ++n) {
    StepToNextKey(f_, 1, ref_, key_);
    EXPECT_EQ(ref_, n);
    EXPECT_EQ(key_.str(), K(n));
  }
  StepToNextKey(f_, 1, ref_, key_);
  EXPECT_EQ(IsamError, kErrNoNextKey);
  StepToNextKey(f_, 1, ref_, key_);
  EXPECT_EQ(ref_, 1);
  StepToPreviousKey(f_, 1, ref_, key_);
  EXPECT_EQ(IsamError, kErrNoPreviousKey);
  StepToPreviousKey(f_, 1, ref_, key_);
  EXPECT_EQ(ref_, 3);
}

TEST_F(CursorTest, DeepTreeSteppedBothWays) {
  // 5000 entries: four levels of pages of 31 to 62 items.
  for (int n = 1; n <= 70000; n += 14) InsertKey(f_, 1, n, K(n));
  ASSERT_TRUE(IsamSuccess);
  ResetKeyCursor(f_, 1);
  int expected = 1;
  for (StepToNextKey(f_, 1, ref_, key_); IsamSuccess; StepToNextKey(f_, 1, ref_, key_)) {
    ASSERT_EQ(ref_, expected);
    expected += 14;
  }
  EXPECT_EQ(expected, 70001);
  ResetKeyCursor(f_, 1);
  for (StepToPreviousKey(f_, 1, ref_, key_); IsamSuccess; StepToPreviousKey(f_, 1, ref_, key_)) {
    expected -= 14;
    ASSERT_EQ(ref_, expected);
  }
  EXPECT_EQ(expected, 1);
}

// Two files of the same shape hold their pages under the same numbers; with
// 8 buffers each cursor's page is taken by the other file's pages between its
// steps, so every step must read its own file's page, in both directions.
TEST_F(CursorTest, CursorsOfTwoFilesShareASmallCache) {
  CloseKeyedFile(f_);
  Reserve(8);
  FileBlock* files[2] = {};
  for (int i = 0; i < 2; ++i) {
    CreateKeyedFile(files[i], i == 0 ? "A" : "B", 21, 1, Keys({{6, 0}}));
    ASSERT_TRUE(IsamSuccess);
    for (int n = 1; n <= 3000; ++n) InsertKey(files[i], 1, n, K(i * 10000 + n));
    ASSERT_TRUE(IsamSuccess);
    ResetKeyCursor(files[i], 1);
  }
  for (auto step : {StepToNextKey, StepToPreviousKey}) {
    const bool forward = step == StepToNextKey;
    for (int seen = 1; seen <= 3000; ++seen) {
      for (int i = 0; i < 2; ++i) {
        step(files[i], 1, ref_, key_);
        ASSERT_TRUE(IsamSuccess);
        const int n = forward ? seen : 3001 - seen;
        ASSERT_EQ(ref_, n);
        ASSERT_EQ(key_.str(), K(i * 10000 + n));
      }
      // Now and then a search that does not move the cursor reads a far
      // leaf of one file, which takes another buffer.
      const int i = seen % 2;
      if (seen % 97 == 0) {
        ASSERT_TRUE(HasKeyAndRef(files[i], 1, 3000, K(i * 10000 + 3000)));
      }
    }
    for (FileBlock* f : files) ResetKeyCursor(f, 1);
  }
  EXPECT_EQ(PinnedVictimCount(), 0);
  for (FileBlock*& f : files) CloseKeyedFile(f);
}

TEST_F(CursorTest, StepAfterAChangeRepositionsOnlyWhenAsked) {
  Fill(10, 50, 10);
  FindKeyAtLeast(f_, 1, ref_, key_ = K(20));
  InsertKey(f_, 1, 25, K(25));
  StepToNextKey(f_, 1, ref_, key_);
  EXPECT_EQ(IsamError, kErrNoNextPosition);
  StepToPreviousKey(f_, 1, ref_, key_);
  EXPECT_EQ(IsamError, kErrNoPreviousPosition);
  SetKeyReposition(f_, 1);
  bool flag = false;
  GetKeyReposition(f_, 1, flag);
  EXPECT_TRUE(flag);
  // The step goes on from the entry the caller names, whether or not it is
  // still there.
  ref_ = 20;
  key_ = K(20);
  RemoveKey(f_, 1, 20, K(20));
  StepToNextKey(f_, 1, ref_, key_);
  EXPECT_EQ(ref_, 25);
  ref_ = 30;
  key_ = K(30);
  RemoveKey(f_, 1, 30, K(30));
  StepToPreviousKey(f_, 1, ref_, key_);
  EXPECT_EQ(ref_, 25);
  InsertKey(f_, 1, 5, K(5));
  StepToPreviousKey(f_, 1, ref_, key_);  // from 25, which is there
  EXPECT_EQ(ref_, 10);
}

TEST_F(CursorTest, FindAndLocate) {
  Fill(10, 30, 10);
  for (RecordRef r : {7, 3, 9}) InsertKey(f_, 2, r, "SMITH");
  InsertKey(f_, 2, 1, "JONES");
  FindExactKey(f_, 2, ref_, "SMITH");
  EXPECT_EQ(ref_, 3);  // the lowest record of the equal keys
  StepToNextKey(f_, 2, ref_, key_);
  EXPECT_EQ(ref_, 7);
  FindExactKey(f_, 2, ref_, "SMIT");
  EXPECT_EQ(IsamError, kErrKeyNotFound);
  FindExactKey(f_, 1, ref_, K(20));
  EXPECT_EQ(ref_, 20);

  key_ = "";
  FindKeyAtLeast(f_, 1, ref_, key_);
  EXPECT_EQ(key_.str(), K(10));
  key_ = K(11);
  FindKeyAtLeast(f_, 1, ref_, key_);
  EXPECT_EQ(key_.str(), K(20));
  key_ = K(31);
  FindKeyAtLeast(f_, 1, ref_, key_);
  EXPECT_EQ(IsamError, kErrNoKeyAtLeast);

  const struct {
    int16_t key;
    const char* value;
    RecordRef ref;
    int16_t direction;
    int16_t code;
    RecordRef found;
  } locates[] = {
      {2, "SMITH", 7, 0, 0, 7},
      {2, "SMITH", 8, 0, kErrEntryAbsent, 0},
      {2, "SMITH", 8, 1, 0, 9},
      {2, "SMITH", 8, -1, 0, 7},
      {2, "A", 1, -1, kErrNoPreviousKey, 0},
      {2, "SMITH", 10, 1, kErrNoNextKey, 0},
      {1, "K00020", 99, 0, 0, 20},
      {1, "K00015", 0, -1, 0, 10},
  };
  for (const auto& l : locates) {
    ref_ = l.ref;
    key_ = l.value;
    LocateKeyAndRef(f_, l.key, ref_, key_, l.direction);
    EXPECT_EQ(IsamError, l.code) << l.value << " " << l.ref << " " << l.direction;
    if (l.code == 0) {
      EXPECT_EQ(ref_, l.found) << l.value << " " << l.ref;
    }
  }
  EXPECT_TRUE(HasKeyAndRef(f_, 2, 9, "SMITH"));
  EXPECT_FALSE(HasKeyAndRef(f_, 2, 8, "SMITH"));
  EXPECT_TRUE(HasKeyAndRef(f_, 1, 8, K(10)));  // unique: the record takes no part
}

TEST_F(CursorTest, PositionsOnAScale) {
  Fill(1, 10, 1);  // a root leaf of 10 items
  struct At {
    uint16_t position, scale;
    int16_t code;
    RecordRef ref;  // 0: the empty key before the first entry
  };
  const At leaf[] = {{0, 100, 0, 0},
                     {100, 100, 0, 10},
                     {50, 100, 0, 5},
                     {101, 100, kErrPositionScale, 0},
                     {0, 0, kErrPositionScale, 0}};
  for (const At& a : leaf) {
    key_ = "X";
    ref_ = -1;
    KeyAtPosition(f_, 1, a.position, a.scale, key_, ref_);
    EXPECT_EQ(IsamError, a.code) << a.position;
    if (a.code == 0) {
      EXPECT_EQ(ref_, a.ref) << a.position;
      EXPECT_EQ(key_.str(), a.ref == 0 ? "" : K(a.ref)) << a.position;
    }
  }
  // N = (10 + 1) * 48 = 528; r = 48 * g (no second level in a leaf root).
  const struct {
    int entry;
    uint16_t position;
  } estimates[] = {{5, 45}, {10, 91}, {0, 0}};
  for (const auto& e : estimates) {
    uint16_t position = 999;
    EstimateKeyPosition(f_, 1, position, 100, K(e.entry), 0);
    EXPECT_TRUE(IsamSuccess);
    EXPECT_EQ(position, e.position) << e.entry;
  }
  uint16_t position = 0;
  EstimateKeyPosition(f_, 1, position, 0, K(1), 0);
  EXPECT_EQ(IsamError, kErrEstimateScale);
}

TEST_F(CursorTest, PositionsInATwoLevelTree) {
  Fill(100, 6300, 100);  // a root of one item over two leaves of 31
  // N = 2 * 48 = 96; the first entry of the right leaf: g = 1, f = 1, s = 31:
  // t = 96 / 31 = 3, r = 48 + 3 - 1 = 50, position = 50 * 101 / 96 = 52.
  uint16_t position = 0;
  EstimateKeyPosition(f_, 1, position, 100, K(3300), 0);
  EXPECT_EQ(position, 52);
  const struct {
    uint16_t position;
    RecordRef ref;
  } cases[] = {{0, 0}, {100, 6300}, {50, 3100}};
  for (const auto& c : cases) {
    KeyAtPosition(f_, 1, c.position, 100, key_, ref_);
    EXPECT_TRUE(IsamSuccess);
    EXPECT_EQ(ref_, c.ref) << c.position;
  }
}

}  // namespace
}  // namespace keyfile
