// A long random run of record, key and cursor operations over three keys
// (unique, duplicates of two characters, duplicates of up to thirty bytes),
// with a cache of 8 buffers. Every answer is checked against an ordered
// std::multimap; at checkpoints whole scans are checked against the order in
// which SQLite sorts the same blobs, and the closed file's every invariant is
// checked from its bytes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>

#include "keyfile/index_check.h"
#include "keyfile/test_support.h"
#include "tools/kfutil/kfcheck.h"

namespace keyfile {
namespace {

using Entry = std::pair<std::string, RecordRef>;

// One key's entries, equal keys kept in record order so that iteration is
// the engine's order.
class Model {
 public:
  explicit Model(bool duplicates) : duplicates_(duplicates) {}

  bool Contains(const std::string& key, RecordRef ref) const {
    auto [from, to] = map_.equal_range(key);
    for (auto i = from; i != to; ++i) {
      if (!duplicates_ || i->second == ref) return true;
    }
    return false;
  }
  void Insert(const std::string& key, RecordRef ref) {
    auto at = map_.upper_bound(key);
    for (auto i = map_.lower_bound(key); i != at; ++i) {
      if (i->second > ref) {
        at = i;
        break;
      }
    }
    map_.insert(at, {key, ref});
  }
  void Remove(const std::string& key, RecordRef ref) {
    auto [from, to] = map_.equal_range(key);
    for (auto i = from; i != to; ++i) {
      if (!duplicates_ || i->second == ref) {
        map_.erase(i);
        return;
      }
    }
  }
  // The first entry above (key, ref), the record taking part only with
  // duplicates; none past the end.
  std::optional<Entry> After(const std::string& key, RecordRef ref) const {
    auto i = map_.lower_bound(key);
    while (i != map_.end() && i->first == key && (!duplicates_ || i->second <= ref)) ++i;
    if (i == map_.end()) return std::nullopt;
    return *i;
  }
  std::optional<Entry> Before(const std::string& key, RecordRef ref) const {
    auto i = map_.upper_bound(key);
    while (i != map_.begin()) {
      --i;
      if (i->first < key || (duplicates_ && i->second < ref)) return *i;
    }
    return std::nullopt;
  }
  std::optional<Entry> AtLeast(const std::string& key) const {
    auto i = map_.lower_bound(key);
    if (i == map_.end()) return std::nullopt;
    return *i;
  }
  std::optional<Entry> First() const {
    if (map_.empty()) return std::nullopt;
    return *map_.begin();
  }
  std::optional<Entry> Last() const {
    if (map_.empty()) return std::nullopt;
    return *map_.rbegin();
  }
  std::vector<Entry> All() const { return {map_.begin(), map_.end()}; }
  bool duplicates() const { return duplicates_; }

 private:
  bool duplicates_;
  std::multimap<std::string, RecordRef> map_;
};

constexpr int32_t kLength = 64;
constexpr int kKeys = 3;
constexpr int kKeyLengths[kKeys + 1] = {0, 8, 2, 30};

class Oracle {
 public:
  Oracle() {
    sqlite3_open(":memory:", &db_);
    sqlite3_exec(db_, "CREATE TABLE t(k INTEGER, v BLOB, r INTEGER); CREATE INDEX i ON t(k, v, r)",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db_, "INSERT INTO t VALUES(?, ?, ?)", -1, &insert_, nullptr);
    sqlite3_prepare_v2(db_, "DELETE FROM t WHERE k = ? AND v = ? AND r = ?", -1, &remove_, nullptr);
    sqlite3_prepare_v2(db_, "SELECT v, r FROM t WHERE k = ? ORDER BY v, r", -1, &scan_, nullptr);
  }
  ~Oracle() {
    sqlite3_finalize(insert_);
    sqlite3_finalize(remove_);
    sqlite3_finalize(scan_);
    sqlite3_close(db_);
  }
  void Insert(int k, const std::string& v, RecordRef r) { Run(insert_, k, v, r); }
  void Remove(int k, const std::string& v, RecordRef r) { Run(remove_, k, v, r); }
  std::vector<Entry> Scan(int k) {
    std::vector<Entry> out;
    sqlite3_bind_int(scan_, 1, k);
    while (sqlite3_step(scan_) == SQLITE_ROW) {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(scan_, 0));
      out.emplace_back(std::string(bytes ? bytes : "", sqlite3_column_bytes(scan_, 0)),
                       sqlite3_column_int(scan_, 1));
    }
    sqlite3_reset(scan_);
    return out;
  }

