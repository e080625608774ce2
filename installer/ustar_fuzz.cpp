// Feeds arbitrary bytes to the ustar reader: it must end on every input, and
// every member's data it returns must lie inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "installer/ustar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view archive(reinterpret_cast<const char*>(data), size);
  std::vector<installer::UstarMember> members;
  installer::ReadUstar(archive, members);
  for (const installer::UstarMember& m : members)
    if (m.data.data() < archive.data() ||
        m.data.data() + m.data.size() > archive.data() + archive.size())
      std::abort();
  return 0;
}
