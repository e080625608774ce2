#include "platform/pc/dos_fault.h"

#include <cerrno>
#include <csignal>

#include "platform/pc/dos_error.h"

namespace pc {
namespace {

uint64_t calls = 0;
uint64_t armed_at = 0;  // 0: nothing armed
DosFault armed = DosFault::kNone;
bool fired = false;

}  // namespace

void ArmDosFault(uint64_t call, DosFault fault) {
  calls = 0;
  armed_at = fault == DosFault::kNone ? 0 : call;
  armed = fault;
  fired = false;
}

void ResetDosCallCount() {
  ArmDosFault(0, DosFault::kNone);
}

uint64_t DosCallCount() {
  return calls;
}

bool DosFaultFired() {
  return fired;
}

namespace internal {

DosFault CountDosCall(bool is_write) {
  ++calls;
  if (armed_at == 0 || calls < armed_at) return DosFault::kNone;
  if ((armed == DosFault::kShortWrite || armed == DosFault::kBadReadBack) && !is_write)
    return DosFault::kNone;
  DosFault f = armed;
  armed_at = 0;
  armed = DosFault::kNone;
  fired = true;
  if (f == DosFault::kKill) raise(SIGKILL);
  return f;
}

uint16_t InjectedDosError() {
  return FaultError(CountDosCall(false));
}

uint16_t FaultError(DosFault f) {
  switch (f) {
    case DosFault::kIoError:
      return DosFail(EIO);
    case DosFault::kDriveNotReady:
      DosRefuse(kDosDriveNotReady);
      return RaiseDriveNotReady();
    default:
      return kDosOk;
  }
}

}  // namespace internal
}  // namespace pc
