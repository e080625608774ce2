#include "tests/keyfile/hexfixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace kftest {

HexPattern LoadHex(const std::string& name) {
  std::ifstream in(std::string(KF_FIXTURES) + "/" + name);
  HexPattern pattern;
  if (!in) {
    ADD_FAILURE() << "no fixture " << name;
    return pattern;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      int count = 1;
      if (const size_t star = word.find('*'); star != std::string::npos) {
        count = std::stoi(word.substr(star + 1));
        word.resize(star);
      }
      int value = -1;
      if (word != "??") {
        size_t used = 0;
        value = word.size() == 2 ? std::stoi(word, &used, 16) : -2;
        if (used != 2) {
          ADD_FAILURE() << name << ":" << number << ": not a byte: " << word;
          return {};
        }
      }
      pattern.insert(pattern.end(), static_cast<size_t>(count), value);
    }
  }
  return pattern;
}

std::vector<uint8_t> Concrete(const HexPattern& pattern) {
  std::vector<uint8_t> bytes;
  for (int b : pattern) bytes.push_back(b < 0 ? 0 : static_cast<uint8_t>(b));
  return bytes;
}

std::string MatchHex(const std::vector<uint8_t>& bytes, const HexPattern& pattern) {
  for (size_t i = 0; i < bytes.size() && i < pattern.size(); ++i) {
    if (pattern[i] >= 0 && bytes[i] != pattern[i]) {
      char text[100];
      std::snprintf(text, sizeof text, "byte %zu is %02x, the fixture has %02x", i, bytes[i],
                    pattern[i]);
      return text;
    }
  }
  if (bytes.size() != pattern.size()) {
    return "the file is " + std::to_string(bytes.size()) + " bytes, the fixture " +
           std::to_string(pattern.size());
  }
  return "";
}

}  // namespace kftest
