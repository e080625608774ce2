#include "platform/pc/dos_name.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <vector>

#include "platform/pc/dos_error.h"
#include "platform/pc/drive_map.h"

namespace pc {
namespace {

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

std::string Join(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

std::string Parent(const std::string& dir, const std::string& root) {
  if (dir == root) return dir;
  size_t slash = dir.rfind('/');
  return slash == 0 ? std::string("/") : dir.substr(0, slash);
}

// The entry of `dir` that `name` designates: `name` itself when it exists,
// else the one entry equal to it but for case. DOS 2 when none, 5 when
// several; a folder that cannot be read is a missing path (3), unless no
// handle was free to read it (4).
uint16_t FindEntry(const std::string& dir, std::string_view name, std::string& found) {
  struct stat st;
  if (lstat(Join(dir, name).c_str(), &st) == 0) {
    found = name;
    return kDosOk;
  }
  DIR* d = opendir(dir.c_str());
  if (!d) return errno == EMFILE || errno == ENFILE ? kDosTooManyOpenFiles : kDosPathNotFound;
  int matches = 0;
  while (dirent* e = readdir(d)) {
    if (SameIgnoringCase(e->d_name, name)) {
      found = e->d_name;
      ++matches;
    }
  }
  closedir(d);
  if (matches == 0) return kDosFileNotFound;
  return matches == 1 ? kDosOk : kDosAccessDenied;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string DosUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Upper(c);
  return out;
}

uint16_t ResolveDosName(std::string_view dos_name, NameUse use, std::string& host,
                        char* drive_letter) {
  host.clear();
  std::string_view rest = dos_name;
  const Drive* drive = nullptr;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = FindDrive(rest[0]);
    if (!drive) return DosRefuse(kDosInvalidDrive);
    rest.remove_prefix(2);
  } else {
    drive = FindDrive(CurrentDrive());
  }
  if (drive_letter) *drive_letter = drive ? drive->letter : 0;
  const std::string root = drive ? drive->root : std::string("/");
  std::string dir;
  if (!rest.empty() && IsSeparator(rest[0])) {
    dir = root;
  } else if (drive) {
    dir = DriveCwd(*drive);
  } else {
    char buf[PATH_MAX];
    dir = getcwd(buf, sizeof buf) ? buf : "/";
  }

  std::vector<std::string_view> parts;
  while (!rest.empty()) {
    size_t i = 0;
    while (i < rest.size() && !IsSeparator(rest[i])) ++i;
    if (i > 0) parts.push_back(rest.substr(0, i));
    rest.remove_prefix(i < rest.size() ? i + 1 : i);
  }
  const bool names_folder = dos_name.empty() || IsSeparator(dos_name.back()) ||
                            (dos_name.size() == 2 && dos_name[1] == ':');

  for (size_t i = 0; i < parts.size(); ++i) {
    std::string_view part = parts[i];
    bool last = i + 1 == parts.size() && !names_folder;
    if (part == ".") continue;
    if (part == "..") {
      dir = Parent(dir, root);
      continue;
    }
    if (part.find_first_of("*?") != std::string_view::npos || part.find('\0') != part.npos)
      return DosRefuse(kDosPathNotFound);
    std::string found;
    uint16_t err = FindEntry(dir, part, found);
    if (last) {
      if (err == kDosFileNotFound && use == NameUse::kCreate)
        found = part;
      else if (err != kDosOk)
        return DosRefuse(err);
      host = Join(dir, found);
      return kDosOk;
    }
    if (err == kDosFileNotFound) return DosRefuse(kDosPathNotFound);
    if (err != kDosOk) return DosRefuse(err);
    dir = Join(dir, found);
    if (!IsDirectory(dir)) return DosRefuse(kDosPathNotFound);
  }
  if (!IsDirectory(dir)) return DosRefuse(kDosPathNotFound);
  host = dir;
  return kDosOk;
}

std::string DosPathOfHost(const std::string& host, char letter) {
  const Drive* d = letter ? FindDrive(letter) : DriveOfHostPath(host);
  if (!d) return {};
  if (d->root != "/" && !(host.starts_with(d->root) &&
                          (host.size() == d->root.size() || host[d->root.size()] == '/')))
    return {};
  std::string out{d->letter, ':'};
  std::string_view tail = std::string_view(host).substr(d->root == "/" ? 0 : d->root.size());
  if (tail.empty()) tail = "/";
  for (char c : tail) out.push_back(c == '/' ? '\\' : Upper(c));
  return out;
}

uint16_t DosFullPath(std::string_view dos_name, std::string& full) {
  full.clear();
  std::string host;
  char letter = 0;
  if (uint16_t e = ResolveDosName(dos_name, NameUse::kCreate, host, &letter)) return e;
  full = DosPathOfHost(host, letter);
  return full.empty() ? DosRefuse(kDosInvalidDrive) : kDosOk;
}

bool IsPrivateFileName(std::string_view dos_name) {
  size_t cut = dos_name.find_last_of("\\/:");
  std::string name = DosUpper(cut == std::string_view::npos ? dos_name : dos_name.substr(cut + 1));
  size_t dot = name.rfind('.');
  std::string_view base = std::string_view(name).substr(0, dot);
  std::string_view ext =
      dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot + 1);
  if (base == "PATIENTS" || base == "PROVIDER" || base == "PTRECNO") return true;
  if (name == "ARCHIVE.DAT" || name == "JUNK.SWP") return true;
  return ext == "SAV" || ext == "MSG" || ext == "DIA";
}

namespace {

// One part (name or extension) of a DOS wildcard match.
bool MatchPart(std::string_view mask, std::string_view part) {
  size_t p = 0;
  for (char m : mask) {
    if (m == '*') return true;
    if (m == '?') {
      if (p < part.size()) ++p;
      continue;
    }
    if (p >= part.size() || Upper(m) != Upper(part[p])) return false;
    ++p;
  }
  return p == part.size();
}

void SplitExtension(std::string_view s, std::string_view& base, std::string_view& ext) {
  size_t dot = (s == "." || s == "..") ? std::string_view::npos : s.rfind('.');
  base = s.substr(0, dot);
  ext = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
}

}  // namespace

bool DosWildcardMatch(std::string_view mask, std::string_view name) {
  std::string_view mbase, mext, nbase, next;
  SplitExtension(mask, mbase, mext);
  SplitExtension(name, nbase, next);
  return MatchPart(mbase, nbase) && MatchPart(mext, next);
}

}  // namespace pc
