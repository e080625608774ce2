// The checker on mutated keyed files and journals: it must report, never
// crash. The input is split into a data file, an index file and a journal by
// two 16-bit lengths at its start.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/kfutil/key_layout.h"
#include "tools/kfutil/kfcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t data_size = std::min<size_t>(data[0] | (data[1] << 8), size - 4);
  const size_t index_size = std::min<size_t>(data[2] | (data[3] << 8), size - 4 - data_size);
  const uint8_t* at = data + 4;
  kfcheck::MemorySource dat(std::vector<uint8_t>(at, at + data_size));
  kfcheck::MemorySource ix(std::vector<uint8_t>(at + data_size, at + data_size + index_size));
  kfcheck::MemorySource dia(std::vector<uint8_t>(at + data_size + index_size, data + size));
  const kfcheck::KeyedFiles files{&dat, &ix, &dia};
  kfcheck::Verify(files);
  std::vector<std::string> problems;
  for (int k = 1; k <= 3; ++k) {
    kfcheck::WalkKey(
        files, k, [](std::span<const uint8_t>, int32_t) {}, problems);
  }
  kfcheck::FileInfo info;
  if (kfcheck::ReadInfo(files, info, problems)) {
    std::vector<kfcheck::JournalEntry> entries;
    kfcheck::ReadJournal(dia, info, entries, problems);
    // The keys held against the records, in a layout made to fit the file:
    // each key the record's bytes from offset 4 on.
    kfcheck::KeyLayout fitting{
        "fitting", info.record_length, {}, [](std::span<const uint8_t> r, int) {
          return std::string(r.begin() + 4, r.begin() + std::min<size_t>(r.size(), 34));
        }};
    for (const kfcheck::KeyInfo& key : info.keys)
      fitting.keys.push_back({key.key_length, key.duplicates != 0});
    kfcheck::VerifyOptions options;
    options.layout = &fitting;
    kfcheck::Verify(files, options);
  }
  return 0;
}
