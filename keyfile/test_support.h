// Test fixture of the engine's unit tests: a fresh working folder, the engine
// initialised and a cache of a chosen number of buffers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "keyfile/arena_internal.h"
#include "keyfile/cache_internal.h"
#include "keyfile/keyfile.h"
#include "platform/pc/dos_test_dir.h"
#include "platform/pc/heap.h"

namespace keyfile {

inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The reserve that leaves exactly `buffers` page buffers to the cache.
inline int32_t ReserveFor(int buffers) {
  const int32_t granule = static_cast<int32_t>(pc::Heap::Rounded(kPageBufferBytes));
  return ArenaMemAvail() - (buffers - 1) * granule - kPageBufferBytes;
}

class EngineTest : public pc::DosTestDir {
 protected:
  void SetUp() override {
    pc::DosTestDir::SetUp();
    InitKeyedFiles(false);
    Reserve(64);
  }
  void TearDown() override {
    CloseAllKeyedFiles();
    ReleaseBufferPages();
    pc::DosTestDir::TearDown();
  }
  void Reserve(int buffers) {
    ReleaseBufferPages();
    ASSERT_EQ(ReserveBufferPages(ReserveFor(buffers)), buffers);
  }

  // Keys of one length, with or without duplicates.
  static KeyDefinitions Keys(std::initializer_list<KeyDefinition> keys) {
    KeyDefinitions d{};
    int i = 0;
    for (const KeyDefinition& k : keys) d[i++] = k;
    return d;
  }
};

// A record whose first four bytes are 0, as the program's records are, with
// `text` after them.
inline std::vector<uint8_t> Record(int32_t length, const std::string& text) {
  std::vector<uint8_t> r(length, 0);
  for (size_t i = 0; i < text.size() && 4 + i < r.size(); ++i) r[4 + i] = text[i];
  return r;
}

}  // namespace keyfile
