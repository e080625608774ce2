#include "tools/kfutil/key_layout.h"

#include <algorithm>

#include "tools/kfutil/gen_layout.h"

namespace kfcheck {
namespace {

// Upper case as the practice program makes it: a to z, and the umlauts of
// code page 437 (84h, 94h, 81h) to theirs (8Eh, 99h, 9Ah).
char UpperCase(char c) {
  switch (static_cast<uint8_t>(c)) {
    case 0x84:
      return static_cast<char>(0x8E);
    case 0x94:
      return static_cast<char>(0x99);
    case 0x81:
      return static_cast<char>(0x9A);
    default:
      return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
}

// The counted string of a field `width` characters wide; a length byte beyond
// the field, which only a damaged record has, stands for the whole field.
std::string Counted(std::span<const uint8_t> record, int offset, size_t width) {
  const size_t n = std::min<size_t>(record[offset], width);
  return std::string(record.begin() + offset + 1, record.begin() + offset + 1 + n);
}

// A name for a name key: trailing blanks dropped, upper-cased, padded with
// blanks or cut to `width`.
std::string NamePart(std::string text, size_t width) {
  text.erase(text.find_last_not_of(' ') + 1);
  for (char& c : text) c = UpperCase(c);
  text.resize(width, ' ');
  return text;
}

// PATIENTS: key 1 the last and the first name, key 2 the provider number as stored.
std::string PatientKey(std::span<const uint8_t> record, int key) {
  if (key == 2) return Counted(record, kfutil::kProviderOffset, 2);
  return NamePart(Counted(record, kfutil::kLastNameOffset, 20), 20) +
         NamePart(Counted(record, kfutil::kFirstNameOffset, 15), 10);
}

// PROVIDER: key 1 the last and the first name, key 2 the provider number.
std::string TherapistKey(std::span<const uint8_t> record, int key) {
  constexpr int kFirstName = 4, kLastName = 20, kProvider = 103;
  if (key == 2) return Counted(record, kProvider, 2);
  return NamePart(Counted(record, kLastName, 15), 20) +
         NamePart(Counted(record, kFirstName, 15), 10);
}

// Every layout known; a new one is one more entry here. A file of both
// geometries takes the first.
const std::vector<KeyLayout>& Table() {
  static const std::vector<KeyLayout> layouts = {
      {"patients", kfutil::kPatientRecordLength, {{30, false}, {2, true}}, PatientKey},
      {"therapists", 318, {{30, false}, {2, false}}, TherapistKey},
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
