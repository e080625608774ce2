#include "tools/kfutil/kfsource.h"

#include "platform/pc/dos_file.h"

namespace kfcheck {
namespace {

std::string WithExtension(std::string base, std::string_view extension) {
  const size_t dot = base.rfind('.');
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
  std::string data = text;
  std::string index = text;
  if (const size_t cut = text.find(';'); cut != std::string::npos) {
    data = text.substr(0, cut);
    index = text.substr(cut + 1);
    index = index.substr(0, index.find(';'));
  }
  return {WithExtension(data, "DAT"), WithExtension(index, "IX"), WithExtension(data, "DIA")};
}

std::unique_ptr<DosSource> DosSource::Open(std::string_view name, uint16_t& error) {
  int handle = -1;
  error = pc::DosOpen(name, pc::kOpenRead | pc::kShareCompat, handle);
  if (error != 0) return nullptr;
  uint32_t size = 0;
  error = pc::DosFileSize(handle, size);
  if (error != 0) {
    pc::DosClose(handle);
    return nullptr;
  }
  return std::unique_ptr<DosSource>(new DosSource(handle, size));
}

DosSource::~DosSource() {
  pc::DosClose(handle_);
}

bool DosSource::ReadAt(int64_t offset, std::span<uint8_t> out) const {
  if (offset < 0 || offset > size_ || static_cast<int64_t>(out.size()) > size_ - offset) {
    return false;
  }
  uint32_t position = 0;
  if (pc::DosSeek(handle_, static_cast<int32_t>(offset), pc::kSeekStart, position) != 0) {
    return false;
  }
  for (size_t done = 0; done < out.size();) {
    uint32_t got = 0;
    if (pc::DosRead(handle_, out.data() + done, static_cast<uint32_t>(out.size() - done), got) !=
            0 ||
        got == 0) {
      return false;
    }
    done += got;
  }
  return true;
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
