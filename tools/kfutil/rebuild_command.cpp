#include "tools/kfutil/rebuild_command.h"

#include <algorithm>
#include <cstdio>

#include "keyfile/rebuild.h"
#include "tools/kfutil/gen.h"

namespace kfutil {
namespace {

// A counted string of a field `width` characters wide; a length byte beyond
// the field, which only a damaged record has, stands for the whole field.
std::string Counted(std::span<const uint8_t> record, int offset, size_t width) {
  const size_t n = std::min<size_t>(record[offset], width);
  return std::string(record.begin() + offset + 1, record.begin() + offset + 1 + n);
}

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// The progress line is redrawn when the key changes and every 100 records;
// the last figures are shown when the run ends.
struct ProgressLine {
  int16_t key = -1;
  int32_t count = 0;
  int32_t written = 0;

  void Show() const {
    std::fprintf(stderr, "\rWorking on key --> %d   records read --> %d   written --> %d", key,
                 count, written);
  }
};

}  // namespace

std::string PatientKey(std::span<const uint8_t> record, int16_t key) {
  if (key == 2) return Counted(record, kProviderOffset, 2);
  return Padded(Counted(record, kLastNameOffset, 20), 20) +
         Padded(Counted(record, kFirstNameOffset, 15), 10);
}

int RebuildCommand(const char* name) {
  using namespace keyfile;
  InitKeyedFiles(false);
  // The cache leaves room for the rebuild's two record buffers.
  if (ReserveBufferPages(4 * kPatientRecordLength + 8192) == 0) {
    std::printf("%s: no heap for the page cache\n", name);
    return 1;
  }
  ProgressLine line;
  RebuildProgressProc = [&line](int16_t k, int32_t count, int32_t written,
                                std::span<const uint8_t>) {
    const bool redraw = k != line.key || count % 100 == 0;
    line = {k, count, written};
    if (redraw) line.Show();
  };
  RebuildKeyedFile(name, kPatientRecordLength, 2, PatientKeys(), PatientKey);
  const bool ok = IsamSuccess;
  const int16_t error = IsamError;
  RebuildProgressProc = nullptr;
  ReleaseBufferPages();
  if (line.key >= 0) {
    line.Show();
    std::fputc('\n', stderr);
  }
  if (!ok) {
    std::printf("%s: the rebuild failed with IsamError %d\n", name, error);
    return 1;
  }
  return 0;
}

}  // namespace kfutil
