// The directory list: a framed, scrolling pick list of one folder's
// entries, with the drives first, in which the user moves between drives
// and folders and picks a file.
//
// Keys: Up, Down, PgUp, PgDn, Home and End move the highlight; Enter on a
// drive or folder opens it, on a file picks it; Esc leaves. The list works
// in the current drive and folder, which it changes as the user moves: the
// caller puts back what it needs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/colours.h"
#include "platform/ui/window.h"

namespace ui {

struct DirEntry {
  std::string name;  // a file or folder name, or "[L:]" for a drive
  bool is_drive = false;
  bool is_dir = false;
  uint16_t date = 0, time = 0;
};

class DirList {
 public:
  // The list's rows are `area`, framed one cell outside.
  DirList(const pc::Rect& area, const ColourSet& colours);

  // How entries are ordered; by default drives, then all others by name.
  using Order = std::function<bool(const DirEntry&, const DirEntry&)>;
  void SetOrder(Order order) { order_ = std::move(order); }

  // Shows the list and reads keys until a pick (kCmdSelect), Esc (kCmdQuit)
  // or an error reading a folder (kCmdError, with ErrorCode()).
  int Process();
  // The full DOS path of the picked file ("C:\DIR\NAME"), at most 79
  // characters.
  const std::string& SelectedPath() const { return selected_; }
  int ErrorCode() const { return error_; }
  const std::vector<DirEntry>& Entries() const { return entries_; }
  void Erase() { window_.Erase(); }

 private:
  uint16_t Read();
  void Draw();
  std::string Row(const DirEntry& e) const;

  Window window_;
  Order order_;
  std::vector<DirEntry> entries_;
  std::string folder_;  // "C:\DIR"
  int current_ = 0, top_ = 0;
  int error_ = 0;
  std::string selected_;
};

// The default order: drives first, then every other entry by name.
bool DrivesThenNames(const DirEntry& a, const DirEntry& b);

}  // namespace ui
