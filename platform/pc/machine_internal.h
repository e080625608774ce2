// Power-on state of the machine's parts, for ResetMachine.
#pragma once

namespace pc::internal {

void ResetKeyboard();
void ResetMouse();
void ResetSound();

}  // namespace pc::internal
