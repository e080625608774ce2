#include "platform/ui/menu.h"

#include <algorithm>
#include <cctype>

#include "platform/pc/keyboard.h"
#include "platform/ui/input.h"

namespace ui {
namespace {

bool Contains(const pc::Rect& r, int row, int col) {
  return row >= r.top && row <= r.bottom && col >= r.left && col <= r.right;
}

// The menus switch the Ctrl-Break check off while they read keys, so that
// Ctrl-Break in a menu is only a key; the check comes back afterwards.
class BreakCheckOff {
 public:
  BreakCheckOff() : was_(pc::BreakCheck()) { pc::SetBreakCheck(false); }
  ~BreakCheckOff() { pc::SetBreakCheck(was_); }
  BreakCheckOff(const BreakCheckOff&) = delete;
  BreakCheckOff& operator=(const BreakCheckOff&) = delete;

 private:
  bool was_;
};

}  // namespace

char MenuItem::HotKey() const {
  if (hot_position < 1 || hot_position > static_cast<int>(caption.size())) return 0;
  return caption[static_cast<size_t>(hot_position - 1)];
}

// --- MenuWindow ------------------------------------------------------------

MenuWindow::MenuWindow(const pc::Rect& area, const ColourSet& colours, uint32_t options,
                       bool horizontal, const uint16_t& menu_options)
    : Window(area, colours, options), horizontal_(horizontal), menu_options_(menu_options) {}

const MenuItem* MenuWindow::CurrentItem() const {
  return items_.empty() ? nullptr : items_[static_cast<size_t>(current_)].get();
}

pc::Rect MenuWindow::ItemRect(int index) const {
  const MenuItem& item = *items_[static_cast<size_t>(index)];
  const pc::Rect& a = Area();
  if (horizontal_) {
    int first = a.left + item.position - 1;
    int left = std::max(first - 1, a.left);
    int right = std::min(first + static_cast<int>(item.caption.size()), a.right);
    return pc::Rect{a.top, left, a.top, right};
  }
  int row = a.top + item.position - 1;
  return pc::Rect{row, a.left, row, a.right};
}

int MenuWindow::ItemAt(int row, int col) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (Contains(ItemRect(static_cast<int>(i)), row, col)) return static_cast<int>(i);
  return -1;
}

void MenuWindow::DrawItem(int index) {
  const MenuItem& item = *items_[static_cast<size_t>(index)];
  bool selected = index == current_;
  uint8_t attr = selected ? Attr(kSelectedColour) : TextAttr();
  pc::Rect r = ItemRect(index);
  pc::Screen& s = pc::TheScreen();
  s.Fill(r, pc::Cell{' ', attr});
  int first = horizontal_ ? Area().left + item.position - 1 : Area().left + 1;
  int room = Area().right - first + 1;
  s.Write(r.top, first, std::string_view(item.caption).substr(0, static_cast<size_t>(room)), attr);
  if ((menu_options_ & kMenuShowHotKeys) && item.HotKey() != 0) {
    int col = first + item.hot_position - 1;
    if (col <= Area().right)
      s.SetAttr(r.top, col, 1, Attr(selected ? kSelectedHotColour : kHotKeyColour));
  }
}

void MenuWindow::DrawContents() {
  // The items area is blank in the text colour, so that a repaint leaves no
  // stale highlight behind and item-less cells match the window.
  // The current item goes last: a highlight may share a blank with its
  // neighbour's span and must not be painted over by it.
  Clear();
  for (size_t i = 0; i < items_.size(); ++i)
    if (static_cast<int>(i) != current_) DrawItem(static_cast<int>(i));
  if (current_ >= 0 && current_ < static_cast<int>(items_.size())) DrawItem(current_);
}

void MenuWindow::SetCurrent(int index) {
  if (index == current_) return;
  int old = current_;
  current_ = index;
  if (IsDrawn()) {
    DrawItem(old);
    DrawItem(current_);
  }
}

