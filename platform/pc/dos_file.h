// DOS file services over POSIX.
//
// A DOS handle is the host file descriptor itself, so handles 0..2 are the
// standard streams as in DOS. Every call returns 0 or a DOS error
// (dos_error.h) and counts as one DOS call for the fault hook (dos_fault.h).
// Every descriptor is opened close-on-exec: a child program inherits none.
// Like DOS, the layer is for one thread: the fault count and the not-ready
// condition are process-wide.
//
// The read-only attribute is the absence of the owner-write bit, and this
// layer refuses writes to such a file itself (open for writing, create over
// it, delete), because a process running as root would otherwise ignore it.
// A folder without the bit likewise takes no new file or folder (DOS 5).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// File attribute bits.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolume = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;

// Open modes: access in bits 0..2, sharing in bits 4..6, bit 7 "not
// inherited" (always so here).
inline constexpr uint8_t kOpenRead = 0x00;
inline constexpr uint8_t kOpenWrite = 0x01;
inline constexpr uint8_t kOpenReadWrite = 0x02;
inline constexpr uint8_t kShareCompat = 0x00;
inline constexpr uint8_t kShareDenyAll = 0x10;
inline constexpr uint8_t kShareDenyWrite = 0x20;
inline constexpr uint8_t kShareDenyRead = 0x30;
inline constexpr uint8_t kShareDenyNone = 0x40;
inline constexpr uint8_t kOpenNoInherit = 0x80;

// Seek origins.
inline constexpr uint8_t kSeekStart = 0;
inline constexpr uint8_t kSeekCurrent = 1;
inline constexpr uint8_t kSeekEnd = 2;

// Who may read a newly created file.
enum class Privacy : uint8_t {
  kByName,   // owner-only when IsPrivateFileName says so, else as the umask allows
  kPrivate,  // owner-only (notes and capture files)
};

// Opens an existing file. Compatibility sharing takes no lock; deny-all,
// deny-write and deny-read take an exclusive advisory lock and deny-none a
// shared one, so that a conflicting second open fails with DOS 32. DOS 12
// for an unknown access or sharing value; DOS 5 for a directory or for
// writing a read-only file.
uint16_t DosOpen(std::string_view name, uint8_t mode, int& handle);

// Creates a file, or truncates an existing one (which keeps its mode), and
// opens it for reading and writing. `attr` may hold read-only, hidden,
// system and archive; a read-only new file still gets a writable handle.
// DOS 5 when an existing file is read-only, hidden or system.
uint16_t DosCreate(std::string_view name, uint8_t attr, int& handle,
                   Privacy privacy = Privacy::kByName);

// As DosCreate, but DOS 80 when the file exists.
uint16_t DosCreateNew(std::string_view name, uint8_t attr, int& handle,
                      Privacy privacy = Privacy::kByName);

// Creates a file for this process's own use, or takes over an existing one,
// for a file that must neither be redirected nor shared (a memory image): it
// is never opened through a symbolic link (DOS 5, as for anything that is not
// a plain file), and an exclusive lock is taken before an existing file
// changes at all, so that one another open file holds locked is left whole
// (DOS 32). Then it is emptied, made owner-only (0600) and given `attr`
// (hidden, system, archive), whatever attributes it had. The handle reads
// and writes and holds the lock until it is closed.
uint16_t DosCreateLocked(std::string_view name, uint8_t attr, int& handle);

uint16_t DosClose(int handle);

// Makes an open file readable and writable by its owner only (0600), without
// set-ID bits, so that a file re-created over an older one does not keep the
// older one's wider mode. A file system that keeps no modes (vfat) refuses
// the change for a file of our own: that is no error, there is nothing to
// keep. DOS 5 when the file belongs to another user. Not a DOS service of its
// own: it is not counted for the fault hook.
uint16_t DosMakeOwnerOnly(int handle);

// Reads up to `count` bytes; from a regular file `got` < `count` only at its
// end, from a terminal or pipe whatever one read gives.
uint16_t DosRead(int handle, void* buffer, uint32_t count, uint32_t& got);

// Writes `count` bytes. A full disk (ENOSPC, EDQUOT, EFBIG) is not an error:
// the call succeeds with `put` < `count`, as DOS reports it. A count of 0
// writes nothing; cutting the file is DosTruncate.
uint16_t DosWrite(int handle, const void* buffer, uint32_t count, uint32_t& put);

// DosRead and DosWrite at `position` (0..2^31-1, else DOS 25), in one call
// that leaves the file position where it was; each counts as one DOS call.
uint16_t DosReadAt(int handle, int32_t position, void* buffer, uint32_t count, uint32_t& got);
uint16_t DosWriteAt(int handle, int32_t position, const void* buffer, uint32_t count,
                    uint32_t& put);

// DOS's verify-after-write switch (functions 2Eh and 54h), off at start. While
// it is on, each write to a regular file is forced to the disk, read back and
// compared before DosWrite returns; a flush, read-back or compare that fails
// is DOS 29 (write fault), the bytes written staying in the file. Writes to
// devices, pipes and terminals are not verified, as DOS verifies only disks.
void DosSetVerify(bool on);
bool DosVerify();

// Moves the file position; `position` is the new one. DOS 25 for a position
// outside 0..2^31-1, DOS 1 for an unknown origin.
uint16_t DosSeek(int handle, int32_t offset, uint8_t origin, uint32_t& position);

// Cuts (or extends) the file at the current position.
uint16_t DosTruncate(int handle);
// Cuts (or extends) the file at `size` (0..2^31-1, else DOS 25) in one call
// that leaves the file position where it was.
uint16_t DosTruncateAt(int handle, int32_t size);

// Writes the file's data and size to the disk (fdatasync). A failure is final:
// the kernel may have dropped the unwritten pages, so do not retry.
uint16_t DosCommit(int handle);

// A second handle on the same open file.
uint16_t DosDup(int handle, int& copy);

// Takes an exclusive advisory lock on an open file without waiting; DOS 32
// when another open file holds one. Closing the handle releases it.
uint16_t DosLockExclusive(int handle);

// Deletes a file; DOS 5 for a read-only file or a folder.
uint16_t DosDelete(std::string_view name);

// Renames or moves a file or folder. Never replaces an existing file: DOS 5
// when the new name exists (in any case), DOS 17 across drives.
uint16_t DosRename(std::string_view from, std::string_view to);

// File attributes by name. Hidden, system and archive are kept in the
// extended attribute user.dos.attrib where the file system allows, else in
// a table inside this process.
uint16_t DosGetAttr(std::string_view name, uint8_t& attr);
uint16_t DosSetAttr(std::string_view name, uint8_t attr);

// Size and modification time (DOS date and time words) of an open file.
uint16_t DosFileSize(int handle, uint32_t& size);
uint16_t DosGetFileTime(int handle, uint16_t& date, uint16_t& time);

// DOS date and time words of a host time (local time; years before 1980
// give 1 January 1980, 00:00).
void DosDateTime(int64_t unix_seconds, uint16_t& date, uint16_t& time);

// Folders.
uint16_t DosMkDir(std::string_view name);
uint16_t DosRmDir(std::string_view name);
// Changes the current directory of the named (or current) drive.
uint16_t DosChDir(std::string_view name);
// "\DIR\SUB" of a drive (0 = the current drive), without the letter.
uint16_t DosGetCwd(char drive, std::string& dir);
}  // namespace pc
