// DOS error numbers, as the DOS file services return them, and the one place
// where a Linux errno becomes one.
//
// Every DOS call of this layer returns 0 for success or one of these numbers;
// the raw errno of the last failure is kept beside it for diagnostics.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

inline constexpr uint16_t kDosOk = 0;
inline constexpr uint16_t kDosInvalidFunction = 1;
inline constexpr uint16_t kDosFileNotFound = 2;
inline constexpr uint16_t kDosPathNotFound = 3;
inline constexpr uint16_t kDosTooManyOpenFiles = 4;
inline constexpr uint16_t kDosAccessDenied = 5;
inline constexpr uint16_t kDosInvalidHandle = 6;
inline constexpr uint16_t kDosNoMemory = 8;
inline constexpr uint16_t kDosBadFormat = 11;
inline constexpr uint16_t kDosInvalidAccess = 12;
inline constexpr uint16_t kDosInvalidDrive = 15;
inline constexpr uint16_t kDosRemoveCurrentDir = 16;
inline constexpr uint16_t kDosNotSameDevice = 17;
inline constexpr uint16_t kDosNoMoreFiles = 18;
inline constexpr uint16_t kDosDriveNotReady = 21;
inline constexpr uint16_t kDosSeekError = 25;
inline constexpr uint16_t kDosWriteFault = 29;
inline constexpr uint16_t kDosGeneralFailure = 31;
inline constexpr uint16_t kDosSharingViolation = 32;
inline constexpr uint16_t kDosFileExists = 80;

// The DOS error for an errno. ENOSPC, EDQUOT and EFBIG give 5 here; a write
// that meets them reports a short count instead (see DosWrite). EINTR never
// reaches this table: the calls retry it.
uint16_t DosErrorFromErrno(int err);

// Records `err` as the last host error and returns its DOS error. An errno
// that means "drive not ready" also raises the not-ready condition.
uint16_t DosFail(int err);

// A refusal made by this layer itself (read-only file, name clash): no errno.
uint16_t DosRefuse(uint16_t dos);

// The errno behind the last failed DOS call (0 when the failure had none,
// e.g. a read-only refusal made by this layer itself).
int LastHostErrno();

// Raises the "drive not ready" condition, as the critical-error handler
// would, and returns kDosDriveNotReady.
uint16_t RaiseDriveNotReady();

// Reads and clears the "drive not ready" condition. The keyed-file engine
// polls it after every DOS call, as it would its critical-error flag.
bool TakeDriveNotReady();

// "DOS error N (what it means)", for messages that name a failed call.
std::string DescribeDosError(uint16_t dos);

}  // namespace pc
