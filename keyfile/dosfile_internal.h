// The engine's file layer: DOS file operations with the engine's error codes.
//
// Each operation returns true on success. On failure it sets IsamSuccess :=
// false and IsamError (never sets success), so a failure stays visible until
// the next ResetIsamStatus. DOS error 6 gives 9904; errors without a row of
// their own give 10140 with DosErrorCode and DosFunctionNumber set; a drive
// that is not ready gives 10110 whatever the call.
#pragma once

#include <cstdint>
#include <string_view>

namespace keyfile {

constexpr int kMaxDosName = 64;

struct DosFileRef {
  int16_t handle = -1;  // -1 while closed
  char name[kMaxDosName + 1] = {};
  // A name longer than 64 characters is kept out of every DOS call (9900):
  // cutting it could name another file.
  bool name_too_long = false;
};

// After every DOS call: a drive that was not ready (the critical-error
// condition) becomes 10110, whatever the call itself returned.
bool CheckCriticalError();

// A closed ref for `name`.
void MakeDosFileRef(DosFileRef& ref, std::string_view name);

bool CreateDosFile(DosFileRef& ref);  // an existing file is truncated; 0600 either way
// Creates (or truncates) a data file and takes its exclusive lock first, so
// that a file another opener holds is refused (10330), never truncated. The
// file is owner-only afterwards, as CreateDosFile makes it.
bool CreateLockedDosFile(DosFileRef& ref);
bool OpenDosFile(DosFileRef& ref);  // read/write
bool CloseDosFile(DosFileRef& ref);
bool DeleteDosFile(const DosFileRef& ref);
// Deletes a file whose absence is as good as its deletion; the status is kept.
void DeleteDosFileQuietly(std::string_view name);
bool RenameDosFile(const DosFileRef& ref, std::string_view new_name);  // never replaces
bool SeekDosFile(const DosFileRef& ref, int64_t position);
bool SeekDosFileEnd(const DosFileRef& ref);
bool ReadDosFile(const DosFileRef& ref, uint8_t* buffer, uint16_t count, uint16_t& got);
bool ReadDosFileExact(const DosFileRef& ref, uint8_t* buffer, uint16_t count);
// Writes `count` bytes; a count of 0 writes nothing. Cutting a file is
// TruncateDosFile's alone.
bool WriteDosFile(const DosFileRef& ref, const uint8_t* buffer, uint16_t count);
bool TruncateDosFile(const DosFileRef& ref);                  // at the current position
bool TruncateDosFileAt(const DosFileRef& ref, int32_t size);  // the file position stays
// Transfers at a position, in pieces of at most 65520 bytes (1024 for the
// zero bytes of ExtendDosFile), each one positioned DOS call; the file
// position stays where it was.
bool ReadFileAt(const DosFileRef& ref, int64_t position, int32_t count, uint8_t* buffer);
bool WriteFileAt(const DosFileRef& ref, int64_t position, int32_t count, const uint8_t* buffer);
bool ExtendDosFile(const DosFileRef& ref, int64_t position, int32_t count);  // zero bytes
bool CommitDosFile(DosFileRef& ref, bool& duplicated);                       // to disk (fsync)
bool ProbeDosFile(const DosFileRef& ref);
bool CopyDosFile(std::string_view source, std::string_view target, bool delete_source);
// Takes the exclusive lock of an open data file; another holder gives 10330.
bool LockDosFile(const DosFileRef& ref);

}  // namespace keyfile
