// The machine's drive letters, each a folder of the host.
//
// Configured by ZEB_DRIVE_<L>=folder[,kind][,free=bytes] for L in A..Z, e.g.
//   ZEB_DRIVE_A=/srv/dist,fd1440   ZEB_DRIVE_D=/mnt/data,free=100000
// kind is one of fixed (the default), fd360, fd720, fd1200, fd1440, floppy,
// removable, ram, other, or subst:L (a drive that stands for drive L, as SUBST
// and ASSIGN made them). free= fixes the free space that DiskFree reports.
// Without ZEB_DRIVE_C, drive C is the host's root folder "/", so that every
// host path has a DOS name and the current drive is always C unless other
// drives are mapped; ZEB_DRIVE_C= (empty) leaves C out.
//
// The current drive is the drive whose folder is the longest prefix of the
// process's working directory (0 when none is). The current directory of the
// current drive is the process's working directory; every other drive keeps
// its own, starting at its root, as DOS does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pc {

enum class DriveKind : uint8_t {
  kFixed,
  kFd360,
  kFd720,
  kFd1200,
  kFd1440,
  kFloppy,
  kRemovable,
  kRam,
  kSubst,
  kOther,
};

struct Drive {
  char letter = 0;   // 'A'..'Z'
  std::string root;  // absolute host folder, no trailing '/' (but "/")
  DriveKind kind = DriveKind::kFixed;
  char subst_of = 0;                   // for kSubst: the drive it stands for
  std::optional<uint64_t> free_bytes;  // free= override
  std::string cwd;                     // host folder of its current directory
};

// Reads the ZEB_DRIVE_ settings again (tests change the environment).
void ReloadDriveMap();

// The drive of a letter (either case), or null when it is not mapped.
const Drive* FindDrive(char letter);

// The mapped letters in order.
std::vector<char> DriveLetters();

// The current drive's letter, or 0 when the working directory lies outside
// every drive.
char CurrentDrive();

// Makes `letter` the current drive: the process moves to that drive's
// current directory. DOS error 15 for an unmapped letter.
uint16_t SetCurrentDrive(char letter);

// The drive whose folder holds the host path `host` (longest prefix), or null.
const Drive* DriveOfHostPath(const std::string& host);

// Sets a drive's current directory (a host folder inside its root). For the
// current drive this changes the process's working directory.
uint16_t SetDriveCwd(char letter, const std::string& host_dir);

// The host folder of a drive's current directory.
std::string DriveCwd(const Drive& drive);

// What DOS reports of a drive's medium: the media byte of function 1Ch and
// the drive parameter block of function 32h. Floppy kinds give the standard
// formats' values (the block's highest-cluster field: 355, 714, 2372, 2848);
// the other kinds give values that only their class depends on (fixed: media
// F8h; RAM disk: one FAT; removable: media FDh without 2 sectors per FAT;
// other: media F0h without the 1.44 MB size). A substituted drive reports
// the block of the drive it stands for, whose drive number then differs from
// its own.
struct DriveParams {
  uint8_t media = 0;      // function 1Ch
  uint8_t dpb_drive = 0;  // 0 = A
  uint8_t dpb_media = 0;
  uint8_t fat_count = 0;
  uint16_t max_cluster = 0;  // highest cluster number
  uint16_t sectors_per_fat = 0;
};

// Nullopt for a letter that is not mapped (or a substitution that leads to
// no drive).
std::optional<DriveParams> GetDriveParams(char letter);

// Free bytes on a drive: the free= override, else what statvfs gives an
// unprivileged user. DOS error 15 for an unmapped letter.
uint16_t DiskFree(char letter, uint64_t& bytes);

}  // namespace pc
