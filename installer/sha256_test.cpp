/*
 * Checks the digest code in two ways: against fixed known digests, and against the host's
 * sha256sum on lengths where the padding changes shape. The second test needs a shell with
 * sha256sum on its path and a writable temporary folder.
 */
#include "installer/sha256.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace installer {
namespace {

TEST(Sha256, PublishedExamples) {
  struct Case {
    std::string data;
    const char* hex;
  };
  // The 56-byte text leaves no room for the padding in its block, and the million bytes fill
  // exactly 15625 blocks, so the padding gets one of its own.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sha256Hex(Sha256(c.data)), c.hex) << c.data.size();
}

// Lengths about the padding's block boundaries, against sha256sum.
TEST(Sha256, AgreesWithSha256sumAtBlockBoundaries) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("zeb_sha256." + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  std::string data;
  // 37 is odd, so the 200 bytes are all different and a skipped or repeated one alters the digest.
  for (int i = 0; i < 200; ++i) data += static_cast<char>(i * 37 + 11);
  // Padding takes at least 9 bytes: 55 + 9 = 64 still fits one block while 56 needs a second, and
  // likewise 119 and 120 about 128.
  const size_t lengths[] = {1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 200};
  std::string command = "cd '" + dir.string() + "' && sha256sum";
  for (size_t n : lengths) {
    std::ofstream(dir / std::to_string(n), std::ios::binary) << data.substr(0, n);
    command += " " + std::to_string(n);
  }
  ASSERT_EQ(std::system((command + " >sums").c_str()), 0);
  std::ifstream sums(dir / "sums");
  std::string hex, name;
  int checked = 0;
  while (sums >> hex >> name) {
    EXPECT_EQ(Sha256Hex(Sha256(std::string_view(data).substr(0, std::stoul(name)))), hex) << name;
    ++checked;
  }
  std::filesystem::remove_all(dir);
  // Without the count, an empty list of sums would pass with nothing compared.
  EXPECT_EQ(checked, 11);
}

}  // namespace
}  // namespace installer
