#include "platform/ui/dir_list.h"

#include <algorithm>

#include "platform/pc/dos_file.h"
#include "platform/pc/dos_find.h"
#include "platform/pc/drive_map.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/mouse.h"
#include "platform/ui/commands.h"
#include "platform/ui/date_picture.h"

namespace ui {
namespace {

constexpr size_t kMaxPath = 79;

pc::DateTime FromDos(uint16_t date, uint16_t time) {
  return pc::MakeDateTime(1980 + (date >> 9), std::max(1, (date >> 5) & 15), std::max(1, date & 31),
                          time >> 11, (time >> 5) & 63, (time & 31) * 2);
}

}  // namespace

bool DrivesThenNames(const DirEntry& a, const DirEntry& b) {
  if (a.is_drive != b.is_drive) return a.is_drive;
  return a.name < b.name;
}

DirList::DirList(const pc::Rect& area, const ColourSet& colours)
    : window_(area, colours, kWindowFramed | kWindowClear), order_(DrivesThenNames) {}

uint16_t DirList::Read() {
  entries_.clear();
  for (char letter : pc::DriveLetters())
    entries_.push_back({std::string("[") + letter + ":]", true, false, 0, 0});
  std::string dir;
  const char drive = pc::CurrentDrive();
  if (uint16_t e = pc::DosGetCwd(0, dir)) return e;
  folder_ = std::string(1, drive) + ":" + (dir.empty() ? "\\" : dir);
  pc::SearchRec rec;
  uint16_t e = pc::DosFindFirst("*.*", 0x3F, rec);
  while (e == 0) {
    if (rec.name != ".")
      entries_.push_back(
          {rec.name, false, (rec.attr & pc::kAttrDirectory) != 0, rec.date, rec.time});
    e = pc::DosFindNext(rec);
  }
  if (e != 18) return e;
  std::stable_sort(entries_.begin(), entries_.end(), order_);
  current_ = top_ = 0;
  return 0;
}

std::string DirList::Row(const DirEntry& e) const {
  std::string row = " " + e.name;
  const int width = window_.Area().Cols();
  std::string right;
  if (e.is_dir) {
    right = "<dir> ";
  } else if (!e.is_drive) {
    const pc::DateTime t = FromDos(e.date, e.time);
    right = TodayString("Mm/dd/yy", t) + " " + NowString("Hh:mmt", t) + " ";
  }
  const int room = width - static_cast<int>(right.size());
  if (static_cast<int>(row.size()) > room - 1)
    row.resize(static_cast<size_t>(std::max(0, room - 1)));
  row.resize(static_cast<size_t>(std::max(0, room)), ' ');
  return row + right;
}

void DirList::Draw() {
  window_.Draw();
  const pc::Rect& a = window_.Area();
  const int rows = a.Rows();
  if (current_ < top_) top_ = current_;
  if (current_ >= top_ + rows) top_ = current_ - rows + 1;
  pc::HideMouse();
  for (int r = 0; r < rows; ++r) {
    const int i = top_ + r;
    std::string text =
        i < static_cast<int>(entries_.size()) ? Row(entries_[static_cast<size_t>(i)]) : "";
    text.resize(static_cast<size_t>(a.Cols()), ' ');
    window_.WriteAt(r + 1, 1, text,
                    i == current_ ? window_.Attr(kSelectedColour) : window_.TextAttr());
  }
  // The folder, centred in the frame's top edge, at most 30 characters.
  std::string title = folder_.size() > 30 ? folder_.substr(folder_.size() - 30) : folder_;
  title = " " + title + " ";
  const pc::Rect outer = window_.Outer();
  const int col = outer.left + (outer.Cols() - static_cast<int>(title.size())) / 2;
  pc::TheScreen().Write(outer.top, col, title, window_.Attr(kHeaderColour));
  pc::TheScreen().SetCursor(a.top + current_ - top_, a.left);
  pc::ShowMouse();
}

int DirList::Process() {
  if (uint16_t e = Read()) {
    error_ = 10000 + e;
    return kCmdError;
  }
  for (;;) {
    Draw();
    const int rows = window_.Area().Rows();
    const int last = static_cast<int>(entries_.size()) - 1;
    const pc::KeyWord k = pc::ReadKey();
    if (pc::KeyChar(k) == 0x1B) return kCmdQuit;
    if (k == pc::key::kUp)
      current_ = std::max(0, current_ - 1);
    else if (k == pc::key::kDown)
      current_ = std::min(last, current_ + 1);
    else if (k == pc::key::kPgUp)
      current_ = std::max(0, current_ - rows);
    else if (k == pc::key::kPgDn)
      current_ = std::min(last, current_ + rows);
    else if (k == pc::key::kHome)
      current_ = 0;
    else if (k == pc::key::kEnd)
      current_ = last;
    else if (pc::KeyChar(k) == '\r' && last >= 0) {
      const DirEntry e = entries_[static_cast<size_t>(current_)];
      uint16_t err = 0;
      if (e.is_drive) {
        err = pc::SetCurrentDrive(e.name[1]);
      } else if (e.is_dir) {
        err = pc::DosChDir(e.name);
      } else {
        std::string path = folder_;
        if (path.back() != '\\') path += '\\';
        path += e.name;
        selected_ = path.substr(0, kMaxPath);
        return kCmdSelect;
      }
      if (!err) err = Read();
      if (err) {
        error_ = 10000 + err;
        return kCmdError;
      }
    }
  }
}

}  // namespace ui
