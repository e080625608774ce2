#include "platform/ui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/keys.h"
#include "platform/pc/mouse.h"
#include "platform/ui/pointer.h"
#include "platform/ui/test_machine.h"

namespace ui {
namespace {

using pc::Cell;
namespace key = pc::key;

// A small menu of the shape the program's is: a framed bar with submenus,
// one of them nested, a leaf on the bar, and a submenu whose hot keys differ
// only in case.
//
//   bar (2,2)-(40,2): File(2) Edit(8) Quit(14, hot u)
//   File (2,4)-(12,6): Open, Save As (hot A), Export -> (14,6)-(22,7): Text, All
//   Edit (8,4)-(21,6): Add (hot A), Search & Add (hot a), Zap
std::unique_ptr<Menu> MakeMenu(uint16_t options = kMenuWrap | kMenuHotKeys | kMenuShowHotKeys |
                                                  kMenuPullDown) {
  auto menu = std::make_unique<Menu>(Area(2, 2, 40, 2), true, TestColours(),
                                     kWindowFramed | kWindowClear | kWindowShadow);
  menu->OptionsOn(options);
  menu->SetFrameChars(kDoubleFrame);
  MenuWindow& bar = menu->Bar();
  MenuWindow* file =
      menu->AddSubmenu(*menu->AddItem(bar, "File", 2, 1, 1, "file help"), Area(2, 4, 12, 6));
  MenuWindow* edit =
      menu->AddSubmenu(*menu->AddItem(bar, "Edit", 8, 1, 7, "edit help"), Area(8, 4, 21, 6));
  menu->AddItem(bar, "Quit", 14, 2, 11, "quit help");
  menu->AddItem(*file, "Open", 1, 1, 2, "open help");
  menu->AddItem(*file, "Save As", 2, 6, 3);
  MenuWindow* exp = menu->AddSubmenu(*menu->AddItem(*file, "Export", 3, 1, 4), Area(14, 6, 22, 7));
  menu->AddItem(*exp, "Text", 1, 1, 5);
  menu->AddItem(*exp, "All", 2, 1, 6);
  menu->AddItem(*edit, "Add", 1, 1, 8);
  menu->AddItem(*edit, "Search & Add", 2, 3, 9);
  menu->AddItem(*edit, "Zap", 3, 1, 10);
  return menu;
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override { PaintBackground(); }

  // Characters below 100h stand for the keys that type them.
  void Push(const std::vector<pc::KeyWord>& keys) {
    for (pc::KeyWord k : keys)
      machine.PushKey(k < 0x100 ? pc::KeyForChar(static_cast<uint8_t>(k)) : k);
  }

  pc::Screen& screen = pc::TheScreen();
  TestMachine machine;
  std::unique_ptr<Menu> menu = MakeMenu();
};

TEST_F(MenuTest, BuildsWithoutError) {
  EXPECT_EQ(menu->Status(), 0);
  EXPECT_EQ(menu->Error(), 0);
  ASSERT_NE(menu->FindItem(9), nullptr);
  EXPECT_EQ(menu->FindItem(9)->HotKey(), 'a');
  EXPECT_EQ(menu->FindItem(99), nullptr);
}

struct NavCase {
  const char* name;
  std::vector<pc::KeyWord> keys;
  int command;
  int choice;
};

TEST_F(MenuTest, KeyboardNavigation) {
  const NavCase cases[] = {
      {"Enter opens, Enter selects", {key::kEnter, key::kEnter}, kCmdSelect, 2},
      {"Down opens and moves", {key::kDown, key::kDown, key::kEnter}, kCmdSelect, 3},
      {"Up wraps to the last item",
       {key::kDown, key::kUp, key::kEnter, key::kEnter},
       kCmdSelect,
       5},
      {"Down wraps to the first item",
       {key::kDown, key::kDown, key::kDown, key::kDown, key::kEnter},
       kCmdSelect,
       2},
      {"Right opens a nested submenu",
       {key::kDown, key::kEnd, key::kRight, key::kDown, key::kEnter},
       kCmdSelect,
       6},
      {"Left closes a nested submenu",
       {key::kDown, key::kEnd, key::kRight, key::kLeft, key::kUp, key::kEnter},
       kCmdSelect,
       3},
      {"Right in a submenu pulls down the next one",
       {key::kDown, key::kRight, key::kEnter},
       kCmdSelect,
       8},
      {"Left in a submenu pulls down the previous one",
       {key::kRight, key::kDown, key::kLeft, key::kEnter},
       kCmdSelect,
       2},
      {"Left on the bar wraps to the last item", {key::kLeft, key::kEnter}, kCmdSelect, 11},
      {"Home and End", {key::kDown, key::kEnd, key::kUp, key::kHome, key::kEnter}, kCmdSelect, 2},
      {"Esc closes one level, then ends on the bar",
       {key::kDown, key::kEsc, key::kEsc},
       kCmdQuit,
       0},
      {"Hot key of the same case first", {'e', 'a'}, kCmdSelect, 9},
      {"Hot key of the same case, capital", {'e', 'A'}, kCmdSelect, 8},
      {"Hot key in the other case", {'E', 'z'}, kCmdSelect, 10},
      {"Hot key not first in the caption", {'u'}, kCmdSelect, 11},
      {"Hot key of a submenu item in the nested window", {'f', 'e', 't'}, kCmdSelect, 5},
      {"Keys of no item do nothing",
       {'f', 'q', key::kCtrlBreak, key::kF1, key::kEnter},
       kCmdSelect,
       2},
  };
  for (const NavCase& c : cases) {
    SCOPED_TRACE(c.name);
    menu = MakeMenu();
    Push(c.keys);
    EXPECT_EQ(menu->Process(), c.command);
    EXPECT_EQ(menu->MenuChoice(), c.choice);
    EXPECT_EQ(machine.PendingSteps(), 0u);
    menu->Erase();
  }
}

}  // namespace
}  // namespace ui
