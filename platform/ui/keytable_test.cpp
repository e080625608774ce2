#include "platform/ui/keytable.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace ui {
namespace {

namespace key = pc::key;

// F1 -> 13, Ctrl-C -> 11, Enter -> 2, '+' -> 12, Ctrl-Q Ctrl-C -> 5,
// Ctrl-Q Ctrl-R -> 4, and the Ctrl-Break word -> 3.
constexpr uint8_t kSmall[] = {3, 0,    0x3B, 13, 2, 0x03, 11,   2, 0x0D, 2, 2,    '+', 12,
                              3, 0x11, 0x03, 5,  3, 0x11, 0x12, 4, 3,    0, 0x00, 3,   0};

struct ReadCase {
  const char* what;
  std::vector<pc::KeyWord> keys;
  uint8_t command;
  size_t keys_taken;
};

TEST(ReadCommand, TurnsKeysIntoCommands) {
  const ReadCase cases[] = {
      {"an extended key", {key::kF1}, 13, 1},
      {"a control key", {key::kCtrlC}, 11, 1},
      {"Enter", {key::kEnter}, 2, 1},
      {"a plain character", {pc::KeyForChar('+')}, 12, 1},
      {"Ctrl-Break", {key::kCtrlBreak}, 3, 1},
      {"a two-key sequence", {key::kCtrlQ, key::kCtrlC}, 5, 2},
      {"a later key as a lower-case letter", {key::kCtrlQ, pc::KeyForChar('c')}, 5, 2},
      {"a later key as an upper-case letter", {key::kCtrlQ, pc::KeyForChar('R')}, 4, 2},
      {"a sequence that goes nowhere", {key::kCtrlQ, pc::KeyForChar('x')}, 0, 2},
      {"a sequence ended by an extended key", {key::kCtrlQ, key::kF1}, 0, 2},
      {"an unbound printable key", {pc::KeyForChar('a')}, 1, 1},
      {"an unbound character above 7Fh", {0x0084}, 1, 1},
      {"an unbound control key", {key::kCtrlA}, 0, 1},
      {"DEL", {0x537F}, 0, 1},
      {"an unbound extended key", {key::kF2}, 0, 1},
      // The letter folding is for later keys only: a first 'c' is no Ctrl-C.
      {"a letter as the first key", {pc::KeyForChar('c')}, 1, 1},
  };
  const PackedKeyTable table(200, kSmall);
  for (const ReadCase& c : cases) {
    std::deque<pc::KeyWord> keys(c.keys.begin(), c.keys.end());
    keys.push_back(key::kEsc);  // never to be read
    const size_t before = keys.size();
    const uint8_t command = ReadCommand(table, [&] {
      pc::KeyWord k = keys.front();
      keys.pop_front();
      return k;
    });
    EXPECT_EQ(command, c.command) << c.what;
    EXPECT_EQ(before - keys.size(), c.keys_taken) << c.what;
  }
}

uint8_t CommandOf(const PackedKeyTable& table, std::vector<pc::KeyWord> keys) {
  std::vector<uint8_t> bytes;
  for (pc::KeyWord k : keys) AppendKeyBytes(k, bytes);
  uint8_t command = 0xFF;
  return table.Find(bytes, command) == PackedKeyTable::Match::kFull ? command : 0xFF;
}

TEST(PackedKeyTable, AddRebindsDisablesAndRefuses) {
  struct Case {
    const char* what;
    uint8_t command, count;
    pc::KeyWord first, second;
    bool stored;
  };
  const Case cases[] = {
      {"a key count of 0", 7, 0, key::kF2, 0, false},
      {"a key count of 3", 7, 3, key::kF2, key::kF3, false},
      {"the beginning of an entry", 7, 1, key::kCtrlQ, 0, false},
      {"a sequence beginning with an entry", 7, 2, key::kCtrlC, key::kF2, false},
      {"command 0 for a sequence not in the table", 0, 1, key::kF9, 0, false},
      // Key bytes all FFh mark a disabled entry, which never matches.
      {"the character FFh", 7, 1, 0x00FF, 0, false},
      {"the character FFh twice", 7, 2, 0x00FF, 0x00FF, false},
      {"a new extended key", 30, 1, key::kF2, 0, true},
      {"a new two-key sequence", 31, 2, key::kCtrlK, key::kCtrlB, true},
      {"an existing key, new command", 20, 1, key::kF1, 0, true},
  };
  PackedKeyTable table(200, kSmall);
  const size_t used = table.UsedBytes();
  EXPECT_EQ(used, sizeof kSmall - 1);
  for (const Case& c : cases)
    EXPECT_EQ(table.Add(c.command, c.count, c.first, c.second), c.stored) << c.what;
  const size_t added = 4 + 4;  // F2 (0, 3Ch) and Ctrl-K Ctrl-B, each with n and command
  EXPECT_EQ(CommandOf(table, {key::kF2}), 30);
  EXPECT_EQ(CommandOf(table, {key::kCtrlK, key::kCtrlB}), 31);
  EXPECT_EQ(CommandOf(table, {key::kF1}), 20);
  EXPECT_EQ(table.UsedBytes(), used + added);

  // Disabled, F1 no longer matches; a new key of its length takes its place.
  ASSERT_TRUE(table.Add(0, 1, key::kF1, 0));
  EXPECT_EQ(CommandOf(table, {key::kF1}), 0xFF);
  EXPECT_EQ(table.Bytes()[1], 0xFF);
  EXPECT_EQ(table.Bytes()[2], 0xFF);
  ASSERT_TRUE(table.Add(9, 1, key::kF10, 0));
  EXPECT_EQ(table.Bytes()[2], 0x44);
  EXPECT_EQ(table.Bytes()[3], 9);
  EXPECT_EQ(table.UsedBytes(), used + added);
}

TEST(PackedKeyTable, DisabledEntryIsNoPrefix) {
  PackedKeyTable table(200, kSmall);
  ASSERT_TRUE(table.Add(0, 2, key::kCtrlQ, key::kCtrlC));
  ASSERT_TRUE(table.Add(0, 2, key::kCtrlQ, key::kCtrlR));
  // Ctrl-Q begins nothing any more, and the byte FFh typed twice matches no
  // disabled entry.
  std::deque<pc::KeyWord> keys = {key::kCtrlQ, 0x00FF, 0x00FF};
  auto next = [&] {
    pc::KeyWord k = keys.front();
    keys.pop_front();
    return k;
  };
  EXPECT_EQ(ReadCommand(table, next), 0);
  EXPECT_EQ(ReadCommand(table, next), 1);
  EXPECT_EQ(keys.size(), 1u);
  // A single key may now be Ctrl-Q.
  EXPECT_TRUE(table.Add(6, 1, key::kCtrlQ, 0));
}

TEST(PackedKeyTable, FillsUpWithTheEndMarkInside) {
  PackedKeyTable table(41, kSmall);  // 25 bytes used
  int stored = 0;
  for (uint8_t scan = 0x54; table.Add(40, 1, pc::ExtendedKey(scan), 0); ++scan) ++stored;
  EXPECT_EQ(stored, 3);  // 25 + 3 * 4 = 37; a fourth would leave no room for the end mark
  EXPECT_EQ(table.UsedBytes(), 37u);
  // A shorter entry still fits, its end mark in the last byte.
  EXPECT_TRUE(table.Add(41, 1, pc::KeyForChar('*'), 0));
  EXPECT_EQ(table.UsedBytes(), 40u);
  EXPECT_EQ(table.Bytes()[40], 0);
  EXPECT_FALSE(table.Add(42, 1, pc::KeyForChar('-'), 0));
}

}  // namespace
}  // namespace ui
