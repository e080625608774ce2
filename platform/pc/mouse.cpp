#include "platform/pc/mouse.h"

#include <algorithm>
#include <array>

#include "platform/pc/backend.h"
#include "platform/pc/machine_internal.h"
#include "platform/pc/settings.h"

namespace pc {
namespace {

struct Driver {
  bool reset_done = false;
  bool present = false;
  // Whether the mouse has reported since the reset. Until it has, the
  // driver's position (the middle of the screen) is not where the user's
  // mouse is, and a pointer drawn there would only cover a character.
  bool reported = false;
  int counter = -1;  // the pointer shows at 0
  int row = kScreenRows / 2 + 1, col = kScreenCols / 2 + 1;
  int buttons = 0;
  std::array<ButtonCount, 3> presses{}, releases{};
  Rect window{};
  uint16_t screen_mask = 0x77FF, cursor_mask = 0x7700;
  MouseHandler handler;
};

Driver& Drv() {
  static Driver d;
  return d;
}

void Clamp(Driver& d) {
  d.row = std::clamp(d.row, d.window.top, d.window.bottom);
  d.col = std::clamp(d.col, d.window.left, d.window.right);
}

}  // namespace

namespace internal {
void ResetMouse() {
  Drv() = Driver{};
}
}  // namespace internal

bool MouseReset() {
  Driver& d = Drv();
  d = Driver{};  // also removes the event handler, as the driver's reset does
  d.reset_done = true;
  d.present = MouseSetting() && TheBackend().MouseAvailable();
  return d.present;
}

bool MousePresent() {
  if (!Drv().reset_done) MouseReset();
  return Drv().present;
}

void ShowMouse() {
  if (Drv().counter < 0) ++Drv().counter;
}
void HideMouse() {
  --Drv().counter;
}
bool MouseVisible() {
  return Drv().present && Drv().counter == 0;
}

MouseStatus GetMouse() {
  TheBackend().WaitInput(0, false, -1);
  return PeekMouse();
}

MouseStatus PeekMouse() {
  const Driver& d = Drv();
  return MouseStatus{d.row, d.col, d.buttons};
}

void SetMousePos(int row, int col) {
  Driver& d = Drv();
  d.row = row;
  d.col = col;
  Clamp(d);
}

static ButtonCount TakeCount(std::array<ButtonCount, 3>& counts, int button) {
  TheBackend().WaitInput(0, false, -1);
  if (button < 0 || button > 2) return ButtonCount{};
  ButtonCount c = counts[button];
  c.buttons = Drv().buttons;
  counts[button].count = 0;
  return c;
}

ButtonCount ButtonPresses(int button) {
  return TakeCount(Drv().presses, button);
}
ButtonCount ButtonReleases(int button) {
  return TakeCount(Drv().releases, button);
}

void SetMouseWindow(const Rect& area) {
  Driver& d = Drv();
  d.window = Rect{std::clamp(area.top, 1, kScreenRows), std::clamp(area.left, 1, kScreenCols),
                  std::clamp(area.bottom, 1, kScreenRows), std::clamp(area.right, 1, kScreenCols)};
  if (d.window.bottom < d.window.top) std::swap(d.window.bottom, d.window.top);
  if (d.window.right < d.window.left) std::swap(d.window.right, d.window.left);
  Clamp(d);
}

Rect MouseWindow() {
  return Drv().window;
}

void SetTextPointer(uint16_t screen_mask, uint16_t cursor_mask) {
  Drv().screen_mask = screen_mask;
  Drv().cursor_mask = cursor_mask;
}

void SetMouseHandler(MouseHandler handler) {
  Drv().handler = std::move(handler);
}

void DeliverMouse(const MouseEvent& e) {
  Driver& d = Drv();
  if (!d.present) return;
  d.reported = true;
  d.row = e.row;
  d.col = e.col;
  Clamp(d);
  if (e.kind != MouseEvent::kMove && e.button >= 0 && e.button <= 2) {
    bool press = e.kind == MouseEvent::kPress;
    int bit = 1 << e.button;
    d.buttons = press ? (d.buttons | bit) : (d.buttons & ~bit);
    ButtonCount& c = press ? d.presses[e.button] : d.releases[e.button];
    ++c.count;
    c.row = d.row;
    c.col = d.col;
  }
  if (d.handler) {
    MouseEvent seen = e;
    seen.row = d.row;
    seen.col = d.col;
    d.handler(seen);
  }
}

Cell DisplayedCell(const Screen& screen, int row, int col) {
  Cell c = screen.Get(row, col);
  const Driver& d = Drv();
  if (!MouseVisible() || !d.reported || row != d.row || col != d.col) return c;
  uint16_t word = static_cast<uint16_t>(c.attr << 8 | c.ch);
  word = static_cast<uint16_t>((word & d.screen_mask) ^ d.cursor_mask);
  return Cell{static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
}

}  // namespace pc
