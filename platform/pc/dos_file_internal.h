// What the DOS file layer shares with the directory search, in host terms.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace pc::internal {

// The DOS attributes of a host file whose stat() is `st`.
uint8_t HostAttrs(const std::string& host, const struct stat& st);

}  // namespace pc::internal
