#include "keyfile/names.h"

namespace keyfile {

SplitName SplitFileBlockName(std::string_view name) {
  std::string text;
  for (char c : name.substr(0, kMaxFileBlockName)) {
    if (c != ' ') text += c;
  }
  const size_t first = text.find(';');
  if (first == std::string::npos) return {text, text};
  std::string rest = text.substr(first + 1);
  const size_t second = rest.find(';');
  if (second != std::string::npos) rest.resize(second);
  return {text.substr(0, first), rest};
}

std::string ForceExtension(std::string_view name, std::string_view extension) {
  std::string result(name);
  const size_t dot = result.rfind('.');
  const size_t separator = result.find_last_of("\\/");
  if (dot != std::string::npos && (separator == std::string::npos || separator < dot)) {
    result.resize(dot + 1);
  } else {
    result += '.';
  }
  result += extension;
  if (result.size() > kMaxFileBlockName) result.resize(kMaxFileBlockName);
  return result;
}

}  // namespace keyfile
