#include "platform/ui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/backend.h"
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

TEST_F(MenuTest, DrawsCaptionsHighlightAndHotKeysAtTheirPositions) {
  menu->Draw();
  // The bar's frame spans rows 1-3, columns 1-41, in the double-line box.
  EXPECT_EQ(screen.Get(1, 1), (Cell{0xC9, 0x1C}));
  EXPECT_EQ(screen.Get(3, 41), (Cell{0xBC, 0x1C}));
  EXPECT_EQ(screen.Get(2, 1), (Cell{0xBA, 0x1C}));
  // "File" at bar column 2 (screen column 3), highlighted with a blank on
  // each side; "Edit" at screen column 9 in the text colour.
  EXPECT_EQ(screen.RowText(2).substr(1, 17), " File  Edit  Quit");
  struct Case {
    int col;
    uint8_t attr;
  };
  for (Case c : {Case{2, 0x30}, Case{3, 0x3E}, Case{4, 0x30}, Case{7, 0x30}, Case{8, 0x1B},
                 Case{9, 0x1E}, Case{10, 0x1B}, Case{15, 0x1B}, Case{16, 0x1E}, Case{40, 0x1B}}) {
    EXPECT_EQ(screen.Get(2, c.col).attr, c.attr) << "column " << c.col;
  }
  // A selection leaves its submenus open: File below the bar, items from
  // column 3 after one blank, the current row highlighted across the window,
  // the hot key of "Save As" on its A.
  Push({key::kDown, key::kDown, key::kEnter});
  ASSERT_EQ(menu->Process(), kCmdSelect);
  EXPECT_EQ(screen.Get(3, 1), (Cell{0xC9, 0x1C}));
  EXPECT_EQ(screen.Get(7, 13), (Cell{0xBC, 0x1C}));
  EXPECT_EQ(screen.RowText(4).substr(1, 11), " Open      ");
  EXPECT_EQ(screen.RowText(5).substr(1, 11), " Save As   ");
  for (Case c : {Case{2, 0x30}, Case{3, 0x30}, Case{8, 0x3E}, Case{12, 0x30}}) {
    EXPECT_EQ(screen.Get(5, c.col).attr, c.attr) << "column " << c.col;
  }
  for (Case c : {Case{2, 0x1B}, Case{3, 0x1E}, Case{4, 0x1B}, Case{12, 0x1B}}) {
    EXPECT_EQ(screen.Get(4, c.col).attr, c.attr) << "column " << c.col;
  }
  // The shadow of the submenu's frame (1,3)-(13,7).
  EXPECT_EQ(screen.Get(4, 14), (Cell{BackgroundCell(4, 14).ch, 0x08}));
  EXPECT_EQ(screen.Get(8, 3), (Cell{BackgroundCell(8, 3).ch, 0x08}));
}

TEST_F(MenuTest, HotKeysWithoutTheirColourWhenNotShown) {
  menu = MakeMenu(kMenuHotKeys);
  menu->Draw();
  EXPECT_EQ(screen.Get(2, 3).attr, 0x30);
  EXPECT_EQ(screen.Get(2, 9).attr, 0x1B);
}

TEST_F(MenuTest, WithoutWrapTheHighlightStopsAtTheEnds) {
  menu = MakeMenu(kMenuHotKeys);
  Push({key::kLeft, key::kDown, key::kUp, key::kEnter});
  EXPECT_EQ(menu->Process(), kCmdSelect);
  EXPECT_EQ(menu->MenuChoice(), 2);
}

TEST_F(MenuTest, HotKeysDoNothingWithoutTheirOption) {
  menu = MakeMenu(kMenuWrap);
  Push({'e', 'q', key::kEnter, key::kEnter});
  EXPECT_EQ(menu->Process(), kCmdSelect);
  EXPECT_EQ(menu->MenuChoice(), 2);
}

TEST_F(MenuTest, NextProcessGoesOnWhereTheSelectionLeftTheMenu) {
  const auto before = screen.Save(pc::Rect{});
  Push({key::kDown, key::kEnd, key::kEnter, key::kDown, key::kEnter});
  EXPECT_EQ(menu->Process(), kCmdSelect);
  EXPECT_EQ(menu->MenuChoice(), 6);
  menu->Draw();
  Push({key::kUp, key::kEnter});
  EXPECT_EQ(menu->Process(), kCmdSelect);
  EXPECT_EQ(menu->MenuChoice(), 5);
  menu->Erase();
  EXPECT_EQ(screen.Save(pc::Rect{}), before);
}

