#include "platform/ui/pointer.h"

#include "platform/pc/mouse.h"

namespace ui {

void SetSoftPointer(const ColourSet& colours, uint8_t ch) {
  uint16_t attr = Pick(Slot(colours, kMouseColour));
  pc::SetTextPointer(0x0000, static_cast<uint16_t>(attr << 8 | ch));
}

}  // namespace ui