// --- Menu ------------------------------------------------------------------

Menu::Menu(const pc::Rect& bar, bool horizontal, const ColourSet& colours, uint32_t window_options)
    : bar_(bar, colours, window_options, horizontal, options_), colours_(colours) {
  error_ = bar_.Status();
  open_.push_back(&bar_);
}

void Menu::Fail(int code) {
  if (error_ == 0) error_ = code;
}

void Menu::SetFrameChars(const FrameChars& chars) {
  bar_.SetFrameChars(chars);
}

MenuItem* Menu::AddItem(MenuWindow& window, std::string_view caption, int position,
                        int hot_position, int key, std::string_view help) {
  if (error_ != 0) return nullptr;
  int len = static_cast<int>(caption.size());
  const pc::Rect& a = window.Area();
  bool fits = window.Horizontal() ? position >= 1 && position + len - 1 <= a.Cols()
                                  : position >= 1 && position <= a.Rows() && len + 2 <= a.Cols();
  if (key == 0 || FindItem(key) != nullptr || hot_position < 0 || hot_position > len || !fits) {
    Fail(kErrorBadMenuItem);
    return nullptr;
  }
  auto item = std::make_unique<MenuItem>();
  item->caption = std::string(caption);
  item->position = position;
  item->hot_position = hot_position;
  item->key = key;
  item->help = std::string(help);
  window.items_.push_back(std::move(item));
  return window.items_.back().get();
}

MenuWindow* Menu::AddSubmenu(MenuItem& item, const pc::Rect& area) {
  if (error_ != 0) return nullptr;
  if (item.submenu) {
    Fail(kErrorBadMenuItem);
    return nullptr;
  }
  auto sub = std::make_unique<MenuWindow>(area, colours_, bar_.Options(), false, options_);
  if (sub->Status() != 0) {
    Fail(sub->Status());
    return nullptr;
  }
  sub->SetFrameChars(bar_.Frame());
  item.submenu = std::move(sub);
  return item.submenu.get();
}

MenuItem* Menu::FindItem(int key) {
  std::vector<MenuWindow*> todo{&bar_};
  while (!todo.empty()) {
    MenuWindow* w = todo.back();
    todo.pop_back();
    for (auto& item : w->items_) {
      if (item->key == key) return item.get();
      if (item->submenu) todo.push_back(item->submenu.get());
    }
  }
  return nullptr;
}

const MenuItem* Menu::CurrentItem() const {
  return open_.back()->CurrentItem();
}

void Menu::Report() {
  const MenuItem* now = CurrentItem();
  if (now == reported_) return;
  reported_ = now;
  if (hook_) hook_(now);
}

void Menu::Draw() {
  for (MenuWindow* w : open_) w->Draw();
}

void Menu::Erase() {
  while (open_.size() > 1) CloseInnermost();
  bar_.Erase();
  reported_ = nullptr;
  if (hook_) hook_(nullptr);
}

void Menu::Open(MenuWindow& window) {
  open_.push_back(&window);
  window.Draw();
}

void Menu::CloseInnermost() {
  if (open_.size() <= 1) return;
  open_.back()->Erase();
  open_.pop_back();
}

void Menu::CloseBelow(size_t depth) {
  while (open_.size() > depth + 1) CloseInnermost();
}

void Menu::MoveTo(MenuWindow& window, int index) {
  if (window.items_.empty()) return;
  index = std::clamp(index, 0, static_cast<int>(window.items_.size()) - 1);
  window.SetCurrent(index);
}

void Menu::Move(MenuWindow& window, int step) {
  int n = static_cast<int>(window.items_.size());
  if (n == 0) return;
  int next = window.current_ + step;
  if (next < 0 || next >= n) {
    if (!(options_ & kMenuWrap)) return;
    next = (next + n) % n;
  }
  window.SetCurrent(next);
}