 private:
  static void Run(sqlite3_stmt* s, int k, const std::string& v, RecordRef r) {
    sqlite3_bind_int(s, 1, k);
    sqlite3_bind_blob(s, 2, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 3, r);
    sqlite3_step(s);
    sqlite3_reset(s);
  }
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
  sqlite3_stmt* scan_ = nullptr;
};

struct Live {
  std::string keys[kKeys + 1];
};

class RandomTest : public EngineTest {
 protected:
  std::string RandomKey(int k) {
    static const char kFew[] = {'a', 'b', 'c', '\0', '\x7f', '\x80', '\xff'};
    std::string s;
    if (k == 1) {
      const int n = 1 + Pick(8);
      for (int i = 0; i < n; ++i) s += static_cast<char>('A' + Pick(26));
    } else if (k == 2) {
      const int v = Pick(41);
      if (v < 40) s = {static_cast<char>('0' + v / 10), static_cast<char>('A' + v % 10)};
    } else {
      const int n = Pick(31);
      for (int i = 0; i < n; ++i) s += kFew[Pick(sizeof kFew)];
    }
    return s;
  }
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

  std::vector<uint8_t> RecordOf(const Live& l) {
    std::vector<uint8_t> r(kLength, 0);
    size_t at = 4;
    for (int k = 1; k <= kKeys; ++k) {
      r[at] = static_cast<uint8_t>(l.keys[k].size());
      std::copy(l.keys[k].begin(), l.keys[k].end(), r.begin() + at + 1);
      at += 1 + kKeyLengths[k];
    }
    return r;
  }

  void Open() {
    OpenKeyedFile(f_, "RND");
    ASSERT_TRUE(IsamSuccess) << IsamError;
    for (int k = 1; k <= kKeys; ++k) SetKeyReposition(f_, k);
  }

  void InsertOne() {
    Live l;
    for (int k = 1; k <= kKeys; ++k) l.keys[k] = RandomKey(k);
    RecordRef ref = 0;
    InsertRecord(f_, ref, RecordOf(l));
    ASSERT_TRUE(IsamSuccess) << IsamError;
    InsertKey(f_, 1, ref, l.keys[1]);
    if (models_[1].Contains(l.keys[1], ref)) {
      ASSERT_EQ(IsamError, kErrEntryPresent);
      RemoveRecord(f_, ref);
      ASSERT_TRUE(IsamSuccess) << IsamError;
      return;
    }
    ASSERT_TRUE(IsamSuccess) << IsamError;
    for (int k = 2; k <= kKeys; ++k) {
      InsertKey(f_, k, ref, l.keys[k]);
      ASSERT_TRUE(IsamSuccess) << IsamError;
    }
    for (int k = 1; k <= kKeys; ++k) {
      models_[k].Insert(l.keys[k], ref);
      oracle_.Insert(k, l.keys[k], ref);
    }
    live_[ref] = l;
  }

  RecordRef AnyLive() {
    auto i = live_.lower_bound(1 + Pick(static_cast<int>(live_.rbegin()->first)));
    return i == live_.end() ? live_.begin()->first : i->first;
  }

  void RemoveOne() {
    const RecordRef ref = AnyLive();
    const Live& l = live_[ref];
    for (int k = 1; k <= kKeys; ++k) {
      RemoveKey(f_, k, ref, l.keys[k]);
      ASSERT_TRUE(IsamSuccess) << IsamError;
      models_[k].Remove(l.keys[k], ref);
      oracle_.Remove(k, l.keys[k], ref);
    }
    RemoveRecord(f_, ref);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    live_.erase(ref);
  }

  void RewriteOne() {
    const RecordRef ref = AnyLive();
    Live& l = live_[ref];
    const int k = 2 + Pick(2);
    const std::string now = RandomKey(k);
    RemoveKey(f_, k, ref, l.keys[k]);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    models_[k].Remove(l.keys[k], ref);
    oracle_.Remove(k, l.keys[k], ref);
    l.keys[k] = now;
    InsertKey(f_, k, ref, now);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    models_[k].Insert(now, ref);
    oracle_.Insert(k, now, ref);
    WriteRecord(f_, ref, RecordOf(l));
    ASSERT_TRUE(IsamSuccess) << IsamError;
  }

