/*
 * Runs file operations as DOS calls on a DosFileRef and turns their results into engine status
 * codes. MakeDosFileRef fills a ref first, a create or open call then gives it a handle, and a
 * close puts the handle back to -1. Outcome judges a result by the shared CriticalErrorFlag, then
 * by the caller's error table, and falls back to kErrDos with DosErrorCode and DosFunctionNumber.
 * Sequential transfers move the handle's file position, while the positioned ones carry their own
 * and work in pieces.
 */
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "keyfile/arena_internal.h"
#include "keyfile/dosfile_internal.h"
#include "keyfile/status.h"
#include "platform/pc/dos_error.h"
#include "platform/pc/dos_file.h"

namespace keyfile {

namespace {

// DOS functions, as DosFunctionNumber reports them.
constexpr uint8_t kFnCreate = 0x3C;
constexpr uint8_t kFnOpen = 0x3D;
constexpr uint8_t kFnClose = 0x3E;
constexpr uint8_t kFnRead = 0x3F;
constexpr uint8_t kFnWrite = 0x40;
constexpr uint8_t kFnDelete = 0x41;
constexpr uint8_t kFnSeek = 0x42;
constexpr uint8_t kFnCommit = 0x45;
constexpr uint8_t kFnRename = 0x56;
constexpr uint8_t kFnLock = 0x5C;

constexpr int32_t kPiece = 65520;
constexpr int32_t kZeroPiece = 1024;

using Mapping = std::initializer_list<std::pair<uint16_t, int16_t>>;

// The engine's view of a DOS call's outcome.
bool Outcome(uint16_t dos, uint8_t function, Mapping mapping = {}) {
  // This comes before the success test, so a call that returned kDosOk still fails when the drive
  // was not ready. Callers that got a handle must therefore close it when Outcome is false.
  if (CheckCriticalError()) return false;
  if (dos == pc::kDosOk) return true;
  for (const auto& [from, code] : mapping) {
    // A mapped error leaves DosErrorCode and DosFunctionNumber as they were; only the kErrDos
    // fallback below sets them.
    if (dos == from) return Fail(code);
  }
  if (dos == pc::kDosInvalidHandle) return Fail(kErrInvalidHandle);
  DosErrorCode = static_cast<int16_t>(dos);
  DosFunctionNumber = function;
  return Fail(kErrDos);
}

std::string_view NameOf(const DosFileRef& ref) {
  return ref.name;
}

bool NameUsable(const DosFileRef& ref) {
  if (ref.name_too_long) return Fail(kErrPathNotFound);
  return true;
}

// A Mapping does not own its pairs; at namespace scope the arrays behind these tables last as long
// as the program. Creating in a missing folder gives kErrPathNotFound, while the open table turns
// the same DOS error into kErrFileNotFound.
const Mapping kCreateErrors = {{pc::kDosPathNotFound, kErrPathNotFound},
                               {pc::kDosTooManyOpenFiles, kErrTooManyFiles}};
const Mapping kOpenErrors = {{pc::kDosFileNotFound, kErrFileNotFound},
                             {pc::kDosPathNotFound, kErrFileNotFound},
                             {pc::kDosTooManyOpenFiles, kErrTooManyFiles},
                             {pc::kDosInvalidAccess, kErrInvalidAccess}};
const Mapping kMissingErrors = {{pc::kDosFileNotFound, kErrFileNotFound},
                                {pc::kDosPathNotFound, kErrFileNotFound}};

}  // namespace

// Returns true when there was an error, the reverse of the other operations here. The flag is
// cleared as it is reported, so one condition fails one call and not the next one too.
bool CheckCriticalError() {
  if (pc::TakeDriveNotReady()) CriticalErrorFlag = true;
  if (!CriticalErrorFlag) return false;
  CriticalErrorFlag = false;
  Fail(kErrDriveNotReady);
  return true;
}

// Does not close a handle the ref already holds. A name of 64 characters still fits with its final
// zero; one of 65 is stored as empty with name_too_long set, which NameUsable later refuses.
void MakeDosFileRef(DosFileRef& ref, std::string_view name) {
  ref.handle = -1;
  ref.name_too_long = name.size() > kMaxDosName;
  const size_t length = ref.name_too_long ? 0 : name.size();
  std::memcpy(ref.name, name.data(), length);
  ref.name[length] = 0;
}

bool CreateDosFile(DosFileRef& ref) {
  if (!NameUsable(ref)) return false;
  int handle = -1;
  uint16_t dos = pc::DosCreate(NameOf(ref), 0, handle, pc::Privacy::kPrivate);
  // A file truncated in place keeps its mode; the engine's files hold patient
  // data and are owner-only whatever stood there before.
  if (dos == pc::kDosOk) dos = pc::DosMakeOwnerOnly(handle);
  if (!Outcome(dos, kFnCreate, kCreateErrors)) {
    // The file may have been created before the mode change or the drive check failed, so the
    // handle is released here and ref.handle stays untouched.
    if (handle >= 0) pc::DosClose(handle);
    return false;
  }
  ref.handle = static_cast<int16_t>(handle);
  return true;
}

// Opens without truncating, because the content may be cut only once the lock is held. Only a
// missing file goes through CreateDosFile; both ways then meet at the lock, the truncation and the
// mode change. An open error is reported with the create function number and the create table.
bool CreateLockedDosFile(DosFileRef& ref) {
  if (!NameUsable(ref)) return false;
  int handle = -1;
  const uint16_t dos = pc::DosOpen(NameOf(ref), pc::kOpenReadWrite, handle);
  if (dos == pc::kDosFileNotFound) {
    if (!CreateDosFile(ref)) return false;
  } else if (!Outcome(dos, kFnCreate, kCreateErrors)) {
    if (dos == pc::kDosOk) pc::DosClose(handle);
    return false;
  } else {
    ref.handle = static_cast<int16_t>(handle);
  }
  // The order matters: && stops at a refused lock, so the truncation never reaches a file that
  // another opener holds.
  if (LockDosFile(ref) && TruncateDosFile(ref) &&
      Outcome(pc::DosMakeOwnerOnly(ref.handle), kFnCreate, kCreateErrors)) {
    return true;
  }
  handle = ref.handle;
  // Closed directly and not through CloseDosFile, whose Outcome could replace the error that led
  // here.
  pc::DosClose(handle);
  ref.handle = -1;
  return false;
}

bool OpenDosFile(DosFileRef& ref) {
  if (!NameUsable(ref)) return false;
  int handle = -1;
  const uint16_t dos = pc::DosOpen(NameOf(ref), pc::kOpenReadWrite, handle);
  if (!Outcome(dos, kFnOpen, kOpenErrors)) {
    if (dos == pc::kDosOk) pc::DosClose(handle);
    return false;
  }
  ref.handle = static_cast<int16_t>(handle);
  return true;
}

bool CloseDosFile(DosFileRef& ref) {
  const uint16_t dos = pc::DosClose(ref.handle);
  // DOS may leave a handle open when its close fails; it is closed once
  // more, so that a closed block never keeps its data file locked. (Linux
  // releases the descriptor on the first try, and the second one then
  // changes nothing.)
  if (dos != pc::kDosOk) pc::DosClose(ref.handle);
  // The ref counts as closed even when the close failed; the result of the first attempt is what
  // gets reported.
  ref.handle = -1;
  return Outcome(dos, kFnClose);
}

bool DeleteDosFile(const DosFileRef& ref) {
  return NameUsable(ref) && Outcome(pc::DosDelete(NameOf(ref)), kFnDelete, kMissingErrors);
}

bool RenameDosFile(const DosFileRef& ref, std::string_view new_name) {
  if (!NameUsable(ref)) return false;
  if (new_name.size() > kMaxDosName) return Fail(kErrPathNotFound);
  return Outcome(pc::DosRename(NameOf(ref), new_name), kFnRename,
                 {{pc::kDosFileNotFound, kErrFileNotFound},
                  {pc::kDosPathNotFound, kErrFileNotFound},
                  {pc::kDosNotSameDevice, kErrPathNotFound}});
}

bool SeekDosFile(const DosFileRef& ref, int64_t position) {
  uint32_t at = 0;
  if (position < 0 || position > INT32_MAX) {
    // No DOS call is made for such a position; the seek error is passed to Outcome as if DOS had
    // returned it. INT32_MAX itself is still accepted.
    return Outcome(pc::kDosSeekError, kFnSeek);
  }
  return Outcome(pc::DosSeek(ref.handle, static_cast<int32_t>(position), pc::kSeekStart, at),
                 kFnSeek);
}

bool SeekDosFileEnd(const DosFileRef& ref) {
  uint32_t at = 0;
  return Outcome(pc::DosSeek(ref.handle, 0, pc::kSeekEnd, at), kFnSeek);
}

// A short read counts as success, and `got` is 0 at the end of the file; CopyDosFile ends its loop
// on that. `got` is set on failure as well.
bool ReadDosFile(const DosFileRef& ref, uint8_t* buffer, uint16_t count, uint16_t& got) {
  uint32_t moved = 0;
  const bool ok = Outcome(pc::DosRead(ref.handle, buffer, count, moved), kFnRead);
  got = static_cast<uint16_t>(moved);
  return ok;
}

bool ReadDosFileExact(const DosFileRef& ref, uint8_t* buffer, uint16_t count) {
  uint16_t got = 0;
  if (!ReadDosFile(ref, buffer, count, got)) return false;
  if (got < count) return Fail(kErrShortRead);
  return true;
}

bool WriteDosFile(const DosFileRef& ref, const uint8_t* buffer, uint16_t count) {
  // In DOS a write of 0 bytes cuts the file at the current position, so an empty write must not
  // get that far.
  if (count == 0) return true;
  uint32_t put = 0;
  if (!Outcome(pc::DosWrite(ref.handle, buffer, count, put), kFnWrite)) return false;
  if (put < count) return Fail(kErrShortWrite);
  return true;
}

bool TruncateDosFile(const DosFileRef& ref) {
  // Reported under the write function number, since DOS truncates by a write of 0 bytes.
  return Outcome(pc::DosTruncate(ref.handle), kFnWrite);
}

bool TruncateDosFileAt(const DosFileRef& ref, int32_t size) {
  return Outcome(pc::DosTruncateAt(ref.handle, size), kFnWrite);
}

namespace {

// The transfers at a position are positioned DOS calls, one per piece: the
// file position is left alone and no seek is needed. A position beyond what
// DOS can seek to fails as the seek would.
bool PositionUsable(int64_t position) {
  if (position >= 0 && position <= INT32_MAX) return true;
  return Outcome(pc::kDosSeekError, kFnSeek);
}

}  // namespace

bool ReadFileAt(const DosFileRef& ref, int64_t position, int32_t count, uint8_t* buffer) {
  // Checked before the loop too, so that a count of 0 at an unusable position still fails.
  if (!PositionUsable(position)) return false;
  while (count > 0) {
    // Later pieces can start past the limit. From 2147483000 with 70000 bytes, the first piece of
    // 65520 is read, and the next would start at 2147548520, above INT32_MAX, so the read fails
    // there with the first piece already in the buffer.
    if (!PositionUsable(position)) return false;
    const int32_t piece = std::min(count, kPiece);
    uint32_t got = 0;
    if (!Outcome(pc::DosReadAt(ref.handle, static_cast<int32_t>(position), buffer,
                               static_cast<uint32_t>(piece), got),
                 kFnRead)) {
      return false;
    }
    if (got < static_cast<uint32_t>(piece)) return Fail(kErrShortRead);
    buffer += piece;
    position += piece;
    count -= piece;
  }
  return true;
}

namespace {

// Writes `count` bytes from `buffer` at `position`; with `buffer` null, `count`
// zero bytes. Pieces of at most `piece_limit` bytes.
bool WritePieces(const DosFileRef& ref, int64_t position, int32_t count, const uint8_t* buffer,
                 int32_t piece_limit) {
  static const uint8_t zeros[kZeroPiece] = {};
  while (count > 0) {
    if (!PositionUsable(position)) return false;
    const int32_t piece = std::min(count, piece_limit);
    uint32_t put = 0;
    if (!Outcome(
            pc::DosWriteAt(ref.handle, static_cast<int32_t>(position),
                           buffer != nullptr ? buffer : zeros, static_cast<uint32_t>(piece), put),
            kFnWrite)) {
      return false;
    }
    if (put < static_cast<uint32_t>(piece)) return Fail(kErrShortWrite);
    // The zero block is sent again for each piece: 2500 zero bytes go out as 1024, 1024 and 452.
    if (buffer != nullptr) buffer += piece;
    position += piece;
    count -= piece;
  }
  return true;
}

}  // namespace

bool WriteFileAt(const DosFileRef& ref, int64_t position, int32_t count, const uint8_t* buffer) {
  return PositionUsable(position) && WritePieces(ref, position, count, buffer, kPiece);
}

// Writes zeros from `position` on, over existing bytes as well; it does not look for the end of
// the file.
bool ExtendDosFile(const DosFileRef& ref, int64_t position, int32_t count) {
  return PositionUsable(position) && WritePieces(ref, position, count, nullptr, kZeroPiece);
}

bool CommitDosFile(DosFileRef& ref, bool& duplicated) {
  // The commit is an fsync on the handle itself; it never has to reopen.
  duplicated = true;
  return Outcome(pc::DosCommit(ref.handle), kFnCommit);
}

// A missing file gives false without setting an error. Only a name that is too long or a drive
// that is not ready changes the status.
bool ProbeDosFile(const DosFileRef& ref) {
  if (!NameUsable(ref)) return false;
  uint8_t attr = 0;
  const uint16_t dos = pc::DosGetAttr(NameOf(ref), attr);
  if (CheckCriticalError()) return false;
  return dos == pc::kDosOk;
}

bool PathExists(std::string_view name) {
  // Clears any earlier error, so afterwards the status belongs to this probe alone.
  ResetIsamStatus();
  DosFileRef ref;
  MakeDosFileRef(ref, name);
  return ProbeDosFile(ref);
}

bool LockDosFile(const DosFileRef& ref) {
  return Outcome(pc::DosLockExclusive(ref.handle), kFnLock,
                 {{pc::kDosSharingViolation, kErrLocked}});
}

bool CopyDosFile(std::string_view source, std::string_view target, bool delete_source) {
  constexpr int32_t kFullBuffer = 63488;
  constexpr int32_t kBufferGranule = 2048;
  DosFileRef from;
  DosFileRef to;
  MakeDosFileRef(from, source);
  MakeDosFileRef(to, target);
  if (!OpenDosFile(from)) return false;
  int32_t size = 0;
  uint8_t* buffer = nullptr;
  bool ok = CreateDosFile(to);
  if (ok) {
    const int32_t largest = ArenaMaxAvail();
    // Rounds down to whole granules: 10000 free bytes give 4 * 2048 = 8192, and fewer than 2048
    // give 0 and so no buffer. The cap of 63488 is 31 granules and fits the uint16_t counts of the
    // read and write calls.
    size = largest >= kFullBuffer ? kFullBuffer : largest / kBufferGranule * kBufferGranule;
    if (size > 0) buffer = static_cast<uint8_t*>(ArenaGet(size));
    if (buffer == nullptr) ok = Fail(kErrPositionScale);
  }
  while (ok) {
    uint16_t got = 0;
    ok = ReadDosFile(from, buffer, static_cast<uint16_t>(size), got);
    if (!ok || got == 0) break;
    ok = WriteDosFile(to, buffer, got);
  }
  // The copy must be on disk before its source may go.
  bool duplicated = true;
  if (ok && delete_source) ok = CommitDosFile(to, duplicated);
  ArenaFree(buffer, size);
  if (!ok) {
    // Keeps the error that stopped the copy; the closes below could otherwise replace it.
    const KeptIsamStatus kept;
    CloseDosFile(from);
    if (to.handle >= 0) CloseDosFile(to);
    return false;
  }
  bool closed = CloseDosFile(from);
  // CloseDosFile stands left of && so that the target is closed even when closing the source
  // failed.
  if (to.handle >= 0) closed = CloseDosFile(to) && closed;
  if (!closed) return false;
  // The source is deleted last, after the commit and both closes have succeeded.
  return !delete_source || DeleteDosFile(from);
}

void DeleteDosFileQuietly(std::string_view name) {
  // Lives until the function returns, so the outcome of the delete does not reach the caller's
  // status.
  const KeptIsamStatus kept;
  DosFileRef ref;
  MakeDosFileRef(ref, name);
  DeleteDosFile(ref);
}

}  // namespace keyfile
