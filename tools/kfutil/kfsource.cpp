/*
 * Turns the name of a keyed file into the names of its files on disk and reads them at any offset
 * through DOS handles. OpenFiles derives the names, then opens data, index and journal in that
 * order; only a failure on the data file stops it. A DosSource owns its handle until it is
 * destroyed, and the size taken at opening bounds every later read.
 */
#include "tools/kfutil/kfsource.h"

#include <vector>

#include "platform/pc/dos_error.h"
#include "platform/pc/dos_file.h"

namespace kfcheck {
namespace {

std::string WithExtension(std::string base, std::string_view extension) {
  const size_t dot = base.rfind('.');
  // A dot inside a folder name must stay: in "DIR.A\PAT" the dot is at 3 and the separator at 5,
  // so "DIR.A\PAT.DAT" results.
  const size_t separator = base.find_last_of("\\/");
  if (dot != std::string::npos && (separator == std::string::npos || separator < dot)) {
    base.resize(dot);
  }
  return base + "." + std::string(extension);
}

}  // namespace

KeyedFileNames NamesOf(std::string_view name) {
  std::string text;
  for (char c : name) {
    if (c != ' ') text.push_back(c);
  }
  std::vector<std::string> parts;
  for (size_t from = 0;;) {
    const size_t cut = text.find(';', from);
    // The last part is stored before the loop ends, so parts[0] exists even for an empty name.
    parts.push_back(text.substr(from, cut == std::string::npos ? cut : cut - from));
    if (cut == std::string::npos) break;
    from = cut + 1;
  }
  const std::string& data = parts[0];
  const std::string& index = parts.size() > 1 ? parts[1] : data;
  const std::string& save = parts.size() > 2 && !parts[2].empty() ? parts[2] : data;
  return {WithExtension(data, "DAT"), WithExtension(index, "IX"), WithExtension(data, "DIA"),
          WithExtension(save, "SAV"), WithExtension(data, "MSG")};
}

std::unique_ptr<DosSource> DosSource::Open(std::string_view name, uint16_t& error) {
  int handle = -1;
  error = pc::DosOpen(name, pc::kOpenRead | pc::kShareCompat, handle);
  if (error != 0) return nullptr;
  uint32_t size = 0;
  error = pc::DosFileSize(handle, size);
  if (error != 0) {
    // No object owns the handle yet, so no destructor would close it.
    pc::DosClose(handle);
    return nullptr;
  }
  return std::unique_ptr<DosSource>(new DosSource(handle, size));
}

DosSource::~DosSource() {
  pc::DosClose(handle_);
}

bool DosSource::ReadAt(int64_t offset, std::span<uint8_t> out) const {
  // Subtracting from the size avoids an overflowing sum. With 100 bytes, 10 at offset 90 pass and
  // 11 fail.
  if (offset < 0 || offset > size_ || static_cast<int64_t>(out.size()) > size_ - offset) {
    return false;
  }
  uint32_t position = 0;
  if (pc::DosSeek(handle_, static_cast<int32_t>(offset), pc::kSeekStart, position) != 0) {
    return false;
  }
  for (size_t done = 0; done < out.size();) {
    uint32_t got = 0;
    // A read may deliver less than asked, so the loop continues; zero bytes before the end is a
    // failure, or it would never finish.
    if (pc::DosRead(handle_, out.data() + done, static_cast<uint32_t>(out.size() - done), got) !=
            0 ||
        got == 0) {
      return false;
    }
    done += got;
  }
  return true;
}

std::string DescribeOpenFailure(const std::string& name, uint16_t error) {
  uint8_t attr = 0;
  if (pc::DosGetAttr(name, attr) == 0 && (attr & pc::kAttrDirectory) != 0) {
    return name + " is a directory, not a file of a keyed file";
  }
  return name + ": cannot open: " + pc::DescribeDosError(error);
}

bool OpenFiles(std::string_view name, OpenKeyedFiles& open, uint16_t& error) {
  const KeyedFileNames names = NamesOf(name);
  open.data = DosSource::Open(names.data, error);
  if (open.data == nullptr) return false;
  uint16_t ignored = 0;
  open.index = DosSource::Open(names.index, ignored);
  open.journal = DosSource::Open(names.journal, ignored);
  return true;
}

}  // namespace kfcheck
