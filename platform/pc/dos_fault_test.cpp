#include "platform/pc/dos_fault.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc/dos_file.h"
#include "platform/pc/dos_test_dir.h"

namespace pc {
namespace {

// create, write 8, seek, read, close: five DOS calls.
struct Outcome {
  uint16_t first_error = 0;  // of the first call that failed
  uint32_t written = 0;
  std::string file;
};

class DosFaults : public DosTestDir {
 protected:
  Outcome Workload();
};

Outcome DosFaults::Workload() {
  Outcome o;
  int h = -1;
  uint32_t n = 0, pos = 0;
  char buf[8];
  auto step = [&](uint16_t e) {
    if (e && !o.first_error) o.first_error = e;
  };
  step(DosCreate("WORK.DAT", 0, h));
  step(DosWrite(h, "ABCDEFGH", 8, o.written));
  step(DosSeek(h, 0, kSeekStart, pos));
  step(DosRead(h, buf, sizeof buf, n));
  step(DosClose(h));
  o.file = HostText("WORK.DAT");
  return o;
}

TEST_F(DosFaults, EachCallCanBeMadeToFail) {
  ResetDosCallCount();
  Outcome clean = Workload();
  ASSERT_EQ(DosCallCount(), 5u);
  EXPECT_EQ(clean.first_error, 0);
  EXPECT_EQ(clean.file, "ABCDEFGH");
  EXPECT_FALSE(DosFaultFired());

  struct Case {
    uint64_t call;
    DosFault fault;
    uint16_t error;
    uint32_t written;
    const char* file;
  };
  const Case cases[] = {
      {1, DosFault::kIoError, kDosGeneralFailure, 0, ""},
      {2, DosFault::kIoError, kDosGeneralFailure, 0, ""},
      {2, DosFault::kDriveNotReady, kDosDriveNotReady, 0, ""},
      {4, DosFault::kDriveNotReady, kDosDriveNotReady, 8, "ABCDEFGH"},
      {2, DosFault::kShortWrite, 0, 4, "ABCD"},
      {1, DosFault::kShortWrite, 0, 4, "ABCD"},      // waits for the first write
      {5, DosFault::kShortWrite, 0, 8, "ABCDEFGH"},  // no write left: never fires
  };
  for (const Case& c : cases) {
    std::filesystem::remove(Host("WORK.DAT"));
    TakeDriveNotReady();
    ArmDosFault(c.call, c.fault);
    Outcome o = Workload();
    EXPECT_EQ(o.first_error, c.error) << c.call;
    EXPECT_EQ(o.written, c.written) << c.call;
    EXPECT_EQ(o.file, c.file) << c.call;
    EXPECT_EQ(TakeDriveNotReady(), c.fault == DosFault::kDriveNotReady) << c.call;
    EXPECT_EQ(DosFaultFired(), c.call != 5) << c.call;
  }
}

}  // namespace
}  // namespace pc
