// Test facility: make one chosen DOS call fail.
//
// Every DOS call of this layer (open, create, read, write, seek, close,
// commit, truncate, rename, delete, attributes, directories, find) counts
// itself, numbered 1, 2, 3 ... from the last ArmDosFault or
// ResetDosCallCount. A fault armed at call n fires at the first call numbered
// n or later that can take it: an I/O error or a drive that is not ready at
// any call, a short write or a bad read-back only at a write. It fires once. A fault sweep runs
// a workload once to learn DosCallCount(), then again with a fault at every n.
//
// When no fault is armed a DOS call pays one counter increment and one test.
#pragma once

#include <cstdint>

namespace pc {

enum class DosFault : uint8_t {
  kNone,
  kShortWrite,     // the write moves half its count (rounded down) and says so
  kIoError,        // the call fails with EIO (DOS 31) and has no effect
  kDriveNotReady,  // the call fails with DOS 21 and raises the not-ready condition
  kBadReadBack,    // at a write only: the bytes land, but the verify read-back differs
  kKill,           // the process is killed (SIGKILL) before the call has any effect
};

// Arms `fault` for call number `call` (1 = the next call) and restarts the count.
void ArmDosFault(uint64_t call, DosFault fault);
// Disarms any fault and restarts the count.
void ResetDosCallCount();
// DOS calls made since the count restarted.
uint64_t DosCallCount();
// Whether the armed fault has fired.
bool DosFaultFired();

namespace internal {

// Counts one DOS call and returns the fault it must suffer, if any.
// `is_write` tells whether the call can take a short write or a bad read-back.
DosFault CountDosCall(bool is_write);

// Counts one DOS call that cannot take a short write; returns the DOS error
// of the injected fault (31 or 21, the latter raising the not-ready
// condition), or 0.
uint16_t InjectedDosError();

// The DOS error a fault gives a call that suffers it (0 for kNone and
// kShortWrite, which is no error).
uint16_t FaultError(DosFault f);

}  // namespace internal
}  // namespace pc
