#include "platform/pc/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace pc {
namespace {

TEST(DosError, ErrnoTable) {
  struct Case {
    int err;
    uint16_t dos;
  };
  const Case cases[] = {
      {ENOENT, 2},   {ENOTDIR, 3},      {ENAMETOOLONG, 3}, {EMFILE, 4}, {ENFILE, 4},
      {EACCES, 5},   {EPERM, 5},        {EROFS, 5},        {EISDIR, 5}, {ETXTBSY, 5},
      {EBUSY, 5},    {ENOTEMPTY, 5},    {EBADF, 6},        {ENOMEM, 8}, {E2BIG, 8},
      {ENOEXEC, 11}, {EXDEV, 17},       {ENOMEDIUM, 21},   {ENXIO, 21}, {ENODEV, 21},
      {EIO, 31},     {EWOULDBLOCK, 32}, {EEXIST, 80},      {EPIPE, 31},
  };
  for (const Case& c : cases) EXPECT_EQ(DosErrorFromErrno(c.err), c.dos) << "errno " << c.err;
}

TEST(DosError, NotReadyIsRaisedOnceAndTheErrnoKept) {
  TakeDriveNotReady();
  EXPECT_EQ(DosFail(EACCES), 5);
  EXPECT_FALSE(TakeDriveNotReady());
  EXPECT_EQ(DosFail(ENOMEDIUM), 21);
  EXPECT_EQ(LastHostErrno(), ENOMEDIUM);
  EXPECT_TRUE(TakeDriveNotReady());
  EXPECT_FALSE(TakeDriveNotReady());
  EXPECT_EQ(DosRefuse(5), 5);
  EXPECT_EQ(LastHostErrno(), 0);
}

}  // namespace
}  // namespace pc
