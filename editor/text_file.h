// Whole-file reads and saves of the notes editor's text files.
//
// A save never leaves a half-written file under the file's name: the bytes
// go to a new file (owner-only) in the same folder, which is committed to
// the disk and only then renamed over the name. With a backup, the old file
// first gets the second name NAME.BAK (an older NAME.BAK is deleted), so at
// every moment NAME holds the old or the new text whole, and after the save
// NAME.BAK holds the old one. A file saved over keeps its permissions; new
// files and backups are owner-only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

// NAME with the extension of its last component replaced by BAK (a name
// without one gets .BAK); a dot in a folder name is no extension.
std::string BackupName(std::string_view name);

// Which step of a save failed, for the message.
enum class SaveStep : uint8_t { kNone, kOpen, kWrite, kClose };

struct SaveResult {
  uint16_t dos_error = 0;  // 0: saved
  SaveStep step = SaveStep::kNone;
};

// The message for a save that failed at `step`.
std::string_view SaveFailureMessage(SaveStep step);

SaveResult SaveFileWhole(std::string_view name, std::string_view bytes, bool backup);

// Reads a whole regular file of at most `limit` bytes (more is cut to
// `limit`, and `size` tells the true size). DOS 5 for a folder, device or
// FIFO (never opened); `missing` when the file does not exist (no error).
struct ReadResult {
  uint16_t dos_error = 0;
  bool open_failed = false;  // the error came from finding or opening the file
  bool close_failed = false;
  bool missing = false;
  uint64_t size = 0;
  std::vector<uint8_t> bytes;
};
ReadResult ReadFileWhole(std::string_view name, uint32_t limit);

}  // namespace editor
