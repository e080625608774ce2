#include "platform/pc/dos_find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/pc/dos_error.h"
#include "platform/pc/dos_fault.h"
#include "platform/pc/dos_file_internal.h"
#include "platform/pc/dos_file.h"
#include "platform/pc/dos_name.h"
#include "platform/pc/drive_map.h"

namespace pc {
namespace {

constexpr uint8_t kSelective = kAttrHidden | kAttrSystem | kAttrDirectory;

uint16_t TakeNext(SearchRec& rec) {
  if (rec.pending.empty()) return DosRefuse(kDosNoMoreFiles);
  SearchRec::Entry e = std::move(rec.pending.front());
  rec.pending.erase(rec.pending.begin());
  rec.name = std::move(e.name);
  rec.attr = e.attr;
  rec.size = e.size;
  rec.date = e.date;
  rec.time = e.time;
  return kDosOk;
}

// "." and ".." first, then by name.
bool Before(const SearchRec::Entry& x, const SearchRec::Entry& y) {
  const bool xdots = x.name == "." || x.name == "..";
  const bool ydots = y.name == "." || y.name == "..";
  if (xdots != ydots) return xdots;
  return x.name < y.name;
}

}  // namespace

uint16_t DosFindNext(SearchRec& rec) {
  if (uint16_t injected = internal::InjectedDosError()) return injected;
  return TakeNext(rec);
}

uint16_t DosFindFirst(std::string_view mask, uint8_t attr, SearchRec& rec) {
  if (uint16_t injected = internal::InjectedDosError()) return injected;
  rec = SearchRec{};
  size_t cut = mask.find_last_of("\\/");
  if (cut == std::string_view::npos && mask.size() >= 2 && mask[1] == ':') cut = 1;
  std::string_view folder =
      cut == std::string_view::npos ? std::string_view() : mask.substr(0, cut + 1);
  std::string_view pattern = cut == std::string_view::npos ? mask : mask.substr(cut + 1);
  if (attr == kAttrVolume) return DosRefuse(kDosNoMoreFiles);

  std::string dir;
  char letter = 0;
  uint16_t e = ResolveDosName(folder, NameUse::kExisting, dir, &letter);
  if (e == kDosFileNotFound) e = kDosPathNotFound;
  if (e) return e;
  const Drive* drive = FindDrive(letter);
  const bool at_root = drive ? dir == drive->root : dir == "/";

  DIR* d = opendir(dir.c_str());
  if (!d) return DosFail(errno);
  while (dirent* ent = readdir(d)) {
    std::string_view name = ent->d_name;
    const bool dots = name == "." || name == "..";
    if (dots && at_root) continue;
    if (!DosWildcardMatch(pattern, name)) continue;
    std::string host = dir + (dir == "/" ? "" : "/") + std::string(name);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) continue;  // a dangling link is no file to DOS
    const uint8_t a = dots ? kAttrDirectory : internal::HostAttrs(host, st);
    if ((a & kSelective & ~attr) != 0) continue;
    SearchRec::Entry entry{DosUpper(name), a,
                           st.st_size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(st.st_size),
                           0, 0};
    if (S_ISDIR(st.st_mode)) entry.size = 0;
    DosDateTime(st.st_mtime, entry.date, entry.time);
    rec.pending.push_back(std::move(entry));
  }
  closedir(d);
  std::sort(rec.pending.begin(), rec.pending.end(), Before);
  return TakeNext(rec);
}

}  // namespace pc
