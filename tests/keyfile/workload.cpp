#include "tests/keyfile/workload.h"

#include <cstdio>

#include "keyfile/status.h"
#include "tools/kfutil/kfsource.h"

namespace kftest {
namespace {

constexpr int kKeyLengths[kKeys] = {8, 1, 30};
constexpr int kKey1 = 8, kKey2 = 17, kKey3 = 18;

std::string Text(const char* format, auto... args) {
  char text[200];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

std::string Shown(std::string_view key) {
  return kfcheck::EscapeKey(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(key.data()), key.size()));
}

std::string AllBytes() {
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
  return all;
}

}  // namespace

keyfile::KeyDefinitions WorkloadKeys() {
  keyfile::KeyDefinitions keys{};
  keys[0] = {8, 0};
  keys[1] = {1, 1};
  keys[2] = {30, 1};
  return keys;
}

std::array<std::string, kKeys> KeysOf(const std::vector<uint8_t>& r) {
  auto counted = [&](int at) {
    return std::string(reinterpret_cast<const char*>(&r[at + 1]), r[at]);
  };
  return {counted(kKey1), std::string(1, static_cast<char>(r[kKey2])), counted(kKey3)};
}

void Model::Apply(const Call& c) {
  if (c.refused != 0) return;
  switch (c.kind) {
    case Call::kInsertRecord:
      if (!free.empty() && free.back() == c.ref) {
        free.pop_back();
      } else {
        record_count = c.ref;
      }
      records[c.ref] = c.record;
      break;
    case Call::kWriteRecord:
      records[c.ref] = c.record;
      break;
    case Call::kRemoveRecord:
      records.erase(c.ref);
      free.push_back(c.ref);
      break;
    case Call::kInsertKey:
      keys[c.key - 1].insert({c.value, c.ref});
      break;
    case Call::kRemoveKey:
      keys[c.key - 1].erase({c.value, c.ref});
      break;
  }
}

void Workload::Push(Call c) {
  planned_.Apply(c);
  queue_.push_back(std::move(c));
}

Call Workload::Next() {
  if (next_ == queue_.size()) {
    queue_.clear();
    next_ = 0;
    Plan();
  }
  Call c = queue_[next_++];
  if (next_ == queue_.size()) {
    queue_.clear();
    next_ = 0;
  }
  return c;
}

std::string Workload::Bytes(int min, int max, std::string_view alphabet) {
  std::string text(static_cast<size_t>(std::uniform_int_distribution<int>(min, max)(random_)), ' ');
  for (char& c : text) c = alphabet[random_() % alphabet.size()];
  return text;
}

std::vector<uint8_t> Workload::Record(const std::string& k1, const std::string& k2,
                                      const std::string& k3) {
  std::vector<uint8_t> r(kRecordLength, 0);
  ++serial_;
  for (int i = 0; i < 4; ++i) r[4 + i] = static_cast<uint8_t>(serial_ >> (8 * i));
  r[kKey1] = static_cast<uint8_t>(k1.size());
  std::copy(k1.begin(), k1.end(), r.begin() + kKey1 + 1);
  r[kKey2] = static_cast<uint8_t>(k2[0]);
  r[kKey3] = static_cast<uint8_t>(k3.size());
  std::copy(k3.begin(), k3.end(), r.begin() + kKey3 + 1);
  for (int i = 49; i < kRecordLength; ++i) r[i] = static_cast<uint8_t>(serial_ * 31 + i);
  return r;
}

int32_t Workload::AnyLive() {
  const auto& records = planned_.records;
  auto it = records.lower_bound(1 + static_cast<int32_t>(random_() % planned_.record_count));
  return it != records.end() ? it->first : records.begin()->first;
}

void Workload::PlanInsert() {
  // Key 1 mixes the lowest and highest bytes with letters, so that order is
  // by unsigned bytes and a shorter key sorts before its extensions.
  static const std::string kKey1Bytes = std::string("\x00\x7F\xFF", 3) + "ABCDEFGHIJ";
  std::string k1;
  const auto& unique = planned_.keys[0];
  do {
    k1 = Bytes(1, 8, kKey1Bytes);
  } while (unique.lower_bound({k1, INT32_MIN}) != unique.end() &&
           unique.lower_bound({k1, INT32_MIN})->first == k1);
  const std::string k2 = Bytes(1, 1, "abcde");
  const std::string k3 = Bytes(0, 30, random_() % 4 == 0 ? AllBytes() : "xyz");
  const int32_t ref = planned_.NextRef();
  Push({Call::kInsertRecord, ref, 0, "", Record(k1, k2, k3)});
  Push({Call::kInsertKey, ref, 1, k1, {}});
  if (random_() % 16 == 0 && unique.size() > 1) {
    // Another record's key 1 for this record: a unique key refuses it.
    auto other = unique.begin();
    std::advance(other, random_() % unique.size());
    if (other->second != ref)
      Push({Call::kInsertKey, ref, 1, other->first, {}, keyfile::kErrEntryPresent});
  }
  Push({Call::kInsertKey, ref, 2, k2, {}});
  Push({Call::kInsertKey, ref, 3, k3, {}});
}

void Workload::PlanRemove() {
  const int32_t ref = AnyLive();
  const std::array<std::string, kKeys> keys = KeysOf(planned_.records[ref]);
  if (random_() % 16 == 0) {
    // An entry that is not there: refused, nothing changes.
    Push({Call::kRemoveKey, ref, 3, keys[2].substr(0, 29).insert(0, 1, '#'), {}, keyfile::kErrEntryNotFound});
  }
  for (int k = 1; k <= kKeys; ++k) Push({Call::kRemoveKey, ref, k, keys[k - 1], {}});
  Push({Call::kRemoveRecord, ref, 0, "", {}});
}

void Workload::PlanRewrite() {
  const int32_t ref = AnyLive();
  const std::array<std::string, kKeys> old = KeysOf(planned_.records[ref]);
  const std::string k2 = Bytes(1, 1, "abcde");
  const std::string k3 = Bytes(0, 30, "xyz");
  Push({Call::kRemoveKey, ref, 2, old[1], {}});
  Push({Call::kInsertKey, ref, 2, k2, {}});
  Push({Call::kRemoveKey, ref, 3, old[2], {}});
  Push({Call::kInsertKey, ref, 3, k3, {}});
  Push({Call::kWriteRecord, ref, 0, "", Record(old[0], k2, k3)});
}

void Workload::Plan() {
  const uint32_t pick = random_() % 100;
  if (planned_.records.empty() || pick < 45) {
    PlanInsert();
  } else if (pick < 75) {
    PlanRemove();
  } else {
    PlanRewrite();
  }
}

std::string Perform(keyfile::FileBlock* block, const Call& c) {
  using namespace keyfile;
  RecordRef ref = c.ref;
  switch (c.kind) {
    case Call::kInsertRecord:
      ref = 0;
      InsertRecord(block, ref, c.record);
      break;
    case Call::kWriteRecord:
      WriteRecord(block, ref, c.record);
      break;
    case Call::kRemoveRecord:
      RemoveRecord(block, ref);
      break;
    case Call::kInsertKey:
      InsertKey(block, static_cast<int16_t>(c.key), ref, KeyString(c.value));
      break;
    case Call::kRemoveKey:
      RemoveKey(block, static_cast<int16_t>(c.key), ref, KeyString(c.value));
      break;
  }
  if (IsamError != c.refused || IsamSuccess != (c.refused == 0)) {
    return Text("call %d on record %d key %d: IsamError %d, expected %d", c.kind, c.ref, c.key,
                IsamError, c.refused);
  }
  if (c.kind == Call::kInsertRecord && ref != c.ref) {
    return Text("insert gave record %d, the free chain's rule gives %d", ref, c.ref);
  }
  return "";
}

std::string CompareWithModel(const kfcheck::KeyedFiles& files, const Model& model, bool indexed) {
  const std::vector<std::string> problems = kfcheck::Verify(files, {.records_indexed = indexed});
  if (!problems.empty()) return "the checker: " + problems.front();
  kfcheck::FileInfo info;
  std::vector<std::string> ignored;
  kfcheck::ReadInfo(files, info, ignored);
  const int32_t first_free = model.free.empty() ? -1 : model.free.back();
  if (info.record_count != model.record_count ||
      info.free_count != static_cast<int32_t>(model.free.size()) || info.first_free != first_free) {
    return Text("data header: %d records, %d free, first free %d; the model: %d, %zu, %d",
                info.record_count, info.free_count, info.first_free, model.record_count,
                model.free.size(), first_free);
  }
  for (int k = 1; k <= kKeys; ++k) {
    std::vector<std::pair<std::string, int32_t>> entries;
    std::vector<std::string> walk;
    kfcheck::WalkKey(
        files, k,
        [&](std::span<const uint8_t> key, int32_t r) {
          entries.emplace_back(std::string(key.begin(), key.end()), r);
        },
        walk);
    const auto& expected = model.keys[k - 1];
    if (entries.size() != expected.size() ||
        !std::equal(entries.begin(), entries.end(), expected.begin())) {
      auto it = expected.begin();
      size_t i = 0;
      while (i < entries.size() && it != expected.end() && entries[i] == *it) ++i, ++it;
      return Text("key %d: %zu entries, the model %zu; first difference at entry %zu: %s/%d", k,
                  entries.size(), expected.size(), i,
                  i < entries.size() ? Shown(entries[i].first).c_str() : "(end)",
                  i < entries.size() ? entries[i].second : 0);
    }
  }
  std::vector<uint8_t> bytes(kRecordLength);
  for (const auto& [ref, record] : model.records) {
    if (!files.data->ReadAt(static_cast<int64_t>(ref) * kRecordLength, bytes) || bytes != record) {
      return Text("record %d differs from the model", ref);
    }
  }
  return "";
}

std::string CompareWithModel(std::string_view name, const Model& model, bool indexed) {
  kfcheck::OpenKeyedFiles open;
  uint16_t error = 0;
  if (!kfcheck::OpenFiles(name, open, error)) return Text("cannot open the data file: %u", error);
  return CompareWithModel(open.files(), model, indexed);
}

std::string CompareCursorWithModel(keyfile::FileBlock* block, int k, const Model& model) {
  using namespace keyfile;
  ResetKeyCursor(block, static_cast<int16_t>(k));
  auto it = model.keys[k - 1].begin();
  for (size_t i = 0;; ++i, ++it) {
    RecordRef ref = 0;
    KeyString value;
    StepToNextKey(block, static_cast<int16_t>(k), ref, value);
    if (!IsamSuccess) {
      if (IsamError == kErrNoNextKey && it == model.keys[k - 1].end()) return "";
      return Text("key %d: stepping stopped at entry %zu with %d", k, i, IsamError);
    }
    if (it == model.keys[k - 1].end() || it->first != value.str() || it->second != ref) {
      return Text("key %d: step %zu gives %s/%d", k, i, Shown(value.str()).c_str(), ref);
    }
  }
}

}  // namespace kftest
