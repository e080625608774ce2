// The mouse driver (interrupt 33h) as the programs use it in text mode, in
// screen cells counted from 1.
//
// The driver keeps a visibility counter: the pointer shows while it is 0;
// reset sets it to -1 (hidden), ShowMouse raises it (never above 0),
// HideMouse lowers it. The soft text pointer is drawn over the cell under
// the mouse as (cell AND screen mask) XOR cursor mask, where the masks'
// high bytes act on the attribute and the low bytes on the character; the
// reset masks 77FFh/7700h invert the attribute. It is drawn only once the
// mouse has reported an event since the reset: before that the driver's
// position is not the user's mouse. The pointer is never stored
// in the screen's cells: backends draw DisplayedCell, so writes to the screen
// cannot leave a stale pointer behind.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/pc/screen.h"

namespace pc {

// Buttons in the driver's bit order.
enum MouseButton : int { kLeftButton = 0, kRightButton = 1, kMiddleButton = 2 };
inline constexpr int kLeftMask = 1, kRightMask = 2, kMiddleMask = 4;

struct MouseEvent {
  enum Kind { kMove, kPress, kRelease } kind = kMove;
  int row = 1, col = 1;
  int button = kLeftButton;  // for kPress and kRelease
  friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

// Function 0: resets the driver (pointer hidden, at the middle of the screen,
// no button counts, window = whole screen, reset masks) and tells whether a
// mouse is present. ZEB_MOUSE=0 takes the mouse away.
bool MouseReset();
bool MousePresent();

void ShowMouse();
void HideMouse();
bool MouseVisible();

struct MouseStatus {
  int row = 1, col = 1;
  int buttons = 0;  // kLeftMask | kRightMask | kMiddleMask
};
// Function 3: position and buttons held now.
MouseStatus GetMouse();
// The same without looking for new input, for backends drawing the pointer.
MouseStatus PeekMouse();
// Function 4: moves the pointer (kept inside the mouse window).
void SetMousePos(int row, int col);

// Functions 5 and 6: presses (or releases) of one button since the last call
// and where the last one happened; the count is cleared by the call.
struct ButtonCount {
  int count = 0;
  int row = 1, col = 1;
  int buttons = 0;  // buttons held now
};
ButtonCount ButtonPresses(int button);
ButtonCount ButtonReleases(int button);

// Functions 7 and 8: the area the pointer may move in.
void SetMouseWindow(const Rect& area);
Rect MouseWindow();

// Function 10: the soft text pointer.
void SetTextPointer(uint16_t screen_mask, uint16_t cursor_mask);

// Function 12: a procedure called for each event (nullptr removes it). It is
// called while the program polls input, never in the middle of other code.
using MouseHandler = std::function<void(const MouseEvent&)>;
void SetMouseHandler(MouseHandler handler);

// The cell as the user sees it: the screen's cell, or the pointer over it.
Cell DisplayedCell(const Screen& screen, int row, int col);

}  // namespace pc
