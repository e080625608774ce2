#include "platform/ui/input.h"

#include <deque>

#include "platform/pc/keyboard.h"
#include "platform/pc/mouse.h"

namespace ui {
namespace {

struct Press {
  int row, col, button;
};

// Presses queue up as the driver reports them, so that two clicks between
// polls stay two clicks (the driver's own press count keeps only the last
// position).
struct Buttons {
  std::deque<Press> presses;
  int row = 1, col = 1;
};

Buttons& B() {
  static Buttons b;
  return b;
}

// How long one wait for input lasts before the queue is looked at again:
// about one BIOS tick.
constexpr int kPollMs = 55;

// Installed on every use: a driver reset takes the handler away.
void QueuePresses() {
  pc::SetMouseHandler([](const pc::MouseEvent& e) {
    if (e.kind == pc::MouseEvent::kPress) B().presses.push_back(Press{e.row, e.col, e.button});
  });
}

}  // namespace

pc::KeyWord ReadKeyOrButton(bool mouse) {
  if (!mouse || !pc::MousePresent()) return pc::ReadKey();
  Buttons& b = B();
  QueuePresses();
  for (;;) {
    while (!b.presses.empty()) {
      Press p = b.presses.front();
      b.presses.pop_front();
      b.row = p.row;
      b.col = p.col;
      if (p.button == pc::kLeftButton) return kLeftButtonKey;
      if (p.button == pc::kRightButton) return kRightButtonKey;
    }
    if (pc::KeyPressed()) return pc::ReadKey();
    pc::WaitForInput(kPollMs);
  }
}

bool KeyOrButtonWaiting(bool mouse) {
  if (!mouse || !pc::MousePresent()) return pc::KeyPressed();
  QueuePresses();
  const bool key = pc::KeyPressed();  // polls, so a press just made is queued too
  return key || !B().presses.empty();
}

int ButtonRow() {
  return B().row;
}
int ButtonCol() {
  return B().col;
}

}  // namespace ui
