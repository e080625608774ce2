#include "platform/pc/drive_map.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "platform/pc/dos_error.h"
#include "platform/pc/settings.h"

namespace pc {
namespace {

struct KindName {
  std::string_view name;
  DriveKind kind;
};

constexpr KindName kKindNames[] = {
    {"fixed", DriveKind::kFixed},         {"fd360", DriveKind::kFd360},
    {"fd720", DriveKind::kFd720},         {"fd1200", DriveKind::kFd1200},
    {"fd1440", DriveKind::kFd1440},       {"floppy", DriveKind::kFloppy},
    {"removable", DriveKind::kRemovable}, {"ram", DriveKind::kRam},
    {"other", DriveKind::kOther},
};

constexpr std::string_view kDriveForm =
    "a drive is folder[,kind][,free=bytes] with an existing folder and a kind of fixed, fd360, "
    "fd720, fd1200, fd1440, floppy, removable, ram, other or subst:L; an empty value removes "
    "the drive";

// "folder[,kind][,free=bytes]"; anything else is refused through BadSetting,
// so that a mistyped kind or folder never leaves a drive that is not the
// one meant.
Drive ParseDrive(char letter, std::string_view text) {
  const std::string name = std::string("ZEB_DRIVE_") + letter;
  // `what` in quotes, then why it is refused and the form of a drive.
  auto bad = [&](std::string_view what, std::string_view why) {
    std::string problem = "\"";
    problem.append(what).append("\" ").append(why).append("; ").append(kDriveForm);
    BadSetting(name, text, problem);
  };
  Drive d;
  d.letter = letter;
  size_t comma = text.find(',');
  const std::string folder(text.substr(0, comma));
  char buf[PATH_MAX];
  struct stat st;
  if (folder.empty() || !realpath(folder.c_str(), buf) || ::stat(buf, &st) != 0 ||
      !S_ISDIR(st.st_mode))
    bad(folder, "is not a folder that exists");
  d.root = buf;
  for (std::string_view rest = text; comma != std::string_view::npos;) {
    rest = rest.substr(comma + 1);
    comma = rest.find(',');
    const std::string_view opt = rest.substr(0, comma);
    if (opt.starts_with("free=")) {
      const std::string digits(opt.substr(5));
      char* end = nullptr;
      errno = 0;
      const unsigned long long v = std::strtoull(digits.c_str(), &end, 10);
      if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits[0])) || *end != 0 ||
          errno != 0)
        bad(opt, "is not a number of free bytes");
      d.free_bytes = v;
    } else if (opt.starts_with("subst:") && opt.size() == 7 &&
               std::isalpha(static_cast<unsigned char>(opt[6]))) {
      d.kind = DriveKind::kSubst;
      d.subst_of = static_cast<char>(std::toupper(static_cast<unsigned char>(opt[6])));
    } else {
      const KindName* kind = nullptr;
      for (const KindName& k : kKindNames)
        if (k.name == opt) kind = &k;
      if (kind == nullptr) bad(opt, "is not a drive kind");
      d.kind = kind->kind;
    }
  }
  d.cwd = d.root;
  return d;
}

struct DriveTable {
  std::array<std::optional<Drive>, 26> drives;
};

DriveTable Load() {
  DriveTable t;
  for (char l = 'A'; l <= 'Z'; ++l) {
    const std::optional<std::string> v = DriveSetting(l);
    if (!v) {
      if (l == 'C') t.drives[l - 'A'] = ParseDrive(l, "/");
      continue;
    }
    if (v->empty()) continue;
    t.drives[l - 'A'] = ParseDrive(l, *v);
  }
  return t;
}

DriveTable& Table() {
  static DriveTable table = Load();
  return table;
}

Drive* MutableDrive(char letter) {
  int i = std::toupper(static_cast<unsigned char>(letter)) - 'A';
  if (i < 0 || i >= 26) return nullptr;
  auto& slot = Table().drives[i];
  return slot ? &*slot : nullptr;
}

bool IsUnder(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path[0] == '/';
  return path.starts_with(root) && (path.size() == root.size() || path[root.size()] == '/');
}

