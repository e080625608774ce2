#include "tools/kfutil/rebuild_command.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "keyfile/error_text.h"
#include "keyfile/rebuild.h"
#include "platform/pc/dos_error.h"
#include "platform/pc/dos_file.h"
#include "tools/kfutil/key_layout.h"
#include "tools/kfutil/kfsource.h"

namespace kfutil {
namespace {

using kfcheck::DosSource;
using kfcheck::KeyedFileNames;
using kfcheck::KeyLayout;

// What the rebuild will read, judged before anything moves.
struct Source {
  std::string name;  // the save copy when there is one, else the data file
  const KeyLayout* layout = nullptr;
  int64_t counted = 0;  // records in use, as the header counts them
  bool clean = false;   // the header was written by a clean close, so its counts hold
};

// Opens an existing file to read; `file` stays null when there is none.
// False, with the reason, for a directory or a file that cannot be read.
bool OpenIfThere(const std::string& name, std::unique_ptr<DosSource>& file, std::string& refusal) {
  uint16_t error = 0;
  file = DosSource::Open(name, error);
  if (file != nullptr || error == pc::kDosFileNotFound || error == pc::kDosPathNotFound) {
    return true;
  }
  refusal = kfcheck::DescribeOpenFailure(name, error);
  return false;
}

// A data file that an interrupted rebuild leaves beside its save copy: cut
// off before its header was whole; a header the create has not filled yet
// (all 0 but the unclean byte, whether or not that was written); or the new
// file's header, marked unclean, with the save copy's record length.
bool LeftByARebuild(const DosSource& data, int32_t record_length) {
  uint8_t header[kfcheck::kDataHeaderBytes];
  if (!data.ReadAt(0, header)) return true;
  const uint8_t unclean = header[20];
  const bool unfilled =
      std::all_of(header, header + 20, [](uint8_t b) { return b == 0; }) && unclean <= 1;
  kfcheck::FileInfo info;
  std::vector<std::string> ignored;
  kfcheck::ReadInfo({&data, nullptr, nullptr}, info, ignored);
  return unfilled || (unclean == 1 && info.record_length == record_length);
}

bool Judge(const KeyedFileNames& names, Source& source, std::string& refusal) {
  std::unique_ptr<DosSource> data, save, index;
  if (!OpenIfThere(names.data, data, refusal) || !OpenIfThere(names.save, save, refusal) ||
      !OpenIfThere(names.index, index, refusal)) {
    return false;
  }
  if (data == nullptr && save == nullptr) {
    refusal = names.data + ": " + pc::DescribeDosError(pc::kDosFileNotFound) +
              ", and there is no save copy " + names.save + " to rebuild from";
    return false;
  }
  source.name = save != nullptr ? names.save : names.data;
  const DosSource& file = save != nullptr ? *save : *data;
  if (file.Size() < kfcheck::kDataHeaderBytes) {
    refusal = source.name + " is " + std::to_string(file.Size()) +
              " bytes, shorter than the 21-byte header of a data file";
    return false;
  }
  kfcheck::FileInfo info;
  std::vector<std::string> ignored;
  kfcheck::ReadInfo({&file, index.get(), nullptr}, info, ignored);
  std::vector<int> lengths;
  for (const kfcheck::KeyInfo& key : info.keys) lengths.push_back(key.key_length);
  source.layout = kfcheck::FindKeyLayout(info.record_length, info.key_count, lengths);
  if (source.layout == nullptr) {
    refusal = source.name + ": record length " + std::to_string(info.record_length) + " and " +
              std::to_string(info.key_count) + " keys" +
              (lengths.empty() ? ""
                               : " of lengths " + kfcheck::ListOfLengths(lengths) + " (from " +
                                     names.index + ", which may be removed if it is damaged)") +
              " is no layout kfutil can rebuild (" + kfcheck::DescribeKeyLayouts() + ")";
    return false;
  }
  if (save != nullptr && data != nullptr && !LeftByARebuild(*data, info.record_length)) {
    refusal = names.data + " and " + names.save + " both exist, and the rebuild would replace " +
              names.data + " by the records of " + names.save + ": move one of them aside";
    return false;
  }
  source.counted = info.live();
  source.clean = info.unclean == 0;
  return true;
}

keyfile::KeyDefinitions DefinitionsOf(const KeyLayout& layout) {
  keyfile::KeyDefinitions keys{};
  for (size_t k = 0; k < layout.keys.size(); ++k) {
    keys[k] = {static_cast<uint8_t>(layout.keys[k].length), layout.keys[k].duplicates};
  }
  return keys;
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

// "1 record", "2 records".
std::string Records(int64_t n) {
  return std::to_string(n) + (n == 1 ? " record" : " records");
}

// The records in use of the rebuilt file, as its header counts them.
int64_t LiveRecords(const char* name) {
  kfcheck::OpenKeyedFiles open;
  uint16_t error = 0;
  kfcheck::FileInfo info;
  std::vector<std::string> ignored;
  if (!kfcheck::OpenFiles(name, open, error)) return 0;
  kfcheck::ReadInfo(open.files(), info, ignored);
  return info.live();
}

}  // namespace

int RebuildCommand(const char* name) {
  using namespace keyfile;
  const KeyedFileNames names = kfcheck::NamesOf(name);
  Source source;
  std::string refusal;
  if (!Judge(names, source, refusal)) {
    std::printf("%s; nothing was changed\n", refusal.c_str());
    return 1;
  }
  const KeyLayout& layout = *source.layout;
  InitKeyedFiles(false);
  // The cache leaves room for the rebuild's two record buffers.
  if (ReserveBufferPages(4 * layout.record_length + 8192) == 0) {
    std::printf("%s: no heap for the page cache; nothing was changed\n", names.data.c_str());
    return 1;
  }
  ProgressLine line;
  int32_t copied = 0;
  RebuildProgressProc = [&line, &copied](int16_t k, int32_t count, int32_t written,
                                         std::span<const uint8_t>) {
    if (k == 0) copied = written;
    const bool redraw = k != line.key || count % 100 == 0;
    line = {k, count, written};
    if (redraw) line.Show();
  };
  RebuildKeyedFile(
      name, layout.record_length, static_cast<int16_t>(layout.keys.size()), DefinitionsOf(layout),
      [&layout](std::span<const uint8_t> record, int16_t k) { return layout.key_of(record, k); });
  const bool ok = IsamSuccess;
  const int16_t error = IsamError;
  RebuildProgressProc = nullptr;
  ReleaseBufferPages();
  if (line.key >= 0) {
    line.Show();
    std::fputc('\n', stderr);
  }
  if (!ok) {
    std::string text = names.data + ": the rebuild failed: " + DescribeIsamError(error);
    uint8_t attr = 0;
    if (pc::DosGetAttr(names.save, attr) == 0) {
      text += "; the records are in " + names.save + ", which the next rebuild reads";
    }
    std::printf("%s\n", text.c_str());
    return 1;
  }
  const int64_t recovered = LiveRecords(name);
  if (copied > recovered) {
    std::printf("%s: %s with a duplicate key taken out and written to %s\n", names.data.c_str(),
                Records(copied - recovered).c_str(), names.log.c_str());
  }
  if (copied >= source.counted) return 0;
  std::printf("%s: its header counted %s in use; %ld found and rebuilt%s\n", source.name.c_str(),
              Records(source.counted).c_str(), static_cast<long>(copied),
              source.clean ? "" : " (it was not closed cleanly, so its header may be out of date)");
  return source.clean ? 1 : 0;
}

}  // namespace kfutil
