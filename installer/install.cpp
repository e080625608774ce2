#include "installer/install.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "installer/install_screen.h"
#include "installer/payload.h"
#include "platform/pc/backend.h"
#include "platform/pc/clock.h"
#include "platform/pc/dos_error.h"
#include "platform/pc/dos_file.h"
#include "platform/pc/dos_name.h"
#include "platform/pc/drive_map.h"
#include "platform/pc/runtime.h"
#include "platform/pc/screen.h"
#include "platform/pc/text_window.h"

namespace installer {
namespace {

constexpr char kArchive[] = "ZEB.EXE";
constexpr uint32_t kCopyBuffer = 2048;
constexpr uint16_t kDiskWriteError = 101;  // the run time's error for a full disk
// The support texts fit the form's 44 columns. No telephone number is built
// in; the distribution names the support board's.
constexpr char kSupportNumber[] = "at the number on your distribution disks.";

std::string transcript;

// Text through the text window, kept for the transcript.
void Say(std::string_view text) {
  pc::WriteText(text);
  transcript += text;
}

void SayLine(std::string_view text = {}) {
  pc::WriteLine(text);
  transcript += text;
  transcript += '\n';
}

InstallEnd End(int code) {
  return InstallEnd{code, false, transcript};
}

InstallEnd RunTimeError(int code) {
  return InstallEnd{code, true, transcript};
}

// Changes to a folder "L:\\..." and makes its drive current, as a DOS
// program's change of directory does (DOS alone would change only that
// drive's own current directory).
uint16_t ChangeDir(const std::string& path) {
  if (uint16_t e = pc::SetCurrentDrive(path[0])) return e;
  return pc::DosChDir(path);
}

// A drive map may put the source and the target folder in one place; then
// creating the copy would cut the archive it copies.
bool SameFile(const std::string& a, const std::string& b) {
  std::string host_a, host_b;
  if (pc::ResolveDosName(a, pc::NameUse::kExisting, host_a) != 0 ||
      pc::ResolveDosName(b, pc::NameUse::kExisting, host_b) != 0)
    return false;
  std::error_code ec;
  return std::filesystem::equivalent(host_a, host_b, ec);
}

// The name the user gave, as DOS would take it: trailing blanks dropped.
// False for a name that would be the root or its parent.
bool TakeSubDirName() {
  while (!SubDirName.empty() && SubDirName.back() == ' ') SubDirName.pop_back();
  return !SubDirName.empty() && SubDirName != "." && SubDirName != "..";
}

// Steps 10 and 11: the copy of the archive into the target folder. A copy
// that fails part-way is erased, so no half-made archive is left behind.
uint16_t CopyArchive(const std::string& from, const std::string& to) {
  int in = -1, out = -1;
  if (uint16_t e = pc::DosOpen(from, pc::kOpenRead, in)) return e;
  if (SameFile(from, to)) {
    pc::DosClose(in);
    return pc::kDosAccessDenied;
  }
  if (uint16_t e = pc::DosCreate(to, 0, out)) {
    pc::DosClose(in);
    return e;
  }
  SayLine("    ");
  Say("   Copying ZEB.EXE to SubDir...");
  char buffer[kCopyBuffer];
  uint16_t e = 0;
  for (;;) {
    uint32_t got = 0, put = 0;
    if ((e = pc::DosRead(in, buffer, kCopyBuffer, got)) != 0 || got == 0) break;
    if ((e = pc::DosWrite(out, buffer, got, put)) != 0) break;
    if (put < got) {
      e = kDiskWriteError;
      break;
    }
  }
  uint16_t closed_in = pc::DosClose(in);
  uint16_t closed_out = pc::DosClose(out);
  if (e == 0) e = closed_in != 0 ? closed_in : closed_out;
  if (e != 0) pc::DosDelete(to);
  return e;
}

// The whole of a file read through the DOS layer.
uint16_t ReadWhole(const std::string& name, std::string& data) {
  int h = -1;
  if (uint16_t e = pc::DosOpen(name, pc::kOpenRead, h)) return e;
  uint32_t size = 0, got = 0;
  uint16_t e = pc::DosFileSize(h, size);
  if (e == 0) {
    data.resize(size);
    e = pc::DosRead(h, data.data(), size, got);
    if (e == 0 && got != size) e = pc::kDosGeneralFailure;
  }
  uint16_t closed = pc::DosClose(h);
  return e != 0 ? e : closed;
}

std::string WhyNotExpanded(const PayloadResult& r) {
  switch (r.status) {
    case PayloadStatus::kWrongDigest:
      return "ZEB.EXE is damaged or is not the archive of this installer.";
    case PayloadStatus::kDamaged:
      return "ZEB.EXE is not a readable archive.";
    case PayloadStatus::kBadMember:
      return "ZEB.EXE holds a file that the installer does not take.";
    case PayloadStatus::kMissingProgram:
      return "ZEB.EXE does not hold ZEB4.";
    case PayloadStatus::kWriteFailed:
      return r.dos_error == kDiskWriteError ? "The disk is full."
                                            : "Writing the program files failed: DOS error " +
                                                  std::to_string(r.dos_error) + ".";
    case PayloadStatus::kExpanded:
      break;
  }
  return {};
}

}  // namespace

InstallEnd Install(std::string_view payload_sha256_hex) {
  transcript.clear();
  pc::TheScreen().Fill(pc::Rect{}, pc::Cell{0xB2, 0x0F});
  pc::SetTextWindow(pc::Rect{});
  pc::SetTextAttr(0x07);
  if (int e = BuildInstallScreen()) {
    SayLine("Error initializing entry screen: " + std::to_string(e));
    return End(1);
  }
  ToDrive = "C";
  FromDrive = "A";
  SubDirName = "ZEB";
  // Esc ends the form and installs; a subdirectory name that DOS would take
  // as the root or its parent gets the bell and the form again.
  for (;;) {
    InstallScreen->Process();
    if (TakeSubDirName()) break;
    InstallErrorHook();
  }

  const std::string target = ToDrive + ":\\" + SubDirName;
  pc::SetTextWindow(InstallScreen->Area());
  pc::SetTextAttr(InstallScreen->TextAttr());

  if (ChangeDir(ToDrive + ":\\") != 0) {
    pc::ClrScr();
    SayLine("Drive " + ToDrive + ": not responding; call ZEB support");
    SayLine(kSupportNumber);
    return End(0);
  }
  const uint16_t made = pc::DosMkDir(SubDirName);
  pc::ClrScr();
  if (made != 0) {
    SayLine("Cannot create directory");
  } else {
    SayLine("    ");
    Say("   New Directory Created...");
    if (pc::DosChDir(SubDirName) != 0) {
      SayLine();
      SayLine("Cannot create " + SubDirName + " - call ZEB support");
      SayLine(kSupportNumber);
      return End(0);
    }
  }
  if (ChangeDir(FromDrive + ":\\") != 0) {
    SayLine("Drive is Not Responding...");
    return End(0);
  }

  pc::DosSetVerify(true);
  if (uint16_t e = CopyArchive(FromDrive + ":\\" + kArchive, target + "\\" + kArchive))
    return RunTimeError(e);
  if (uint16_t e = ChangeDir(target)) return RunTimeError(e);

  InstallScreen->Erase();
  pc::SetTextWindow(pc::Rect{});
  pc::SetTextAttr(0x07);
  pc::ClrScr();

  // In place of running the archive: its digest checked and its members
  // unpacked here, so that nothing from the medium is ever run.
  std::string archive;
  PayloadResult expanded{PayloadStatus::kDamaged};
  if (ReadWhole(kArchive, archive) == 0) expanded = ExpandPayload(archive, payload_sha256_hex);
  if (expanded.status == PayloadStatus::kExpanded) {
    pc::ClrScr();
    SayLine("Program Expanded...");
  } else {
    SayLine("Error expanding ZEB.EXE");
    SayLine(WhyNotExpanded(expanded));
  }
  if (uint16_t e = pc::DosDelete(kArchive)) return RunTimeError(e);
  if (expanded.status != PayloadStatus::kExpanded) return End(1);

  pc::Delay(4000);
  InstallScreen.reset();
  pc::ClrScr();
  const std::string blanks(32, ' ');
  SayLine(blanks);
  SayLine("Type ZEB4 to RUN the program...  ");
  SayLine(blanks);
  return End(0);
}

void RunInstall(std::string_view payload_sha256_hex) {
  InstallEnd end = Install(payload_sha256_hex);
  if (pc::Backend* b = pc::InstalledBackend()) b->Shutdown();
  std::fputs(end.transcript.c_str(), stdout);
  if (end.run_error) pc::RunError(end.exit_code);
  pc::Halt(end.exit_code);
}

}  // namespace installer
