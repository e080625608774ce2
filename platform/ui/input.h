// The toolkit's key-or-mouse-button reader: keys as BIOS key words, and mouse
// button presses as the key words below, with the cell of the press kept for
// the caller.
#pragma once

#include "platform/pc/keys.h"

namespace ui {

inline constexpr pc::KeyWord kLeftButtonKey = 0xEF00;
inline constexpr pc::KeyWord kRightButtonKey = 0xEE00;

// Waits for a key or, when `mouse` is set and a mouse driver is present, a
// button press.
pc::KeyWord ReadKeyOrButton(bool mouse);

// Whether ReadKeyOrButton(mouse) would return at once: a key is waiting or,
// when `mouse` is set and a mouse driver is present, a button press is. Both
// stay for the next read.
bool KeyOrButtonWaiting(bool mouse);

// Where the last button press returned by ReadKeyOrButton happened.
int ButtonRow();
int ButtonCol();

}  // namespace ui