bool Menu::Enter() {
  MenuWindow& w = Innermost();
  const MenuItem* item = w.CurrentItem();
  if (item == nullptr) return false;
  if (item->submenu) {
    Open(*item->submenu);
    return false;
  }
  choice_ = item->key;
  return true;
}

// From a first-level submenu to the submenu of the bar item beside its own.
void Menu::MoveAlongBar(int step) {
  CloseBelow(0);
  Move(bar_, step);
  const MenuItem* item = bar_.CurrentItem();
  if (item != nullptr && item->submenu) Open(*item->submenu);
}

int Menu::HandleHotKey(char ch) {
  if (!(options_ & kMenuHotKeys)) return 0;
  MenuWindow& w = Innermost();
  int found = -1;
  for (size_t i = 0; i < w.items_.size() && found < 0; ++i)
    if (w.items_[i]->HotKey() == ch) found = static_cast<int>(i);
  auto upper = [](char c) { return std::toupper(static_cast<unsigned char>(c)); };
  for (size_t i = 0; i < w.items_.size() && found < 0; ++i) {
    char hot = w.items_[i]->HotKey();
    if (hot != 0 && upper(hot) == upper(ch)) found = static_cast<int>(i);
  }
  if (found < 0) return 0;
  w.SetCurrent(found);
  return Enter() ? kCmdSelect : 0;
}

int Menu::HandleClick(int row, int col) {
  for (size_t depth = open_.size(); depth-- > 0;) {
    MenuWindow& w = *open_[depth];
    int index = w.ItemAt(row, col);
    if (index < 0) {
      if (Contains(w.Outer(), row, col)) return 0;  // on a frame or between items
      continue;
    }
    CloseBelow(depth);
    w.SetCurrent(index);
    return Enter() ? kCmdSelect : 0;
  }
  return 0;
}

int Menu::Handle(uint16_t word) {
  MenuWindow& w = Innermost();
  bool on_bar = open_.size() == 1;
  bool pull_down = open_.size() == 2 && bar_.Horizontal() && (options_ & kMenuPullDown);
  switch (word) {
    case pc::key::kEsc:
      if (on_bar) return kCmdQuit;
      CloseInnermost();
      return 0;
    case pc::key::kEnter:
      return Enter() ? kCmdSelect : 0;
    case pc::key::kHome:
      MoveTo(w, 0);
      return 0;
    case pc::key::kEnd:
      MoveTo(w, static_cast<int>(w.items_.size()) - 1);
      return 0;
    case pc::key::kLeft:
    case pc::key::kRight: {
      int step = word == pc::key::kLeft ? -1 : 1;
      if (w.Horizontal()) {
        Move(w, step);
      } else if (step > 0 && w.CurrentItem() && w.CurrentItem()->submenu) {
        Open(*w.CurrentItem()->submenu);
      } else if (pull_down) {
        MoveAlongBar(step);
      } else if (step < 0 && !on_bar) {
        CloseInnermost();
      }
      return 0;
    }
    case pc::key::kUp:
    case pc::key::kDown: {
      int step = word == pc::key::kUp ? -1 : 1;
      if (!w.Horizontal()) {
        Move(w, step);
      } else if (step > 0 && w.CurrentItem() && w.CurrentItem()->submenu) {
        Open(*w.CurrentItem()->submenu);
      }
      return 0;
    }
    case kLeftButtonKey:
      return HandleClick(ButtonRow(), ButtonCol());
    default:
      if (!pc::IsExtended(word)) return HandleHotKey(static_cast<char>(pc::KeyChar(word)));
      return 0;
  }
}

int Menu::Process() {
  choice_ = 0;
  if (error_ != 0) return kCmdError;
  BreakCheckOff break_off;
  Draw();
  reported_ = nullptr;
  Report();
  for (;;) {
    int command = Handle(ReadKeyOrButton(command_options_ & kCommandMouse));
    Report();
    if (command != 0) return command;
  }
}

}  // namespace ui
