#include "platform/pc/sound.h"

#include "platform/pc/backend.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine_internal.h"

namespace pc {
namespace {

int sounding_hz = 0;

}  // namespace

namespace internal {
void ResetSound() {
  sounding_hz = 0;
}
}  // namespace internal

void Sound(int hz) {
  if (hz <= 0) {
    NoSound();
    return;
  }
  if (hz == sounding_hz) return;
  if (sounding_hz != 0) TheBackend().SoundOff();
  sounding_hz = hz;
  TheBackend().SoundOn(hz);
}

void NoSound() {
  if (sounding_hz == 0) return;
  sounding_hz = 0;
  TheBackend().SoundOff();
}

void Tone(int hz, int ms) {
  Sound(hz);
  Delay(ms);
  NoSound();
}

}  // namespace pc
