#include "platform/pc/keyboard.h"

#include <deque>

#include "platform/pc/backend.h"
#include "platform/pc/machine_internal.h"
#include "platform/pc/runtime.h"

namespace pc {
namespace {

// One tick of the BIOS clock, the idle step of polling loops.
constexpr int kIdleMs = 55;

struct Keyboard {
  std::deque<KeyWord> buffer;
  uint8_t shift_flags = 0;
  bool break_check = false;
  bool break_pending = false;
};

Keyboard& Kb() {
  static Keyboard kb;
  return kb;
}

KeyWord TakeKey() {
  Keyboard& kb = Kb();
  while (kb.buffer.empty()) {
    TheBackend().Present();
    TheBackend().WaitInput(-1, true, -1);
  }
  KeyWord k = kb.buffer.front();
  kb.buffer.pop_front();
  // A break read with the check off has been seen as a key and is over; with
  // the check on it stays pending for the toolkit's next check.
  if (k == key::kCtrlBreak && !kb.break_check) kb.break_pending = false;
  return k;
}

}  // namespace

namespace internal {
void ResetKeyboard() {
  Kb() = Keyboard{};
}
bool KeyBufferEmpty() {
  return Kb().buffer.empty();
}
}  // namespace internal

void DeliverKey(KeyWord k) {
  Keyboard& kb = Kb();
  if (k == key::kCtrlBreak) kb.break_pending = true;
  kb.buffer.push_back(k);
}

KeyWord BiosReadKey() {
  return TakeKey();
}

KeyWord ReadKey() {
  CheckBreak();
  KeyWord k = TakeKey();
  CheckBreak();
  return k;
}

bool KeyPressed() {
  if (Kb().buffer.empty()) {
    TheBackend().Present();
    TheBackend().WaitInput(0, false, -1);
  }
  return !Kb().buffer.empty();
}

std::optional<KeyWord> PeekKey() {
  if (!KeyPressed()) return std::nullopt;
  return Kb().buffer.front();
}

void FlushKeys() {
  TheBackend().WaitInput(0, false, -1);
  Kb().buffer.clear();
}

void WaitForInput(int timeout_ms, int extra_fd) {
  if (!Kb().buffer.empty()) return;
  TheBackend().Present();
  TheBackend().WaitInput(timeout_ms < 0 ? 0 : timeout_ms, false, extra_fd);
}

void Idle() {
  WaitForInput(kIdleMs);
}

uint8_t ShiftFlags() {
  return Kb().shift_flags;
}
void SetShiftFlags(uint8_t flags) {
  Kb().shift_flags = flags;
}

void SetBreakCheck(bool on) {
  Kb().break_check = on;
}
bool BreakCheck() {
  return Kb().break_check;
}
bool BreakPending() {
  return Kb().break_pending;
}

void CheckBreak() {
  if (Kb().break_check && Kb().break_pending) Halt(255);
}

}  // namespace pc