std::string ProcessCwd() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

}  // namespace

void ReloadDriveMap() {
  Table() = Load();
}

const Drive* FindDrive(char letter) {
  return MutableDrive(letter);
}

std::vector<char> DriveLetters() {
  std::vector<char> out;
  for (const auto& d : Table().drives)
    if (d) out.push_back(d->letter);
  return out;
}

const Drive* DriveOfHostPath(const std::string& host) {
  const Drive* best = nullptr;
  for (const auto& d : Table().drives)
    if (d && IsUnder(host, d->root) && (!best || d->root.size() > best->root.size())) best = &*d;
  return best;
}

char CurrentDrive() {
  const Drive* d = DriveOfHostPath(ProcessCwd());
  return d ? d->letter : 0;
}

std::string DriveCwd(const Drive& drive) {
  return drive.letter == CurrentDrive() ? ProcessCwd() : drive.cwd;
}

uint16_t SetDriveCwd(char letter, const std::string& host_dir) {
  Drive* d = MutableDrive(letter);
  if (!d) return DosRefuse(kDosInvalidDrive);
  if (d->letter == CurrentDrive()) {
    if (chdir(host_dir.c_str()) != 0) return DosFail(errno);
  }
  d->cwd = host_dir;
  return kDosOk;
}

uint16_t SetCurrentDrive(char letter) {
  Drive* to = MutableDrive(letter);
  if (!to) return DosRefuse(kDosInvalidDrive);
  if (Drive* from = MutableDrive(CurrentDrive())) from->cwd = ProcessCwd();
  // A current directory removed meanwhile falls back to the drive's root;
  // changing to a mapped drive does not fail on DOS.
  if (chdir(to->cwd.c_str()) != 0) {
    if (chdir(to->root.c_str()) != 0) return DosFail(errno);
    to->cwd = to->root;
  }
  return kDosOk;
}

std::optional<DriveParams> GetDriveParams(char letter) {
  const Drive* d = FindDrive(letter);
  for (int step = 0; d && d->kind == DriveKind::kSubst && step < 26; ++step)
    d = FindDrive(d->subst_of);
  if (!d || d->kind == DriveKind::kSubst) return std::nullopt;
  struct Row {
    uint8_t media, fats;
    uint16_t max_cluster, sectors_per_fat;
  };
  Row r{};
  switch (d->kind) {
    case DriveKind::kFd360:
      r = {0xFD, 2, 355, 2};
      break;
    case DriveKind::kFd720:
      r = {0xF9, 2, 714, 3};
      break;
    case DriveKind::kFd1200:
      r = {0xF9, 2, 2372, 7};
      break;
    case DriveKind::kFd1440:
      r = {0xF0, 2, 2848, 9};
      break;
    case DriveKind::kFloppy:
      r = {0xFF, 2, 316, 1};
      break;
    case DriveKind::kRemovable:
      r = {0xFD, 2, 4000, 12};
      break;
    case DriveKind::kRam:
      r = {0xF8, 1, 500, 2};
      break;
    case DriveKind::kOther:
      // F9h and above are floppy media bytes: an unknown medium is F0h of
      // no floppy's size.
      r = {0xF0, 2, 4000, 12};
      break;
    default:
      r = {0xF8, 2, 65517, 256};
      break;
  }
  return DriveParams{r.media,       static_cast<uint8_t>(d->letter - 'A'),
                     r.media,       r.fats,
                     r.max_cluster, r.sectors_per_fat};
}

uint16_t DiskFree(char letter, uint64_t& bytes) {
  bytes = 0;
  const Drive* d = FindDrive(letter);
  if (!d) return DosRefuse(kDosInvalidDrive);
  if (d->free_bytes) {
    bytes = *d->free_bytes;
    return kDosOk;
  }
  struct statvfs s;
  if (statvfs(d->root.c_str(), &s) != 0) return DosFail(errno);
  bytes = static_cast<uint64_t>(s.f_bavail) * s.f_frsize;
  return kDosOk;
}

}  // namespace pc
