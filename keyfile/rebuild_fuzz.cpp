// Rebuilds a data file made of the input's bytes. The rebuild reads nothing
// of the old file but its records, so every run must succeed and leave a
// file that the independent checker finds sound, with no save copy behind.
//
// Input: one byte of settings (bit 0: leave empty keys out; bits 1-2: the key
// to skip, 3 meaning none), then the bytes of F.DAT.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "keyfile/keyfile.h"
#include "keyfile/rebuild.h"
#include "tools/kfutil/kfcheck.h"

namespace {

namespace fs = std::filesystem;
using namespace keyfile;

constexpr int32_t kLength = 32;
constexpr size_t kMaxInput = 1 + 80 * kLength;

// Key 1: bytes 4..11, key 2: bytes 12..13, without trailing zero bytes.
std::string BuildKey(std::span<const uint8_t> record, int16_t key) {
  std::span<const uint8_t> field = key == 1 ? record.subspan(4, 8) : record.subspan(12, 2);
  while (!field.empty() && field.back() == 0) field = field.first(field.size() - 1);
  return std::string(field.begin(), field.end());
}

// A folder of its own, on a memory file system where there is one, since
// every run commits its files. The working directory stays as it is: the
// fuzzer reads its corpus relative to it.
struct Folder {
  fs::path path;
  Folder() {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    path = base / ("rebuild_fuzz." + std::to_string(std::random_device{}()));
    fs::create_directories(path);
    InitKeyedFiles(false);
    if (ReserveBufferPages(32768) == 0) std::abort();
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  std::string operator/(const char* name) const { return (path / name).string(); }
};

std::vector<uint8_t> Bytes(const std::string& name) {
  std::vector<uint8_t> bytes(fs::exists(name) ? fs::file_size(name) : 0);
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return {};
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  bytes.resize(got);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Folder folder;
  if (size < 1 || size > kMaxInput) return 0;
  for (const char* name : {"F.DAT", "F.IX", "F.SAV", "F.MSG"}) fs::remove(folder / name);
  if (std::FILE* f = std::fopen((folder / "F.DAT").c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  }
  RebuildAddEmptyKeys = (data[0] & 1) == 0;
  const int skip = (data[0] >> 1) & 3;
  RebuildSkipKey = static_cast<uint16_t>(skip == 3 ? 0 : skip);
  const bool all_indexed = RebuildAddEmptyKeys && RebuildSkipKey == 0;

  KeyDefinitions keys{};
  keys[0] = {8, 0};
  keys[1] = {2, 1};
  RebuildKeyedFile(folder / "F", kLength, 2, keys, BuildKey);
  if (!IsamSuccess || fs::exists(folder / "F.SAV")) std::abort();

  const kfcheck::MemorySource dat(Bytes(folder / "F.DAT"));
  const kfcheck::MemorySource ix(Bytes(folder / "F.IX"));
  if (!kfcheck::Verify({&dat, &ix, nullptr}, {all_indexed}).empty()) std::abort();
  return 0;
}
