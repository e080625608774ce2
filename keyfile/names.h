// Names of keyed files: a FileBlockName names the data and index files, the
// engine applies the extensions.
#pragma once

#include <string>
#include <string_view>

namespace keyfile {

constexpr size_t kMaxFileBlockName = 128;

struct SplitName {
  std::string data;   // base name of NAME.DAT and NAME.DIA
  std::string index;  // base name of NAME.IX
};

// Removes every blank, cuts to 128 characters and splits at the first ";"
// (data;index[;anything]). Without ";" both base names are the whole text.
SplitName SplitFileBlockName(std::string_view name);

// Replaces what follows the last "." that no path separator follows by
// `extension`, or appends "." and the extension; the result is cut to 128.
std::string ForceExtension(std::string_view name, std::string_view extension);

}  // namespace keyfile
