// Power-on state of the machine's parts, for ResetMachine.
#pragma once

namespace pc::internal {

void ResetKeyboard();
void ResetMouse();
void ResetSound();

// Whether every key delivered has been read.
bool KeyBufferEmpty();

}  // namespace pc::internal
