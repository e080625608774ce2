// The PC speaker. A terminal cannot play a pitch, so a sound that starts
// rings the terminal bell once; the headless backend records each sound with
// its pitch and length instead.
#pragma once

namespace pc {

// Starts a tone of `hz` (0 stops it, as NoSound does).
void Sound(int hz);
void NoSound();
// Sound(hz), Delay(ms), NoSound().
void Tone(int hz, int ms);

}  // namespace pc
