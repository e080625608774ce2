#include "platform/pc/dos_error.h"

#include <cerrno>
#include <string_view>

namespace pc {
namespace {

int last_errno = 0;
bool drive_not_ready = false;

struct ErrnoRow {
  int err;
  uint16_t dos;
};

// The whole mapping; anything not listed is a general failure.
constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, kDosFileNotFound},       {ENOTDIR, kDosPathNotFound},
    {ENAMETOOLONG, kDosPathNotFound}, {ELOOP, kDosPathNotFound},
    {EMFILE, kDosTooManyOpenFiles},   {ENFILE, kDosTooManyOpenFiles},
    {EACCES, kDosAccessDenied},       {EPERM, kDosAccessDenied},
    {EROFS, kDosAccessDenied},        {EISDIR, kDosAccessDenied},
    {ETXTBSY, kDosAccessDenied},      {EBUSY, kDosAccessDenied},
    {ENOTEMPTY, kDosAccessDenied},    {ENOSPC, kDosAccessDenied},
    {EDQUOT, kDosAccessDenied},       {EFBIG, kDosAccessDenied},
    {EEXIST, kDosFileExists},         {EBADF, kDosInvalidHandle},
    {ENOMEM, kDosNoMemory},           {E2BIG, kDosNoMemory},
    {ENOEXEC, kDosBadFormat},         {EINVAL, kDosInvalidFunction},
    {EXDEV, kDosNotSameDevice},       {EWOULDBLOCK, kDosSharingViolation},
    {ENOMEDIUM, kDosDriveNotReady},   {ENXIO, kDosDriveNotReady},
    {ENODEV, kDosDriveNotReady},      {EIO, kDosGeneralFailure},
};

struct MeaningRow {
  uint16_t dos;
  std::string_view text;
};

constexpr MeaningRow kMeanings[] = {
    {kDosInvalidFunction, "invalid function"},
    {kDosFileNotFound, "file not found"},
    {kDosPathNotFound, "path not found"},
    {kDosTooManyOpenFiles, "too many open files"},
    {kDosAccessDenied, "access denied"},
    {kDosInvalidHandle, "invalid handle"},
    {kDosNoMemory, "not enough memory"},
    {kDosBadFormat, "invalid format"},
    {kDosInvalidAccess, "invalid access code"},
    {kDosInvalidDrive, "invalid drive"},
    {kDosRemoveCurrentDir, "cannot remove the current directory"},
    {kDosNotSameDevice, "not the same device"},
    {kDosNoMoreFiles, "no more files"},
    {kDosDriveNotReady, "drive not ready"},
    {kDosSeekError, "seek error"},
    {kDosGeneralFailure, "general failure"},
    {kDosSharingViolation, "sharing violation"},
    {kDosFileExists, "file exists"},
};

}  // namespace

std::string DescribeDosError(uint16_t dos) {
  std::string_view text = "unknown error";
  for (const MeaningRow& row : kMeanings)
    if (row.dos == dos) text = row.text;
  return "DOS error " + std::to_string(dos) + " (" + std::string(text) + ")";
}

uint16_t DosErrorFromErrno(int err) {
  for (const ErrnoRow& row : kErrnoTable)
    if (row.err == err) return row.dos;
  return kDosGeneralFailure;
}

uint16_t DosFail(int err) {
  last_errno = err;
  uint16_t dos = DosErrorFromErrno(err);
  if (dos == kDosDriveNotReady) drive_not_ready = true;
  return dos;
}

uint16_t DosRefuse(uint16_t dos) {
  last_errno = 0;
  return dos;
}

int LastHostErrno() {
  return last_errno;
}

uint16_t RaiseDriveNotReady() {
  drive_not_ready = true;
  return kDosDriveNotReady;
}

bool TakeDriveNotReady() {
  bool was = drive_not_ready;
  drive_not_ready = false;
  return was;
}

}  // namespace pc
