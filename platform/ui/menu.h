// The pull-down menu: a top bar (or a vertical menu) of items, each of which
// may open a framed submenu, whose items may open further submenus.
//
// A menu is built in the order its items are shown: AddItem adds an item to a
// window (the bar or a submenu), AddSubmenu gives an item its submenu, whose
// items are added next. Every item has a caption, a display position (on a
// horizontal bar its column, 1 being the bar's left column; in a submenu its
// row, 1 being the first row), a hot-key position (the index from 1 of the
// caption's character that picks the item when typed; 0 for none), an item
// key that is unique in the menu, and an optional help text.
//
// Drawing: a bar item shows its caption at its column, with one blank before
// and after it highlighted with it; a submenu item fills its row, its caption
// starting after one blank, so a submenu needs the width of its longest
// caption + 2. The hot-key character has its own colour.
//
// Process() reads keys (and, with kCommandMouse, mouse buttons) until an item
// is selected (kCmdSelect; MenuChoice() is its key) or Esc is typed on the
// bar (kCmdQuit). The submenus opened on the way stay open after a selection,
// so that the next Draw and Process continue where the user was; Erase()
// closes them all.
//
// Keys: Left and Right move along a horizontal bar; with kMenuPullDown they
// also move from an open first-level submenu to the neighbouring bar item's
// submenu. Up and Down move in a submenu; Down on the bar opens the current
// item's submenu. Home and End go to the first and last item. Enter opens the
// current item's submenu or selects it. Right opens a submenu item's own
// submenu; Left and Esc close the innermost submenu. A typed character picks
// the item of the innermost window whose hot key it is, an item whose hot key
// has the same case first, then the first item whose hot key matches in
// either case. A left click on an item of an open window highlights it and
// opens or selects it, closing the submenus below that window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/screen.h"
#include "platform/ui/colours.h"
#include "platform/ui/commands.h"
#include "platform/ui/window.h"

namespace ui {

// Menu option bits (Menu::OptionsOn / OptionsOff). Bits not named here are
// kept but have no effect.
enum MenuOption : uint16_t {
  kMenuWrap = 0x0001,         // the highlight wraps from the last item to the first and back
  kMenuHotKeys = 0x0002,      // typing an item's hot key picks it
  kMenuShowHotKeys = 0x0004,  // the hot-key character is drawn in its own colour
  kMenuPullDown = 0x0008,     // Left and Right in a first-level submenu move along the bar
};

class MenuWindow;

struct MenuItem {
  std::string caption;
  int position = 0;
  int hot_position = 0;
  int key = 0;
  std::string help;
  std::unique_ptr<MenuWindow> submenu;  // nullptr for an item without one

  // The hot-key character, or 0 when the item has none.
  char HotKey() const;
};

// The bar or one submenu: a window of items, one of them current.
class MenuWindow : public Window {
 public:
  MenuWindow(const pc::Rect& area, const ColourSet& colours, uint32_t options, bool horizontal,
             const uint16_t& menu_options);

  bool Horizontal() const { return horizontal_; }
  const std::vector<std::unique_ptr<MenuItem>>& Items() const { return items_; }
  // Index of the current item in Items(); 0 when there are none.
  int Current() const { return current_; }
  const MenuItem* CurrentItem() const;

 protected:
  void DrawContents() override;

 private:
  friend class Menu;
  void DrawItem(int index);
  // The screen cells an item's highlight covers.
  pc::Rect ItemRect(int index) const;
  // Index of the item whose highlight covers (row, col), or -1.
  int ItemAt(int row, int col) const;
  void SetCurrent(int index);

  bool horizontal_;
  const uint16_t& menu_options_;
  std::vector<std::unique_ptr<MenuItem>> items_;
  int current_ = 0;
};

class Menu {
 public:
  // Called with the item now under the highlight (nullptr when none) each
  // time it changes, when Process starts, and with nullptr on Erase.
  using ItemChangeHook = std::function<void(const MenuItem*)>;

  // The bar's area, its direction, the colour set of every menu window and
  // the bar's window options; submenus take the bar's options, frame
  // characters and explosion as they stand when they are added.
  Menu(const pc::Rect& bar, bool horizontal, const ColourSet& colours, uint32_t window_options);
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  // 0, or the bar's construction status.
  int Status() const { return bar_.Status(); }
  // The first non-zero error of the menu's windows and item additions; once
  // it is set, no further items or submenus are added.
  int Error() const { return error_; }

  void OptionsOn(uint16_t bits) { options_ |= bits; }
  void OptionsOff(uint16_t bits) { options_ &= static_cast<uint16_t>(~bits); }
  uint16_t Options() const { return options_; }
  void CommandOptionsOn(uint16_t bits) { command_options_ |= bits; }
  void CommandOptionsOff(uint16_t bits) { command_options_ &= static_cast<uint16_t>(~bits); }
  // Frame characters of the bar and of every submenu added afterwards.
  void SetFrameChars(const FrameChars& chars);

  MenuWindow& Bar() { return bar_; }
  // Adds an item to `window` (the bar or a submenu of this menu). Returns
  // nullptr and sets Error() when the menu already holds an error, the key is
  // 0 or taken, the hot-key position lies outside the caption, or the item
  // does not fit its window.
  MenuItem* AddItem(MenuWindow& window, std::string_view caption, int position, int hot_position,
                    int key, std::string_view help = {});
  // Gives `item` a submenu on the items area `area` (its frame lies outside
  // it). Returns nullptr and sets Error() on failure.
  MenuWindow* AddSubmenu(MenuItem& item, const pc::Rect& area);
  // The item with `key`, or nullptr.
  MenuItem* FindItem(int key);

  void SetItemChangeHook(ItemChangeHook hook) { hook_ = std::move(hook); }

  // Shows the bar and the submenus left open by the last selection, or
  // repaints them where they are drawn.
  void Draw();
  // Closes every open submenu and the bar, putting back what they covered.
  void Erase();
  // Reads input until a selection or Esc on the bar; returns kCmdSelect or
  // kCmdQuit (kCmdError when the menu holds an error).
  int Process();
  // The key of the item selected by the last Process, 0 when it did not end
  // with a selection.
  int MenuChoice() const { return choice_; }
  // The highlighted item of the innermost open window.
  const MenuItem* CurrentItem() const;

 private:
  MenuWindow& Innermost() { return *open_.back(); }
  void Fail(int code);
  void Report();
  void Open(MenuWindow& window);
  void CloseInnermost();
  void CloseBelow(size_t depth);
  void Move(MenuWindow& window, int step);
  void MoveTo(MenuWindow& window, int index);
  // Opens the current item's submenu, or selects it; true when selected.
  bool Enter();
  void MoveAlongBar(int step);
  // One key or button word; returns the ending command or 0 to go on.
  int Handle(uint16_t word);
  int HandleClick(int row, int col);
  int HandleHotKey(char ch);

  uint16_t options_ = 0;
  uint16_t command_options_ = 0;
  MenuWindow bar_;
  ColourSet colours_;
  int error_ = 0;
  std::vector<MenuWindow*> open_;  // the bar, then each open submenu below it
  ItemChangeHook hook_;
  const MenuItem* reported_ = nullptr;
  int choice_ = 0;
};

}  // namespace ui
