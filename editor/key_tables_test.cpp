#include "editor/key_tables.h"

#include <gtest/gtest.h>

#include "editor/commands.h"
#include "platform/pc/headless.h"
#include "platform/pc/keyboard.h"

namespace editor {
namespace {

struct Entry {
  std::vector<pc::KeyWord> keys;
  int command;
};

// The entries of a table, with each key as the keyboard delivers it.
std::vector<Entry> Entries(const ui::PackedKeyTable& table) {
  std::vector<Entry> out;
  auto bytes = table.Bytes();
  for (size_t at = 0; bytes[at] != 0; at += bytes[at] + 1) {
    Entry e;
    for (size_t i = at + 1; i < at + bytes[at]; ++i) {
      if (bytes[i] == 0) {
        e.keys.push_back(pc::ExtendedKey(bytes[++i]));
      } else {
        e.keys.push_back(pc::KeyForChar(bytes[i]));
      }
    }
    e.command = bytes[at + bytes[at]];
    out.push_back(e);
  }
  return out;
}

TEST(KeyTables, SizesAreAsStored) {
  EXPECT_EQ(MakeEditorKeyTable().UsedBytes() + 1, 370u);
  EXPECT_EQ(Entries(MakeEditorKeyTable()).size(), 98u);
  EXPECT_EQ(MakeMemoKeyTable().UsedBytes() + 1, 195u);
  EXPECT_EQ(Entries(MakeMemoKeyTable()).size(), 54u);
}

// Every binding of both tables, typed on the keyboard, reaches its command
// through the reader the editor uses.
TEST(KeyTables, EveryBindingReachesItsCommand) {
  for (const ui::PackedKeyTable& table : {MakeEditorKeyTable(), MakeMemoKeyTable()}) {
    for (const Entry& e : Entries(table)) {
      pc::Headless machine;
      for (pc::KeyWord k : e.keys) machine.PushKey(k);
      // Ctrl-Break is a key while the break check is off, as in the editor.
      pc::SetBreakCheck(false);
      EXPECT_EQ(ui::ReadCommand(table, pc::ReadKey), e.command)
          << pc::KeyName(e.keys[0]) << (e.keys.size() > 1 ? " " + pc::KeyName(e.keys[1]) : "");
    }
  }
}

TEST(KeyTables, TheSpecialKeysOfTheTerminal) {
  struct Case {
    std::vector<pc::KeyWord> keys;
    int command;
  } cases[] = {
      {{pc::key::kCtrlS}, kCmdLeft},
      {{pc::key::kCtrlQ, pc::key::kCtrlF}, kCmdFind},
      {{pc::key::kCtrlQ, 'f'}, kCmdFind},  // a plain letter after a prefix
      {{pc::key::kCtrlZ}, kCmdScrollDown},
      {{pc::key::kCtrlK, pc::key::kEnter}, kCmdToggleMarkers},
      {{pc::key::kCtrlK, pc::key::kBackspace}, kCmdToggleBlock},
      {{pc::key::kBackspace}, kCmdBackspace},
      {{'x'}, kCmdTypeChar},
      {{pc::key::kCtrlU}, kCmdNone},  // an unbound control character types nothing
      {{pc::key::kCtrlK, 'z'}, kCmdNone},
  };
  for (const Case& c : cases) {
    pc::Headless machine;
    for (pc::KeyWord k : c.keys) machine.PushKey(k);
    EXPECT_EQ(ui::ReadCommand(MakeEditorKeyTable(), pc::ReadKey), c.command)
        << pc::KeyName(c.keys[0]);
  }
}

// The keeper's keys go into the room left at the table's end, once.
TEST(KeyTables, BindingTheKeepersKeysIsIdempotent) {
  ui::PackedKeyTable table = MakeEditorKeyTable();
  for (int run = 0; run < 5; ++run) {
    EXPECT_TRUE(table.Add(kCmdClinicalNoteStamp, 1, pc::key::kF4, 0));
    EXPECT_TRUE(table.Add(kCmdSaveAndExit, 1, pc::key::kCtrlF2, 0));
    EXPECT_TRUE(table.Add(kCmdExit, 1, pc::key::kAltF2, 0));
    EXPECT_EQ(table.UsedBytes(), 369u + 8u);
  }
}

}  // namespace
}  // namespace editor
