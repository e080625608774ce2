// Test fixture: ustar archives built member by member, with any name and
// type, so that tests can make the archives a writer should never make.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "installer/ustar.h"

namespace installer {

class UstarFixture {
 public:
  // A member with `type` (typeflag), `name` (cut to 100 bytes) and `data`.
  UstarFixture& Add(std::string_view name, std::string_view data, char type = '0') {
    std::string h(kUstarBlock, '\0');
    h.replace(0, std::min<size_t>(name.size(), 100), name.substr(0, 100));
    Number(h, 100, 8, 0644);
    Number(h, 108, 8, 0);
    Number(h, 116, 8, 0);
    Number(h, 124, 12, data.size());
    Number(h, 136, 12, 0);
    h[156] = type;
    h.replace(257, 8,
              std::string("ustar\0"
                          "00",
                          8));
    h.replace(148, 8, "        ");
    unsigned sum = 0;
    for (unsigned char c : h) sum += c;
    Number(h, 148, 7, sum);
    bytes_ += h;
    bytes_ += data;
    bytes_.append((kUstarBlock - data.size() % kUstarBlock) % kUstarBlock, '\0');
    return *this;
  }
  // The archive with its two end blocks.
  std::string Bytes() const { return bytes_ + std::string(2 * kUstarBlock, '\0'); }

 private:
  // `size` - 1 octal digits and a NUL.
  static void Number(std::string& h, size_t at, size_t size, unsigned long long value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*llo", static_cast<int>(size - 1), value);
    h.replace(at, size - 1, buf, size - 1);
    h[at + size - 1] = '\0';
  }
  std::string bytes_;
};

}  // namespace installer
