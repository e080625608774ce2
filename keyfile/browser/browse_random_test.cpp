// Random browsing of a file that changes between calls: whatever the keys
// and the changes, the rows shown are a window of the key in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "keyfile/browser/browse.h"
#include "keyfile/browser/browse_test_support.h"

namespace keyfile {
namespace {

namespace key = pc::key;

// A fixed seed makes a failing run repeatable, though the standard lets uniform_int_distribution
// give other numbers in another library.
struct RandomCase {
  int entries;
  int calls;
  uint32_t seed;
};

class BrowseRandom : public BrowseTest, public ::testing::WithParamInterface<RandomCase> {
 public:
  // The filter of the filtered calls hides every key whose number is a
  // multiple of 3.
  static bool Passes(const std::string& k) { return std::stoi(k.substr(1)) % 3 != 0; }

  // Computes the expected key afresh from `entries`, which Add and Remove keep in step with the
  // file. The comparison with the screen relies on `entries` being walked in key order.
  std::vector<std::string> Model(bool filtered) const {
    std::vector<std::string> keys;
    for (const auto& [k, ref] : entries)
      if (!filtered || Passes(k)) keys.push_back(k);
    return keys;
  }

  // Makes 0 to 3 changes. In each round w below 4 adds a key, 4 to 6 removes a random entry, and 7
  // to 9 removes the highlighted one, unless an earlier round already took it. An empty
  // `highlighted` matches no entry, so the victim is then random.
  void Change(std::mt19937& random, const std::string& highlighted) {
    std::uniform_int_distribution<int> what(0, 9);
    for (int n = what(random) % 4; n > 0; --n) {
      const int w = what(random);
      if (w < 4) {
        char text[8];
        std::snprintf(text, sizeof text, "K%04d", static_cast<int>(random() % 10000));
        // A number already in use is skipped, so keys stay unique and one key names one ref.
        if (!entries.count(text)) Add(text);
      } else if (!entries.empty()) {
        // Often the entry the caller will come back to.
        std::string victim = highlighted;
        if (w < 7 || !entries.count(victim)) {
          auto it = entries.begin();
          std::advance(it, random() % entries.size());
          victim = it->first;
        }
        Remove(victim);
      }
    }
  }
};

// Each call starts where the last one ended, after the file has changed in between. The view must
// then be an unbroken run of the model, with the highlight on one of its entries.
TEST_P(BrowseRandom, ShownRowsAreAWindowOfTheKey) {
  const RandomCase& param = GetParam();
  MakeFile(param.entries);
  std::mt19937 random(param.seed);
  // Down is listed twice to come up more often. Ctrl-Q only begins a sequence, so the loop below
  // adds its second key.
  const std::vector<pc::KeyWord> moves = {
      key::kUp,   key::kDown, key::kDown, key::kPgUp,          key::kPgDn,
      key::kHome, key::kEnd,  key::kLeft, pc::KeyForChar('+'), key::kCtrlQ,
  };

  BrowseStart start;
  for (int call = 0; call < param.calls; ++call) {
    SCOPED_TRACE("call " + std::to_string(call));
    const bool filtered = random() % 4 == 0;
    if (filtered)
      SetBrowseFilter(
          [](FileBlock*, int16_t, RecordRef, KeyString& k, bool) { return Passes(k.str()); });
    else
      ClearBrowseFilter();
    BrowseKnownBounds = random() % 2 == 0;
    BrowseScrollAmount = static_cast<uint16_t>(random() % 4);
    // The count stays within 4 to 20, the limits Browse itself would enforce, so that start.rows
    // can be compared with the rows shown.
    start.rows = 4 + static_cast<int>(random() % 17);
    // The row carried over from the last call may lie beyond a list that is now shorter.
    if (start.row > start.rows) start.row = 0;

    std::vector<pc::KeyWord> keys;
    for (int n = 1 + static_cast<int>(random() % 6); n > 0; --n) {
      keys.push_back(moves[random() % moves.size()]);
      if (keys.back() == key::kCtrlQ) keys.push_back(pc::KeyForChar(random() % 2 ? 'c' : 'R'));
    }
    // Ctrl-Q c goes to the end and Ctrl-Q R to the top, so they are checked like End and Home.
    // This must be read before the closing Enter or Esc is added.
    const pc::KeyWord last = keys.back() == pc::KeyForChar('c')   ? key::kEnd
                             : keys.back() == pc::KeyForChar('R') ? key::kHome
                                                                  : keys.back();
    keys.push_back(random() % 5 == 0 ? key::kEnter : key::kEsc);
    Push(keys);

    const BrowseEnd end = Browse(start);
    const std::vector<std::string> model = Model(filtered);
    // With nothing to show, Browse returns without reading the keys, so they are flushed here.
    // `start` keeps its old place for the next call.
    if (model.empty()) {
      EXPECT_EQ(end.result, kBrowseEmpty);
      while (machine.PendingSteps() > 0) pc::FlushKeys();
      Change(random, "");
      continue;
    }
    ASSERT_EQ(end.result, kBrowseDone);
    ASSERT_EQ(machine.PendingSteps(), 0u);

    // Consecutive entries of the key, as many as the rows hold or up to the
    // end of the key.
    const std::vector<std::string> shown = Shown();
    ASSERT_FALSE(shown.empty());
    auto at = std::find(model.begin(), model.end(), shown.front());
    ASSERT_NE(at, model.end()) << shown.front() << " is not in the key";
    const size_t first = static_cast<size_t>(at - model.begin());
    // Must stop the test on failure, as std::equal would otherwise read past the model's end.
    ASSERT_LE(first + shown.size(), model.size());
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), model.begin() + first));
    EXPECT_TRUE(static_cast<int>(shown.size()) == std::min<int>(start.rows, model.size()) ||
                first + shown.size() == model.size())
        << shown.size() << " rows from entry " << first << " of " << model.size();
    if (last == key::kHome) {
      EXPECT_EQ(first, 0u);
    }
    if (last == key::kEnd) {
      EXPECT_EQ(shown.back(), model.back());
    }

    // The highlight is on a filled row, and the caller learns its entry.
    ASSERT_GE(highlighted, 1);
    ASSERT_LE(highlighted, static_cast<int>(shown.size()));
    EXPECT_EQ(end.row, highlighted);
    EXPECT_EQ(end.key.str(), shown[highlighted - 1]);
    EXPECT_EQ(end.ref, entries.at(end.key.str()));
    // Enter also hands back the record, which must belong to the highlighted key.
    if (end.command == kBrowseSelect) {
      EXPECT_EQ(record, Record(kBrowseRecordLength, end.key.str()));
    }

    start.key = end.key;
    start.ref = end.ref;
    start.row = end.row;
    start.offset = end.offset;
    // Changing the file only after `end` is copied means the next call may be asked to resume at
    // an entry that is gone.
    Change(random, end.key.str());
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BrowseRandom,
                         ::testing::Values(RandomCase{500, 400, 1}, RandomCase{500, 400, 2},
                                           RandomCase{500, 400, 3},
                                           // three levels of pages
                                           RandomCase{4000, 80, 4}),
                         [](const ::testing::TestParamInfo<RandomCase>& info) {
                           // The seed keeps the names of the three 500-entry cases apart, as gtest
                           // requires.
                           return std::to_string(info.param.entries) + "_entries_seed_" +
                                  std::to_string(info.param.seed);
                         });

}  // namespace
}  // namespace keyfile
