/*
 * Saves and reads whole files through the DOS layer and ties both to the edit buffer. A save runs
 * as a chain in which the first error stops the later steps, and the temporary file is then
 * deleted. A load fills a separate byte vector and copies it into the buffer only after the checks
 * have passed. Errors travel back as DOS codes with a step or flags, and the EditBuffer methods
 * turn them into messages.
 */
#include "editor/text_file.h"

#include "editor/edit_buffer.h"
#include "platform/pc/dos_error.h"
#include "platform/pc/dos_file.h"
#include "platform/pc/dos_save.h"

namespace editor {
namespace {

// A drive's colon ends a folder part as well: C:NOTE.TXT gives 2.
size_t LastComponentStart(std::string_view name) {
  size_t p = name.find_last_of("\\/:");
  return p == std::string_view::npos ? 0 : p + 1;
}

// A name for the new file beside `name`, not in use yet; its handle is open.
uint16_t CreateTemporary(std::string_view name, std::string& temp, int& handle) {
  const std::string folder(name.substr(0, LastComponentStart(name)));
  uint16_t e = 0;
  for (int n = 0; n < 100; ++n) {
    temp = folder + "ZEBSAVE" + std::to_string(n) + ".$$$";
    e = pc::DosCreateNew(temp, 0, handle, pc::Privacy::kPrivate);
    // Only a taken name leads on to the next number; success or another error returns at once.
    // With all 100 names taken the caller gets kDosFileExists.
    if (e != pc::kDosFileExists) return e;
  }
  return e;
}

uint16_t WriteAll(int handle, std::string_view bytes) {
  if (bytes.empty()) return 0;
  uint32_t put = 0;
  if (uint16_t e = pc::DosWrite(handle, bytes.data(), static_cast<uint32_t>(bytes.size()), put))
    return e;
  // A write can report no error and still have put fewer bytes than asked, so the count is
  // compared too.
  return put == bytes.size() ? 0 : 101;  // the disk is full
}

}  // namespace

std::string_view SaveFailureMessage(SaveStep step) {
  switch (step) {
    case SaveStep::kOpen:
      return "Unable to open file";
    case SaveStep::kWrite:
      return "Error writing to file";
    case SaveStep::kClose:
      return "Error closing file";
    default:
      return "";
  }
}

std::string BackupName(std::string_view name) {
  const size_t start = LastComponentStart(name);
  const size_t dot = name.find_last_of('.');
  std::string out(name);
  // The dot must lie behind the first character of the last component: NOTES.TXT gives NOTES.BAK,
  // while .profile gives .profile.BAK and A.B\NOTES gives A.B\NOTES.BAK.
  if (dot != std::string_view::npos && dot > start) out.resize(dot);
  return out + ".BAK";
}

SaveResult SaveFileWhole(std::string_view name, std::string_view bytes, bool backup) {
  pc::FileKind kind = pc::FileKind::kRegular;
  const uint16_t look = pc::DosFileKind(name, kind);
  const bool exists = look == 0;
  if (exists && kind != pc::FileKind::kRegular) return {pc::kDosAccessDenied, SaveStep::kOpen};
  // A read-only file is not saved over, as DOS refuses to create over it.
  uint8_t attr = 0;
  if (exists && pc::DosGetAttr(name, attr) == 0 && (attr & pc::kAttrReadOnly))
    return {pc::kDosAccessDenied, SaveStep::kOpen};
  if (look != 0 && look != pc::kDosFileNotFound) return {look, SaveStep::kOpen};

  std::string temp;
  int handle = -1;
  if (uint16_t e = CreateTemporary(name, temp, handle)) return {e, SaveStep::kOpen};
  uint16_t e = WriteAll(handle, bytes);
  if (!e) e = pc::DosCommit(handle);
  // The handle is closed even after a failed write, and the write's error then takes precedence
  // over the one from closing.
  const uint16_t closed = pc::DosClose(handle);
  SaveStep step = e ? SaveStep::kWrite : SaveStep::kClose;
  if (!e) e = closed;
  uint32_t mode = 0600;
  if (!e && exists && !(e = pc::DosGetPermissions(name, mode))) {
    if (!(e = pc::DosSetPermissions(temp, mode))) step = SaveStep::kOpen;
  }
  if (!e && exists && backup) {
    step = SaveStep::kOpen;
    const std::string bak = BackupName(name);
    // A name that already is its own backup (in any letter case) is saved
    // over without one: deleting "the older backup" would delete the file.
    if (!pc::DosSameFile(bak, name)) {
      const uint16_t gone = pc::DosDelete(bak);
      if (gone && gone != pc::kDosFileNotFound) e = gone;
      if (!e) e = pc::DosLinkFile(name, bak);
      // At this point the backup and the file under `name` are one file with two names, sharing
      // their permissions. The old mode therefore has to be read before this step.
      if (!e) e = pc::DosSetPermissions(bak, 0600);
    }
  }
  if (!e) {
    step = SaveStep::kWrite;
    e = pc::DosReplaceFile(temp, name);
  }
  if (e) {
    pc::DosDelete(temp);
    return {e, step};
  }
  return {};
}

ReadResult ReadFileWhole(std::string_view name, uint32_t limit) {
  ReadResult r;
  pc::FileKind kind = pc::FileKind::kRegular;
  if (uint16_t e = pc::DosFileKind(name, kind)) {
    r.missing = e == pc::kDosFileNotFound;
    if (!r.missing) {
      r.dos_error = e;
      r.open_failed = true;
    }
    return r;
  }
  if (kind != pc::FileKind::kRegular) {
    r.dos_error = pc::kDosAccessDenied;
    r.open_failed = true;
    return r;
  }
  int handle = -1;
  if (uint16_t e = pc::DosOpen(name, pc::kOpenRead, handle)) {
    // The file can vanish between the look at its kind and the opening, so a missing file is told
    // apart here again.
    r.missing = e == pc::kDosFileNotFound;
    if (!r.missing) {
      r.dos_error = e;
      r.open_failed = true;
    }
    return r;
  }
  uint32_t size = 0;
  uint16_t e = pc::DosFileSize(handle, size);
  r.size = size;
  if (!e) {
    r.bytes.resize(size < limit ? size : limit);
    uint32_t got = 0;
    e = r.bytes.empty()
            ? 0
            : pc::DosRead(handle, r.bytes.data(), static_cast<uint32_t>(r.bytes.size()), got);
    if (!e && got != r.bytes.size()) e = 30;  // the file shrank under us: a read fault
  }
  const uint16_t closed = pc::DosClose(handle);
  // A failed read discards the bytes, while a failed close keeps them and only sets its flag,
  // leaving the caller to decide.
  if (e) {
    r.dos_error = e;
    r.bytes.clear();
    return r;
  }
  if (closed) {
    r.dos_error = closed;
    r.close_failed = true;
  }
  return r;
}

// --- the edit buffer's file operations --------------------------------------

void EditBuffer::ReadTextFile(std::string_view name, uint32_t& file_size) {
  LoadBufferFromFile(name, file_size, 0);
}

// Does nothing while error_ is set. A missing file is no failure here: it arrives with no bytes
// and becomes an empty text holding just the end marker.
void EditBuffer::LoadBufferFromFile(std::string_view name, uint32_t& file_size, int base) {
  if (error_) return;
  const uint32_t limit = BufferSize - 3u;
  // Read into a buffer of its own, so that every failure leaves the text.
  ReadResult r = ReadFileWhole(name, limit + 1);
  if (r.open_failed) {
    if (r.dos_error == pc::kDosPathNotFound)
      ReportWindowError(base + 3, "Path not found");
    else
      ReportWindowError(base + r.dos_error, "Unable to open file");
    return;
  }
  if (r.dos_error && !r.close_failed) {
    ReportWindowError(base + r.dos_error, "Error reading file");
    return;
  }
  file_size = static_cast<uint32_t>(r.size);
  if (r.size > limit) {
    if (!TestBufferOptions(kTruncateLargeFile)) {
      ReportWindowError(base + kErrFileTooLarge, "File too large to edit");
      return;
    }
    r.bytes.resize(limit);
    ReportError(kErrFileTruncated);
  } else if (r.close_failed && r.size != 0) {
    ReportWindowError(10000 + r.dos_error, "Error closing file");
  }
  // A message above that leaves error_ set ends the load before the name and the text are touched.
  if (error_) return;
  FileName = std::string(name.substr(0, 79));
  std::copy(r.bytes.begin(), r.bytes.end(), block_);
  if (r.bytes.empty() || r.bytes.back() != kEndMarker) block_[r.bytes.size()] = kEndMarker;
  SetNewText();
  SetBufferOptions(kNewFileLoaded, true);
}

void EditBuffer::WriteTextFile() {
  if (FileName.empty()) return;
  const int count = TestBufferOptions(kSaveWithoutEndMarker) ? TextLength - 1 : TextLength;
  const SaveResult r = SaveFileWhole(
      FileName, std::string_view(reinterpret_cast<const char*>(block_), static_cast<size_t>(count)),
      TestBufferOptions(kBackupOnSave));
  // Only a complete save clears the change flags; after a failure the text still counts as
  // modified.
  if (r.step == SaveStep::kNone) {
    SetModified(false);
    BufferChanged = false;
    return;
  }
  ReportWindowError(10000 + r.dos_error, SaveFailureMessage(r.step));
}

}  // namespace editor
