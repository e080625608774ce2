// The BIOS keyboard: a buffer of key words filled by the backend, read by the
// programs (interrupt 16h functions 0, 1 and 2), and the UI toolkit's
// Ctrl-Break check.
//
// Ctrl-Break (Ctrl-\ on the terminal, or SIGINT from outside) puts the key
// word 0000h into the buffer and marks a break as pending. With the break
// check off, ReadKey returns 0000h like any key. With the check on, a
// pending break ends the program with exit code 255 (through Halt, so the
// exit chain runs) at the next ReadKey or CheckBreak. BiosReadKey never
// looks at the check: it is the plain BIOS read that hooks like the index
// browser's key reader use; a break it reads with the check on stays pending
// for the toolkit's next check. Reading 0000h with the check off ends the
// pending break.
#pragma once

#include <cstdint>

#include "platform/pc/keys.h"

namespace pc {

// Waits for a key and returns it; the screen is shown first.
KeyWord ReadKey();
KeyWord BiosReadKey();

// Whether a key is waiting (it stays in the buffer).
bool KeyPressed();
// The waiting key without taking it, or nullopt.
std::optional<KeyWord> PeekKey();

// Drops every key waiting.
void FlushKeys();

// Waits until a key is waiting, `extra_fd` (when not -1) is readable or
// `timeout_ms` has passed; shows the screen first. The idle call of the
// programs' polling loops, so that they do not spin.
void WaitForInput(int timeout_ms, int extra_fd = -1);
// One idle step: waits at most about one tick for input.
void Idle();

// The BIOS shift-state byte at 0040:0017. The terminal cannot report held
// Shift/Ctrl/Alt keys, so only the toggles that programs set themselves
// (Insert 80h, Caps Lock 40h, Num Lock 20h, Scroll Lock 10h) are kept.
inline constexpr uint8_t kInsertState = 0x80;
uint8_t ShiftFlags();
void SetShiftFlags(uint8_t flags);

// The UI toolkit's Ctrl-Break check; off at start.
void SetBreakCheck(bool on);
bool BreakCheck();
// With the check on and a break pending: Halt(255). The toolkit calls this
// around its text writes.
void CheckBreak();
bool BreakPending();

}  // namespace pc
