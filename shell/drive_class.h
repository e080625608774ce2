// The kind of a drive, as the swap executor tells a floppy from a disk that
// can take its swap file: from the media byte and the drive parameter block
// that DOS reports for the drive.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc/drive_map.h"

namespace shell {

enum DriveClassCode : uint8_t {
  kDrive360 = 0,
  kDrive720 = 1,
  kDrive1200 = 2,
  kDrive1440 = 3,
  kDriveOtherFloppy = 4,
  kDriveOtherRemovable = 5,
  kDriveFixed = 6,
  kDriveRam = 7,
  kDriveSubstituted = 8,
  kDriveUnclassified = 9,
  kDriveInvalid = 10,
};

// The class of the drive whose own number (0 = A) is `drive` and whose
// medium DOS reports as `params` (nullopt: no such drive). For a substituted
// drive `subst_letter` is the letter of the drive it stands for.
DriveClassCode ClassOfParams(uint8_t drive, const std::optional<pc::DriveParams>& params,
                             char& subst_letter);

// The class of a drive letter (either case).
DriveClassCode DriveClass(char letter, char& subst_letter);

// Codes 0 to 4, following substituted drives to the drive they stand for.
bool IsFloppyDrive(char letter);

}  // namespace shell
