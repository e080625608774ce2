#include "tests/shell/golden.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <vector>

namespace shell_test {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Path(const std::string& name) {
  return std::string(ZEB_GOLDEN_DIR) + "/" + name + ".txt";
}

bool Updating() {
  const char* v = std::getenv("ZEB_UPDATE_GOLDENS");
  return v != nullptr && std::string_view(v) == "1";
}

}  // namespace

std::string GoldenOf(const std::string& dump_text, const std::string& dump_attrs) {
  std::string out = dump_text + "--\n";
  std::map<std::string, char> letters;
  std::string legend;
  for (const std::string& row : Lines(dump_attrs)) {
    for (size_t i = 0; i + 1 < row.size(); i += 2) {
      std::string hex = row.substr(i, 2);
      auto [it, added] = letters.try_emplace(hex, static_cast<char>('A' + letters.size()));
      if (added) legend += std::string(1, it->second) + " " + hex + "\n";
      out.push_back(it->second);
    }
    out.push_back('\n');
  }
  return out + "--\n" + legend;
}

std::string CheckGolden(const std::string& name, const std::string& golden) {
  if (Updating()) {
    std::ofstream(Path(name), std::ios::binary) << golden;
    return {};
  }
  std::ifstream in(Path(name), std::ios::binary);
  if (!in) return "no golden file " + Path(name) + " (ZEB_UPDATE_GOLDENS=1 writes it)";
  std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string diff = DiffScreens(expected, golden);
  return diff.empty() ? diff : name + " differs:\n" + diff;
}

std::string DiffScreens(const std::string& want, const std::string& got) {
  if (want == got) return {};
  std::vector<std::string> w = Lines(want), g = Lines(got);
  std::string diff;
  for (size_t i = 0; i < std::max(w.size(), g.size()); ++i) {
    std::string a = i < w.size() ? w[i] : "", b = i < g.size() ? g[i] : "";
    if (a != b)
      diff += "line " + std::to_string(i + 1) + "\n  want |" + a + "|\n  got  |" + b + "|\n";
  }
  return diff;
}

}  // namespace shell_test
