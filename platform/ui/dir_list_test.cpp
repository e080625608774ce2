#include "platform/ui/dir_list.h"

#include <gtest/gtest.h>

#include "platform/pc/dos_name.h"
#include "platform/pc/dos_test_dir.h"
#include "platform/ui/commands.h"
#include "platform/ui/test_machine.h"

namespace ui {
namespace {

using DirListTest = pc::DosTestDir;

TEST_F(DirListTest, DrivesFirstThenNamesAndPicksAFullPath) {
  TestMachine m;
  HostFile("B.TXT", "b");
  HostFile("SUB/INNER.TXT", "i");
  HostFile("A.TXT", "a");
  DirList list(pc::Rect{5, 20, 20, 50}, TestColours());
  m.PushKeys("\x1b");
  EXPECT_EQ(list.Process(), kCmdQuit);
  std::vector<std::string> names;
  for (const DirEntry& e : list.Entries()) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"[C:]", "..", "A.TXT", "B.TXT", "SUB"}));
  EXPECT_NE(m.Row(6).find("<dir>"), std::string::npos);  // ".."
  // Into SUB (the last entry), then its file.
  m.PushKey(pc::key::kEnd);
  m.PushKeys("\r");
  m.PushKey(pc::key::kEnd);
  m.PushKeys("\r");
  EXPECT_EQ(list.Process(), kCmdSelect);
  EXPECT_EQ(list.SelectedPath(), pc::DosPathOfHost(Host("SUB/INNER.TXT")));
}

}  // namespace
}  // namespace ui