  void ExpectResult(const char* what, const std::optional<Entry>& want, int16_t none_code,
                    RecordRef ref, const KeyString& key) {
    SCOPED_TRACE(what);
    if (!want) {
      ASSERT_EQ(IsamError, none_code);
      return;
    }
    ASSERT_TRUE(IsamSuccess) << IsamError;
    ASSERT_EQ(key.str(), want->first);
    ASSERT_EQ(ref, want->second);
  }

  // A query that places the cursor, then a few steps either way.
  void QueryOne() {
    const int k = 1 + Pick(kKeys);
    const Model& m = models_[k];
    cursors_[k].reset();  // set again below where the cursor's place is known
    std::string probe = RandomKey(k);
    if (!live_.empty() && Pick(2) == 0) probe = live_[AnyLive()].keys[k];
    RecordRef ref = 0;
    KeyString key = probe;
    std::optional<Entry> at;
    switch (Pick(4)) {
      case 0:
        FindKeyAtLeast(f_, k, ref, key);
        at = m.AtLeast(probe);
        ExpectResult("at least", at, kErrNoKeyAtLeast, ref, key);
        break;
      case 1: {
        FindExactKey(f_, k, ref, probe);
        at = m.AtLeast(probe);
        if (at && at->first != probe) at.reset();
        if (!at) {
          ASSERT_EQ(IsamError, kErrKeyNotFound);
          return;  // the cursor is left where the search put it
        }
        ASSERT_TRUE(IsamSuccess) << IsamError;
        ASSERT_EQ(ref, at->second);
        key = probe;
        break;
      }
      case 2: {
        const RecordRef r = 1 + Pick(4000);
        const int16_t direction = static_cast<int16_t>(Pick(3) - 1);
        ref = r;
        LocateKeyAndRef(f_, k, ref, key, direction);
        const bool present = m.Contains(probe, r);
        if (present) {
          ASSERT_TRUE(IsamSuccess) << IsamError;
          ASSERT_EQ(key.str(), probe);
          ASSERT_TRUE(m.duplicates() ? ref == r : m.Contains(probe, ref));
          at = Entry{probe, ref};
        } else if (direction == 0) {
          ASSERT_EQ(IsamError, kErrEntryAbsent);
          return;
        } else {
          at = direction > 0 ? m.After(probe, m.duplicates() ? r : INT32_MAX)
                             : m.Before(probe, m.duplicates() ? r : INT32_MIN);
          ExpectResult("locate", at, direction > 0 ? kErrNoNextKey : kErrNoPreviousKey, ref, key);
          if (!at) return;
        }
        break;
      }
      default: {
        const RecordRef r = 1 + Pick(4000);
        EXPECT_EQ(HasKeyAndRef(f_, k, r, probe), m.Contains(probe, r));
        return;
      }
    }
    // From here the cursor stands at `at` (or outside the entries).
    for (int steps = Pick(4); steps > 0; --steps) {
      const bool next = Pick(2) == 0;
      std::optional<Entry> want;
      if (at) {
        want = next ? m.After(at->first, at->second) : m.Before(at->first, at->second);
      } else {
        want = next ? m.First() : m.Last();
      }
      if (next) {
        StepToNextKey(f_, k, ref, key);
      } else {
        StepToPreviousKey(f_, k, ref, key);
      }
      ExpectResult(next ? "step next" : "step previous", want,
                   next ? kErrNoNextKey : kErrNoPreviousKey, ref, key);
      at = want;
    }
    cursors_[k] = at;
  }

  // After changes, a step goes on from the entry the caller last had.
  void StepAfterChange() {
    const int k = 1 + Pick(kKeys);
    if (!cursors_[k]) return;
    const Entry last = *cursors_[k];
    RecordRef ref = last.second;
    KeyString key = last.first;
    const bool next = Pick(2) == 0;
    const Model& m = models_[k];
    const std::optional<Entry> want =
        next ? m.After(last.first, last.second) : m.Before(last.first, last.second);
    if (next) {
      StepToNextKey(f_, k, ref, key);
    } else {
      StepToPreviousKey(f_, k, ref, key);
    }
    ExpectResult(next ? "next after a change" : "previous after a change", want,
                 next ? kErrNoNextKey : kErrNoPreviousKey, ref, key);
    cursors_[k] = want;
  }

