#include "installer/payload.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "installer/sha256.h"
#include "installer/ustar.h"
#include "platform/pc/dos_error.h"
#include "platform/pc/dos_file.h"
#include "platform/pc/dos_name.h"

namespace installer {
namespace {

constexpr uint16_t kDiskFull = 101;  // the run time's "disk write error"

const PayloadFile* Listed(std::string_view name) {
  for (const PayloadFile& f : kPayloadFiles)
    if (f.name == name) return &f;
  return nullptr;
}

// The whole archive is judged before anything is written, so a bad member
// never leaves part of an install behind.
PayloadStatus CheckMembers(const std::vector<UstarMember>& members) {
  std::set<std::string_view> seen;
  for (const UstarMember& m : members) {
    // Listed names are plain base names: no folder, no "..", no drive.
    if ((m.type != '0' && m.type != '\0') || !Listed(m.name) || !seen.insert(m.name).second)
      return PayloadStatus::kBadMember;
  }
  for (const PayloadFile& f : kPayloadFiles)
    if (f.required && !seen.count(f.name)) return PayloadStatus::kMissingProgram;
  return PayloadStatus::kExpanded;
}

bool Exists(const std::string& name) {
  uint8_t attr = 0;
  return pc::DosGetAttr(name, attr) == pc::kDosOk;
}

// Writes `data` to the new file `name` and forces it to the disk.
uint16_t WriteFile(const std::string& name, std::string_view data) {
  int h = -1;
  if (uint16_t e = pc::DosCreate(name, 0, h)) return e;
  uint32_t put = 0;
  uint16_t e = pc::DosWrite(h, data.data(), static_cast<uint32_t>(data.size()), put);
  if (e == 0 && put < data.size()) e = kDiskFull;
  if (e == 0) e = pc::DosCommit(h);
  uint16_t closed = pc::DosClose(h);
  return e != 0 ? e : closed;
}

// Owner may write; everyone may read and run, as installed programs are.
uint16_t MakeExecutable(const std::string& name) {
  std::string host;
  if (uint16_t e = pc::ResolveDosName(name, pc::NameUse::kExisting, host)) return e;
  using std::filesystem::perms;
  std::error_code ec;
  std::filesystem::permissions(host,
                               perms::owner_all | perms::group_read | perms::group_exec |
                                   perms::others_read | perms::others_exec,
                               ec);
  return ec ? pc::DosFail(ec.value()) : pc::kDosOk;
}

// DOS rename never replaces a file, so a program goes over its old copy
// through the host's rename, which does so in one step.
uint16_t ReplaceWith(const std::string& temp, const std::string& name) {
  std::string from, to;
  if (uint16_t e = pc::ResolveDosName(temp, pc::NameUse::kExisting, from)) return e;
  if (uint16_t e = pc::ResolveDosName(name, pc::NameUse::kCreate, to)) return e;
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  return ec ? pc::DosFail(ec.value()) : pc::kDosOk;
}

uint16_t Install(const PayloadFile& file, std::string_view data) {
  const std::string name(file.name);
  if (file.kind == PayloadKind::kTemplate && Exists(name)) return pc::kDosOk;
  const std::string temp = name + ".$$$";
  uint16_t e = WriteFile(temp, data);
  if (e == 0) e = file.kind == PayloadKind::kProgram ? MakeExecutable(temp) : pc::kDosOk;
  if (e == 0)
    e = file.kind == PayloadKind::kProgram ? ReplaceWith(temp, name) : pc::DosRename(temp, name);
  if (e != 0 && Exists(temp)) pc::DosDelete(temp);
  return e;
}

}  // namespace

PayloadResult ExpandPayload(std::string_view archive, std::string_view sha256_hex) {
  if (Sha256Hex(Sha256(archive)) != sha256_hex) return {PayloadStatus::kWrongDigest};
  std::vector<UstarMember> members;
  if (ReadUstar(archive, members) != UstarError::kNone) return {PayloadStatus::kDamaged};
  if (PayloadStatus s = CheckMembers(members); s != PayloadStatus::kExpanded) return {s};
  for (const UstarMember& m : members)
    if (uint16_t e = Install(*Listed(m.name), m.data)) return {PayloadStatus::kWriteFailed, e};
  return {};
}

}  // namespace installer
