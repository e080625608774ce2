#include "shell/menu_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "shell/dispatch.h"

namespace shell {
namespace {

// The children of the item at `index`: the items one level deeper that follow
// it up to the next item at its own depth or above.
std::vector<const MenuTreeItem*> Children(size_t index) {
  auto tree = MainMenuTree();
  std::vector<const MenuTreeItem*> children;
  for (size_t i = index + 1; i < tree.size() && tree[i].depth > tree[index].depth; ++i) {
    if (tree[i].depth == tree[index].depth + 1) children.push_back(&tree[i]);
  }
  return children;
}

TEST(MenuTree, HoldsKeysOneToEightyEightWithoutSeventySevenEachOnce) {
  std::multiset<int> keys;
  for (const auto& item : MainMenuTree()) keys.insert(item.key);
  std::multiset<int> expected;
  for (int key = 1; key <= 88; ++key) {
    if (key != 77) expected.insert(key);
  }
  EXPECT_EQ(keys, expected);
}

TEST(MenuTree, BarHasEightItemsAndDepthGrowsOneLevelAtATime) {
  auto tree = MainMenuTree();
  EXPECT_EQ(std::count_if(tree.begin(), tree.end(), [](auto& i) { return i.depth == 0; }), 8);
  ASSERT_EQ(tree[0].depth, 0);
  for (size_t i = 1; i < tree.size(); ++i) EXPECT_LE(tree[i].depth, tree[i - 1].depth + 1);
}

// A submenu window is one row per item, numbered 1..n in order, and exactly
// wide enough for its longest caption with a blank each side; items without
// a window have no children.
TEST(MenuTree, SubmenuWindowsFitTheirItems) {
  auto tree = MainMenuTree();
  int submenus = 0;
  for (size_t i = 0; i < tree.size(); ++i) {
    const MenuTreeItem& item = tree[i];
    auto children = Children(i);
    SCOPED_TRACE(item.key);
    EXPECT_EQ(item.submenu.Present(), !children.empty());
    if (children.empty()) continue;
    ++submenus;
    const SubmenuWindow& w = item.submenu;
    EXPECT_EQ(w.bottom - w.top + 1, static_cast<int>(children.size()));
    size_t widest = 0;
    for (size_t row = 0; row < children.size(); ++row) {
      EXPECT_EQ(children[row]->position, static_cast<int>(row + 1));
      widest = std::max(widest, children[row]->caption.size());
    }
    EXPECT_EQ(w.right - w.left + 1, static_cast<int>(widest + 2));
  }
  EXPECT_EQ(submenus, 24);
}

TEST(MenuTree, HotKeysThatAreNotTheFirstCharacter) {
  struct Case {
    int key;
    char hot;
    int position;
  };
  const Case cases[] = {{4, 'l', 2},  {8, 'l', 2},  {12, 'l', 2}, {16, 'l', 2}, {20, 'E', 2},
                        {21, 'C', 3}, {29, 'a', 3}, {30, 'e', 2}, {31, 'h', 2}, {33, 'I', 10},
                        {34, 'R', 2}, {39, 'H', 2}, {43, 'F', 3}, {61, 'e', 2}, {63, 'a', 2},
                        {75, 'a', 2}, {83, 'r', 2}, {87, 'x', 2}};
  std::set<int> listed;
  for (const Case& c : cases) {
    const MenuTreeItem* item = FindMenuItem(c.key);
    ASSERT_NE(item, nullptr) << c.key;
    EXPECT_EQ(item->hot_position, c.position) << c.key;
    EXPECT_EQ(item->caption[c.position - 1], c.hot) << c.key;
    listed.insert(c.key);
  }
  for (const auto& item : MainMenuTree()) {
    if (!listed.contains(item.key)) {
      EXPECT_EQ(item.hot_position, 1) << item.key;
    }
  }
}

// Every leaf is either dispatched or one of the keys that do nothing; no
// submenu item is dispatched.
TEST(MenuTree, LeavesSplitIntoDispatchedAndDoNothing) {
  const std::set<int> do_nothing = {9,  13, 15, 16, 17, 19, 21, 30, 31, 41, 42, 49,
                                    50, 52, 53, 54, 56, 57, 58, 62, 63, 64, 66, 67,
                                    68, 70, 71, 72, 73, 74, 75, 82, 85, 86};
  int dispatched = 0;
  for (const auto& item : MainMenuTree()) {
    SCOPED_TRACE(item.key);
    bool in_table = FindDispatch(item.key) != nullptr;
    if (item.submenu.Present()) {
      EXPECT_FALSE(in_table);
    } else {
      EXPECT_NE(in_table, do_nothing.contains(item.key));
      dispatched += in_table;
    }
  }
  EXPECT_EQ(dispatched, 29);
}

}  // namespace
}  // namespace shell
