#include "platform/ui/colours.h"

#include "platform/pc/screen.h"

namespace ui {

bool MonoMode(int video_mode) {
  return video_mode == 0 || video_mode == 2 || video_mode == 7;
}

uint8_t Pick(ColourPair pair, int video_mode) {
  return MonoMode(video_mode) ? pair.mono : pair.colour;
}

uint8_t Pick(ColourPair pair) {
  return Pick(pair, pc::VideoMode());
}

}  // namespace ui
