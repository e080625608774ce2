#include "shell/drive_class.h"

#include <cctype>

namespace shell {

DriveClassCode ClassOfParams(uint8_t drive, const std::optional<pc::DriveParams>& params,
                             char& subst_letter) {
  subst_letter = 0;
  if (!params) return kDriveInvalid;
  if (params->dpb_drive != drive) {
    subst_letter = static_cast<char>('A' + params->dpb_drive);
    return kDriveSubstituted;
  }
  if (params->fat_count == 1) return kDriveRam;
  // From DOS 4 on, the media byte FFh of function 1Ch says only "look in the
  // parameter block".
  const uint8_t media = params->media == 0xFF ? params->dpb_media : params->media;
  if (media == 0xF8) return kDriveFixed;
  if (media == 0xFD && params->sectors_per_fat != 2) return kDriveOtherRemovable;
  if (media >= 0xF9) {
    switch (params->max_cluster) {
      case 355:
        return kDrive360;
      case 714:
      case 1423:
        return kDrive720;
      case 2372:
        return kDrive1200;
      default:
        return kDriveOtherFloppy;
    }
  }
  if (media == 0xF0 && params->max_cluster == 2848) return kDrive1440;
  return kDriveUnclassified;
}

DriveClassCode DriveClass(char letter, char& subst_letter) {
  subst_letter = 0;
  const int upper = std::toupper(static_cast<unsigned char>(letter));
  if (upper < 'A' || upper > 'Z') return kDriveInvalid;
  return ClassOfParams(static_cast<uint8_t>(upper - 'A'),
                       pc::GetDriveParams(static_cast<char>(upper)), subst_letter);
}

bool IsFloppyDrive(char letter) {
  char next = 0;
  DriveClassCode code = DriveClass(letter, next);
  // A cycle of substitutions cannot hold more drives than there are letters.
  for (int step = 0; code == kDriveSubstituted && step < 26; ++step) code = DriveClass(next, next);
  return code <= kDriveOtherFloppy;
}

}  // namespace shell
