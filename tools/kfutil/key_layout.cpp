#include "tools/kfutil/key_layout.h"

#include "tools/kfutil/gen_layout.h"
#include "tools/kfutil/practice_layouts.h"

namespace kfcheck {
namespace {

// Every layout known; a new one is one more entry here.
const std::vector<KeyLayout>& Table() {
  static const std::vector<KeyLayout> layouts = {
      // PATIENTS comes before gen, whose files have its shape: their names
      // are upper-case letters without trailing blanks, so they hold its
      // keys too.
      {"patients", kfutil::kPatientRecordLength, {{30, false}, {2, true}}, kfutil::PatientsKey},
      {"gen", kfutil::kPatientRecordLength, {{30, false}, {2, true}}, kfutil::GenKey},
      {"provider", kfutil::kProviderRecordLength, {{30, false}, {2, false}}, kfutil::ProviderKey},
  };
  return layouts;
}

}  // namespace

std::string KeyLayout::Describe() const {
  std::vector<int> lengths;
  for (const KeyShape& key : keys) lengths.push_back(key.length);
  return std::string(name) + ": record length " + std::to_string(record_length) + ", " +
         std::to_string(keys.size()) + " keys of lengths " + ListOfLengths(lengths);
}

std::string ListOfLengths(std::span<const int> lengths) {
  std::string text;
  for (size_t i = 0; i < lengths.size(); ++i) {
    if (i > 0) text += i + 1 == lengths.size() ? " and " : ", ";
    text += std::to_string(lengths[i]);
  }
  return text;
}

bool KeyLayout::Fits(int32_t length, int key_count, std::span<const int> key_lengths) const {
  if (length != record_length || key_count != static_cast<int>(keys.size()) ||
      key_lengths.size() > keys.size()) {
    return false;
  }
  for (size_t k = 0; k < key_lengths.size(); ++k) {
    if (key_lengths[k] != keys[k].length) return false;
  }
  return true;
}

bool KeyLayout::FitsFile(const FileInfo& info) const {
  std::vector<int> lengths;
  for (const KeyInfo& key : info.keys) lengths.push_back(key.key_length);
  return lengths.size() == keys.size() && Fits(info.record_length, info.key_count, lengths);
}

std::string DescribeKeyLayouts() {
  std::string text;
  for (const KeyLayout& layout : Table()) text += (text.empty() ? "" : "; ") + layout.Describe();
  return text;
}

const KeyLayout* FindKeyLayout(int32_t record_length, int key_count,
                               std::span<const int> key_lengths) {
  for (const KeyLayout& layout : Table()) {
    if (layout.Fits(record_length, key_count, key_lengths)) return &layout;
  }
  return nullptr;
}

const KeyLayout* LayoutOfFile(const FileInfo& info) {
  for (const KeyLayout& layout : Table()) {
    if (layout.FitsFile(info)) return &layout;
  }
  return nullptr;
}

}  // namespace kfcheck
