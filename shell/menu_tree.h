// ZEB4's menu tree as data: every item of the pull-down menu with its caption,
// display position, hot key, submenu window and help text, in the order the
// items are added to the menu.
//
// Invariants of the table (checked by the tests): 87 items, item keys 1..88
// without 77, each key once; an item of depth d+1 follows its parent of depth
// d; exactly the items with a submenu window have children.
#pragma once

#include <span>
#include <string_view>

namespace shell {

// The items area of a submenu, in screen columns and rows, one row an item;
// its frame lies one cell outside. All zero for an item without a submenu.
struct SubmenuWindow {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Present() const { return left != 0; }
};

struct MenuTreeItem {
  int depth;  // 0 for the top bar, 1 for its submenus, ...
  int key;    // the item key, 1..88
  std::string_view caption;
  int position;      // bar: column on the bar; submenu: row in the submenu
  int hot_position;  // 1-based index of the hot character in the caption
  SubmenuWindow submenu;
  std::string_view help;  // empty when the item has none
};

// The whole tree, depth first, in menu order.
std::span<const MenuTreeItem> MainMenuTree();

// The tree's item with `key`, or nullptr.
const MenuTreeItem* FindMenuItem(int key);

}  // namespace shell
