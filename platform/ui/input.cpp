#include "platform/ui/input.h"

#include "platform/pc/keyboard.h"
#include "platform/pc/mouse.h"

namespace ui {
namespace {

int button_row = 1, button_col = 1;

// How long one wait for input lasts before the buttons are looked at again:
// about one BIOS tick.
constexpr int kPollMs = 55;

}  // namespace

pc::KeyWord ReadKeyOrButton(bool mouse) {
  if (!mouse || !pc::MousePresent()) return pc::ReadKey();
  for (;;) {
    if (pc::KeyPressed()) return pc::ReadKey();
    pc::ButtonCount left = pc::ButtonPresses(pc::kLeftButton);
    pc::ButtonCount right = pc::ButtonPresses(pc::kRightButton);
    if (left.count > 0 || right.count > 0) {
      const pc::ButtonCount& last = left.count > 0 ? left : right;
      button_row = last.row;
      button_col = last.col;
      if (left.count > 0 && right.count > 0) return kBothButtonsKey;
      return left.count > 0 ? kLeftButtonKey : kRightButtonKey;
    }
    pc::WaitForInput(kPollMs);
  }
}

int ButtonRow() {
  return button_row;
}
int ButtonCol() {
  return button_col;
}

}  // namespace ui
