// A fresh directory for one test, removed with everything in it afterwards,
// and small file helpers the transfer tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace serial::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // The names in the directory, sorted (dot files included).
  std::vector<std::string> List() const;

 private:
  std::string path_;
};

// The names in the directory `path`, sorted (dot files included).
std::vector<std::string> ListDirectory(const std::string& path);
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed);
void WriteFile(const std::string& path, const std::vector<uint8_t>& data);
// False when the file cannot be read.
bool ReadFile(const std::string& path, std::vector<uint8_t>& data);
std::vector<uint8_t> ReadFileOrDie(const std::string& path);

}  // namespace serial::testing
