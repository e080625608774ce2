#include "platform/pc/dos_save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/pc/dos_error.h"
#include "platform/pc/dos_fault.h"
#include "platform/pc/dos_name.h"

namespace pc {

uint16_t DosFileKind(std::string_view name, FileKind& kind) {
  if (uint16_t injected = internal::InjectedDosError()) return injected;
  std::string host;
  if (uint16_t e = ResolveDosName(name, NameUse::kExisting, host)) return e;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return DosFail(errno);
  kind = S_ISREG(st.st_mode) ? FileKind::kRegular : FileKind::kOther;
  return kDosOk;
}

uint16_t DosReplaceFile(std::string_view from, std::string_view to) {
  if (uint16_t injected = internal::InjectedDosError()) return injected;
  std::string from_host, to_host;
  if (uint16_t e = ResolveDosName(from, NameUse::kExisting, from_host)) return e;
  if (uint16_t e = ResolveDosName(to, NameUse::kCreate, to_host)) return e;
  if (rename(from_host.c_str(), to_host.c_str()) != 0) return DosFail(errno);
  return kDosOk;
}

uint16_t DosLinkFile(std::string_view existing, std::string_view new_name) {
  if (uint16_t injected = internal::InjectedDosError()) return injected;
  std::string from_host, to_host;
  if (uint16_t e = ResolveDosName(existing, NameUse::kExisting, from_host)) return e;
  if (uint16_t e = ResolveDosName(new_name, NameUse::kCreate, to_host)) return e;
  if (link(from_host.c_str(), to_host.c_str()) != 0)
    return errno == EEXIST ? DosRefuse(kDosAccessDenied) : DosFail(errno == EPERM ? EACCES : errno);
  return kDosOk;
}

uint16_t DosGetPermissions(std::string_view name, uint32_t& mode) {
  if (uint16_t injected = internal::InjectedDosError()) return injected;
  std::string host;
  if (uint16_t e = ResolveDosName(name, NameUse::kExisting, host)) return e;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return DosFail(errno);
  mode = st.st_mode & 0777;
  return kDosOk;
}

uint16_t DosSetPermissions(std::string_view name, uint32_t mode) {
  if (uint16_t injected = internal::InjectedDosError()) return injected;
  std::string host;
  if (uint16_t e = ResolveDosName(name, NameUse::kExisting, host)) return e;
  if (chmod(host.c_str(), mode & 0777) != 0) return DosFail(errno);
  return kDosOk;
}

bool DosSameFile(std::string_view a, std::string_view b) {
  std::string ha, hb;
  if (ResolveDosName(a, NameUse::kExisting, ha) || ResolveDosName(b, NameUse::kExisting, hb))
    return false;
  struct stat sa, sb;
  return stat(ha.c_str(), &sa) == 0 && stat(hb.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace pc