  void CheckScans() {
    for (int k = 1; k <= kKeys; ++k) {
      std::vector<Entry> forward, backward;
      RecordRef ref = 0;
      KeyString key;
      ResetKeyCursor(f_, k);
      for (StepToNextKey(f_, k, ref, key); IsamSuccess; StepToNextKey(f_, k, ref, key)) {
        forward.emplace_back(key.str(), ref);
      }
      ASSERT_EQ(IsamError, kErrNoNextKey);
      ResetKeyCursor(f_, k);
      for (StepToPreviousKey(f_, k, ref, key); IsamSuccess; StepToPreviousKey(f_, k, ref, key)) {
        backward.emplace_back(key.str(), ref);
      }
      ASSERT_EQ(IsamError, kErrNoPreviousKey);
      std::reverse(backward.begin(), backward.end());
      const std::vector<Entry> sqlite = oracle_.Scan(k);
      ASSERT_EQ(forward, sqlite) << "key " << k;
      ASSERT_EQ(backward, sqlite) << "key " << k;
      ASSERT_EQ(models_[k].All(), sqlite) << "key " << k;
      cursors_[k].reset();
    }
    // Every live record carries what its keys say.
    std::vector<uint8_t> r(kLength);
    for (const auto& [ref, l] : live_) {
      ReadRecord(f_, ref, r);
      ASSERT_EQ(r, RecordOf(l)) << ref;
    }
    ASSERT_EQ(LiveRecordCount(f_), static_cast<int32_t>(live_.size()));
  }

  void CheckDisk() {
    CloseKeyedFile(f_);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    const DiskFile disk("RND");
    ASSERT_EQ(disk.Check(), "");
    const kfcheck::MemorySource data(FileBytes("RND.DAT")), index(FileBytes("RND.IX"));
    ASSERT_EQ(kfcheck::Verify({&data, &index, nullptr}), std::vector<std::string>{});
    for (int k = 1; k <= kKeys; ++k) {
      ASSERT_EQ(disk.Tree(k).entries, static_cast<int32_t>(live_.size()));
    }
    Open();
  }

  std::mt19937 rng_{20261226};
  FileBlock* f_ = nullptr;
  Model models_[kKeys + 1] = {Model(false), Model(false), Model(true), Model(true)};
  Oracle oracle_;
  std::map<RecordRef, Live> live_;
  std::optional<Entry> cursors_[kKeys + 1];
};

TEST_F(RandomTest, AMillionMixedOperationsWithEightBuffers) {
  Reserve(8);
  CreateKeyedFile(f_, "RND", kLength, kKeys, Keys({{8, 0}, {2, 1}, {30, 1}}));
  ASSERT_TRUE(IsamSuccess);
  CloseKeyedFile(f_);
  Open();
  const int64_t pinned_before = PinnedVictimCount();
  int depth_three = 0;
  constexpr int kOperations = 1000000;
  for (int op = 1; op <= kOperations; ++op) {
    // The file grows to a few thousand records, shrinks to a few hundred and
    // grows again, so that trees deepen, merge and shrink.
    const size_t target = (op / 100000) % 2 == 0 ? 4000 : 300;
    const int roll = Pick(100);
    const bool grow = live_.size() < target;
    if (live_.empty() || (roll < 60 && (roll < 40) == grow)) {
      InsertOne();
    } else if (roll < 60) {
      RemoveOne();
    } else if (roll < 68) {
      RewriteOne();
    } else if (roll < 75) {
      StepAfterChange();
    } else {
      QueryOne();
    }
    if (HasFatalFailure()) {
      ADD_FAILURE() << "at operation " << op;
      return;
    }
    if (op % 20000 == 0) {
      CheckScans();
      ASSERT_FALSE(HasFatalFailure()) << "at operation " << op;
    }
    if (op % 10000 == 0) {
      CheckDisk();
      ASSERT_FALSE(HasFatalFailure()) << "at operation " << op;
      if (DiskFile("RND").Tree(3).levels.size() >= 3) ++depth_three;
      // Reopened: the cursors start anew.
      for (auto& c : cursors_) c.reset();
    }
  }
  EXPECT_EQ(PinnedVictimCount(), pinned_before);
  EXPECT_GT(depth_three, 0) << "the long key never reached three levels";
}

}  // namespace
}  // namespace keyfile
