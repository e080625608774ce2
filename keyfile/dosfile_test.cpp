// The file layer: DOS errors turned into engine codes.
#include <gtest/gtest.h>

#include <functional>

#include "keyfile/dosfile_internal.h"
#include "keyfile/status.h"
#include "keyfile/test_support.h"
#include "platform/pc/dos_fault.h"

namespace keyfile {
namespace {

// Each test starts with F.BIN, 100 bytes of value 7, open in f_. TearDown closes it only while the
// handle is not -1, so a test may close it itself.
class DosFileTest : public pc::DosTestDir {
 protected:
  void SetUp() override {
    pc::DosTestDir::SetUp();
    WriteBytes("F.BIN", std::vector<uint8_t>(100, 7));
    MakeDosFileRef(f_, "F.BIN");
    ASSERT_TRUE(OpenDosFile(f_));
  }
  void TearDown() override {
    if (f_.handle >= 0) CloseDosFile(f_);
    pc::DosTestDir::TearDown();
  }
  DosFileRef f_;
  // Large enough for the 65521-byte transfers, which need one byte more than a full piece.
  uint8_t buffer_[65536] = {};
};

TEST_F(DosFileTest, ConditionsOnNames) {
  DosFileRef missing, nodir, longname, target;
  MakeDosFileRef(missing, "MISSING.BIN");
  MakeDosFileRef(nodir, "NODIR/X.BIN");
  // One character more than kMaxDosName, so NameUsable refuses it before any DOS call.
  MakeDosFileRef(longname, std::string(65, 'N'));
  WriteBytes("T.BIN", {1, 2, 3});
  const struct {
    const char* what;
    std::function<bool()> call;
    int16_t code;
  } cases[] = {
      {"open a missing file", [&] { return OpenDosFile(missing); }, kErrFileNotFound},
      {"open in a missing folder", [&] { return OpenDosFile(nodir); }, kErrFileNotFound},
      {"create in a missing folder", [&] { return CreateDosFile(nodir); }, kErrPathNotFound},
      {"delete a missing file", [&] { return DeleteDosFile(missing); }, kErrFileNotFound},
      {"rename a missing file", [&] { return RenameDosFile(missing, "Y.BIN"); }, kErrFileNotFound},
      {"a name of 65 characters", [&] { return CreateDosFile(longname); }, kErrPathNotFound},
      {"rename onto an existing file", [&] { return RenameDosFile(f_, "T.BIN"); }, kErrDos},
  };
  // The rename onto T.BIN must stay the last case. It is the only one without a table row, so it
  // alone sets the DosErrorCode and DosFunctionNumber checked after the loop.
  for (const auto& c : cases) {
    // A failure stays set until it is reset, so without this a case could pass on the code of the
    // one before.
    ResetIsamStatus();
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(IsamError, c.code) << c.what;
  }
  EXPECT_EQ(DosErrorCode, 5);
  EXPECT_EQ(DosFunctionNumber, 0x56);
  EXPECT_EQ(FileBytes("T.BIN"), (std::vector<uint8_t>{1, 2, 3}));
  ResetIsamStatus();
  EXPECT_TRUE(PathExists("F.BIN"));
  // A missing file is an answer and not an error, which is why IsamSuccess is still true below.
  EXPECT_FALSE(PathExists("MISSING.BIN"));
  EXPECT_TRUE(IsamSuccess);
}

// Runs each call under two faults. An I/O error has no row in the tables and must show up as
// kErrDos with DOS error 31 and the call's own function number; a drive that is not ready must
// give kErrDriveNotReady whatever the call.
TEST_F(DosFileTest, FailuresOfEachCall) {
  DosFileRef other;
  MakeDosFileRef(other, "G.BIN");
  bool duplicated = false;
  const struct {
    const char* what;
    std::function<bool()> call;
    uint8_t function;
  } cases[] = {
      {"create", [&] { return CreateDosFile(other); }, 0x3C},
      {"open", [&] { return OpenDosFile(other); }, 0x3D},
      {"close", [&] { return CloseDosFile(f_); }, 0x3E},
      {"read", [&] { return ReadDosFileExact(f_, buffer_, 10); }, 0x3F},
      {"write", [&] { return WriteDosFile(f_, buffer_, 10); }, 0x40},
      {"delete", [&] { return DeleteDosFile(f_); }, 0x41},
      {"seek", [&] { return SeekDosFile(f_, 5); }, 0x42},
      {"commit", [&] { return CommitDosFile(f_, duplicated); }, 0x45},
      {"rename", [&] { return RenameDosFile(f_, "H.BIN"); }, 0x56},
  };
  for (const auto& c : cases) {
    for (pc::DosFault fault : {pc::DosFault::kIoError, pc::DosFault::kDriveNotReady}) {
      // The close case leaves f_ at -1 even though it fails. The file is opened again before the
      // fault is armed, so that the fault meets the call under test and not this open.
      if (f_.handle < 0) {
        ASSERT_TRUE(OpenDosFile(f_));
      }
      ResetIsamStatus();
      // Cleared so that the 31 expected below can only come from this round.
      DosErrorCode = 0;
      pc::ArmDosFault(1, fault);
      EXPECT_FALSE(c.call()) << c.what;
      if (fault == pc::DosFault::kIoError) {
        EXPECT_EQ(IsamError, kErrDos) << c.what;
        EXPECT_EQ(DosErrorCode, 31) << c.what;
        EXPECT_EQ(DosFunctionNumber, c.function) << c.what;
      } else {
        EXPECT_EQ(IsamError, kErrDriveNotReady) << c.what;
        EXPECT_EQ(ErrorClass(), IsamClassLock) << c.what;
      }
      pc::ResetDosCallCount();
    }
  }
}

TEST_F(DosFileTest, ShortTransfersAndBadHandles) {
  ResetIsamStatus();
  // Only 10 of the 20 bytes lie before the end at 100, so the piece comes back short.
  EXPECT_FALSE(ReadFileAt(f_, 90, 20, buffer_));
  EXPECT_EQ(IsamError, kErrShortRead);
  ResetIsamStatus();
  pc::ArmDosFault(1, pc::DosFault::kShortWrite);
  EXPECT_FALSE(WriteFileAt(f_, 0, 10, buffer_));
  EXPECT_EQ(IsamError, kErrShortWrite);
  ResetIsamStatus();
  // A copy of the ref, so that the bad handle leaves f_ open for the checks below.
  DosFileRef closed = f_;
  closed.handle = 999;
  EXPECT_FALSE(ReadDosFileExact(closed, buffer_, 1));
  EXPECT_EQ(IsamError, kErrInvalidHandle);
  // A write of nothing writes nothing: cutting a file is a call of its own.
  ResetIsamStatus();
  // With a count of 0 the piece loop never runs, and the file keeps its 100 bytes.
  EXPECT_TRUE(WriteFileAt(f_, 10, 0, buffer_));
  EXPECT_EQ(std::filesystem::file_size("F.BIN"), 100u);
  // The truncation cuts at the current position, so the seek to 10 has to come first.
  EXPECT_TRUE(SeekDosFile(f_, 10) && TruncateDosFile(f_));
  EXPECT_EQ(std::filesystem::file_size("F.BIN"), 10u);
}

// The cases build on each other: the first write grows F.BIN from 100 to 65521 bytes, which the
// second case needs in order to read them back in full.
TEST_F(DosFileTest, TransfersInPieces) {
  const struct {
    const char* what;
    std::function<bool()> call;
    uint64_t calls;  // one positioned call per piece
  } cases[] = {
      {"65521 bytes written: 65520 and 1", [&] { return WriteFileAt(f_, 0, 65521, buffer_); }, 2},
      {"65521 bytes read back", [&] { return ReadFileAt(f_, 0, 65521, buffer_); }, 2},
      {"2048 zero bytes: 1024 and 1024", [&] { return ExtendDosFile(f_, 0, 2048); }, 2},
      {"1025 zero bytes: 1024 and 1", [&] { return ExtendDosFile(f_, 0, 1025); }, 2},
  };
  for (const auto& c : cases) {
    ResetIsamStatus();
    // Reset just before the call, so the count covers its pieces alone and would show any extra
    // seek.
    pc::ResetDosCallCount();
    EXPECT_TRUE(c.call()) << c.what;
    EXPECT_EQ(pc::DosCallCount(), c.calls) << c.what;
  }
  EXPECT_EQ(FileBytes("F.BIN")[0], 0);
  // A position DOS cannot seek to fails as the seek would.
  ResetIsamStatus();
  // The sum is made in 64 bits, as it would overflow an int. The read reports function 0x42, the
  // seek, because PositionUsable refuses the position before any read is made.
  EXPECT_FALSE(ReadFileAt(f_, int64_t{INT32_MAX} + 1, 1, buffer_));
  EXPECT_EQ(IsamError, kErrDos);
  EXPECT_EQ(DosFunctionNumber, 0x42);
}

// Copies with delete_source set. The 100 bytes fit in one read, the next read returns 0 and ends
// the loop, and the source goes only after the commit and the closes.
TEST_F(DosFileTest, CopyCommitsTheCopyBeforeTheSourceGoes) {
  ResetIsamStatus();
  ASSERT_TRUE(CopyDosFile("F.BIN", "C.BIN", true));
  EXPECT_EQ(FileBytes("C.BIN"), std::vector<uint8_t>(100, 7));
  EXPECT_FALSE(std::filesystem::exists("F.BIN"));
  f_.handle = -1;  // closed by the copy's source
}

}  // namespace
}  // namespace keyfile