TEST_F(MenuTest, ItemChangeHookSeesEveryNewHighlight) {
  std::vector<int> seen;
  menu->SetItemChangeHook([&](const MenuItem* item) { seen.push_back(item ? item->key : 0); });
  Push({key::kRight, key::kDown, key::kDown, key::kDown, key::kEsc, key::kEsc});
  EXPECT_EQ(menu->Process(), kCmdQuit);
  menu->Erase();
  EXPECT_EQ(seen, (std::vector<int>{1, 7, 8, 9, 10, 7, 0}));
}

TEST_F(MenuTest, MouseClicksOnTheBarAndOnItems) {
  struct Click {
    int row, col;
  };
  struct Case {
    const char* name;
    std::vector<Click> clicks;
    int choice;
  };
  const Case cases[] = {
      {"bar item opens, item selects", {{2, 10}, {6, 12}}, 10},
      {"the blank before a bar caption belongs to it", {{2, 8}, {4, 9}}, 8},
      {"a submenu item opens its own submenu", {{2, 3}, {6, 5}, {7, 15}}, 6},
      {"a bar leaf selects and closes the submenus", {{2, 3}, {6, 5}, {2, 15}}, 11},
      {"frames, gaps and the rest of the screen do nothing",
       {{2, 30}, {20, 70}, {3, 1}, {2, 3}, {3, 5}, {5, 6}},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    menu = MakeMenu();
    menu->CommandOptionsOn(kCommandMouse);
    for (Click k : c.clicks) machine.PushClick(k.row, k.col);
    EXPECT_EQ(menu->Process(), kCmdSelect);
    EXPECT_EQ(menu->MenuChoice(), c.choice);
    menu->Erase();
  }
}

TEST_F(MenuTest, ClicksAreNotInputWithoutTheMouseOption) {
  machine.PushClick(2, 15);
  machine.PushKey(key::kEsc);
  EXPECT_EQ(menu->Process(), kCmdQuit);
}

TEST_F(MenuTest, ItemsThatTheirWindowCannotHoldStopTheBuild) {
  struct Case {
    const char* name;
    bool on_bar;
    std::string caption;
    int position, hot, key;
  };
  const Case cases[] = {
      {"key taken", false, "Other", 4, 1, 3},
      {"key 0", false, "Other", 4, 1, 0},
      {"caption wider than the submenu", false, "Much too wide", 1, 1, 50},
      {"row below the submenu", false, "Low", 4, 1, 50},
      {"hot key past the caption", false, "Hot", 1, 4, 50},
      {"caption past the bar's end", true, "Far", 38, 1, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    menu = MakeMenu();
    MenuWindow& into = c.on_bar ? menu->Bar() : *menu->FindItem(1)->submenu;
    EXPECT_EQ(menu->AddItem(into, c.caption, c.position, c.hot, c.key), nullptr);
    EXPECT_EQ(menu->Error(), kErrorBadMenuItem);
    // Once failed, nothing more is added.
    EXPECT_EQ(menu->AddItem(menu->Bar(), "Fine", 20, 1, 60), nullptr);
    EXPECT_EQ(menu->FindItem(60), nullptr);
  }
  menu = MakeMenu();
  EXPECT_EQ(menu->AddSubmenu(*menu->FindItem(11), Area(70, 20, 90, 21)), nullptr);
  EXPECT_EQ(menu->Error(), kErrorBadCoordinates);
  EXPECT_EQ(menu->Process(), kCmdError);
}

TEST_F(MenuTest, SoftPointerShowsItsCharacterOverTheCellWithoutChangingIt) {
  ASSERT_TRUE(pc::MouseReset());
  SetSoftPointer(TestColours(), 0x04);
  pc::DeliverMouse(pc::MouseEvent{pc::MouseEvent::kMove, 10, 20});
  pc::ShowMouse();
  EXPECT_EQ(pc::DisplayedCell(screen, 10, 20), (Cell{0x04, 0x4F}));
  EXPECT_EQ(screen.Get(10, 20), BackgroundCell(10, 20));
  EXPECT_EQ(pc::DisplayedCell(screen, 10, 21), BackgroundCell(10, 21));
}

}  // namespace
}  // namespace ui
