// The soft text-mode mouse pointer as the program's screens set it up.
#pragma once

#include <cstdint>

#include "platform/ui/colours.h"

namespace ui {

// The pointer becomes the character `ch` in the attribute of the colour set's
// mouse slot, covering the cell under it whole (screen mask 0). It shows only
// once the driver's pointer is shown.
void SetSoftPointer(const ColourSet& colours, uint8_t ch);

}  // namespace ui
