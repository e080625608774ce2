// Opens mutated keyed files and journals and walks them: every key both
// ways, finds, positions, every record, and a few changes. The input is
// [u16 data length][u16 index length][flags][data file][index file][journal];
// flag bit 0 opens in save mode, bit 1 leaves the journal out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "keyfile/cache_internal.h"
#include "keyfile/engine_internal.h"
#include "keyfile/keyfile.h"
#include "platform/pc/heap.h"

namespace {

void Put(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void Walk(keyfile::FileBlock* f) {
  using namespace keyfile;
  for (int16_t k = 1; k <= f->key_count; ++k) {
    RecordRef ref = 0;
    KeyString key;
    ResetKeyCursor(f, k);
    for (int i = 0; i < 5000 && (StepToNextKey(f, k, ref, key), IsamSuccess); ++i) {
    }
    ResetKeyCursor(f, k);
    for (int i = 0; i < 5000 && (StepToPreviousKey(f, k, ref, key), IsamSuccess); ++i) {
    }
    key = "M";
    FindKeyAtLeast(f, k, ref, key);
    FindExactKey(f, k, ref, "A");
    HasKeyAndRef(f, k, 1, "B");
    LocateKeyAndRef(f, k, ref, key = "C", -1);
    uint16_t position = 0;
    EstimateKeyPosition(f, k, position, 100, "D", 3);
    KeyAtPosition(f, k, 57, 100, key, ref);
    SetKeyReposition(f, k);
    InsertKey(f, k, 1, "E");
    StepToNextKey(f, k, ref, key);
    RemoveKey(f, k, 1, "A");
    StepToPreviousKey(f, k, ref, key);
  }
  // The program's record buffers have fixed sizes: a file's record length
  // above them is refused by the record operations, not met with memory.
  std::vector<uint8_t> record(std::min<int32_t>(f->descriptors[0].size, 4096), 0);
  for (RecordRef r = 0; r <= f->descriptors[0].count && r < 2000; ++r) ReadRecord(f, r, record);
  std::fill(record.begin(), record.end(), 0);
  RecordRef ref = 0;
  InsertRecord(f, ref, record);
  RemoveRecord(f, 1);
  WriteRecord(f, 2, record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace keyfile;
  static const std::string dir = [] {
    const auto d = std::filesystem::temp_directory_path() / "keyfile_fuzz";
    std::filesystem::create_directories(d);
    InitKeyedFiles(false);
    ReserveBufferPages(static_cast<int32_t>(pc::DosHeap().MemAvail()) - 16 * 2456);
    return d.string();
  }();
  if (size < 5) return 0;
  const size_t dat = data[0] | (data[1] << 8);
  const size_t ix = data[2] | (data[3] << 8);
  const uint8_t flags = data[4];
  data += 5;
  size -= 5;
  if (dat + ix > size) return 0;
  const std::string base = dir + "/F";
  Put(base + ".DAT", data, dat);
  Put(base + ".IX", data + dat, ix);
  std::filesystem::remove(base + ".DIA");
  if ((flags & 2) == 0) Put(base + ".DIA", data + dat + ix, size - dat - ix);
  FileBlock* f = nullptr;
  if (flags & 1) {
    OpenKeyedFileJournaled(f, base);
  } else {
    OpenKeyedFile(f, base);
  }
  if (IsamSuccess) {
    Walk(f);
    CloseKeyedFile(f);
  }
  CloseAllKeyedFiles();
  return 0;
}
