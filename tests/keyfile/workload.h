// A reproducible random workload of engine calls and the model of the files
// it leaves, for harnesses that hold the engine against the independent
// checker (tools/kfutil/kfcheck.h).
//
// The workload's file has records of 64 bytes and three keys: key 1 of
// length 8, unique; key 2 of length 1 with duplicates (five values, so long
// runs of equal keys); key 3 of length 30 with duplicates and keys of every
// length from 0 to 30 and every byte value. Each record carries its keys:
//   0  i32 0 (in use)   4  i32 serial   8  key 1 (length byte + 8)
//   17 key 2 (1 byte)   18 key 3 (length byte + 30)   49..63 filler
// The model predicts every record number (a new record takes the head of the
// free chain, else the record count + 1; a removed one becomes the head).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "keyfile/keyfile.h"
#include "tools/kfutil/kfcheck.h"

namespace kftest {

inline constexpr int32_t kRecordLength = 64;
inline constexpr int kKeys = 3;
keyfile::KeyDefinitions WorkloadKeys();

struct Call {
  enum Kind { kInsertRecord, kWriteRecord, kRemoveRecord, kInsertKey, kRemoveKey } kind;
  int32_t ref = 0;
  int key = 0;                  // 1..3 for key calls
  std::string value;            // key calls
  std::vector<uint8_t> record;  // insert and write
  int16_t refused = 0;          // the code the engine must refuse the call with (nothing changes)
};

struct Model {
  int32_t record_count = 0;
  std::vector<int32_t> free;  // back() is the head of the free chain
  std::map<int32_t, std::vector<uint8_t>> records;
  std::array<std::set<std::pair<std::string, int32_t>>, kKeys> keys;

  int32_t NextRef() const { return free.empty() ? record_count + 1 : free.back(); }
  void Apply(const Call& c);
};

// Calls one logical operation at a time (insert a record with its keys,
// remove one, rewrite one with new keys, and now and then a call the engine
// must refuse), planned against the model of all calls handed out so far.
class Workload {
 public:
  explicit Workload(uint32_t seed) : random_(seed) {}
  Call Next();
  // Whether the calls handed out so far end a logical operation, so that
  // every live record is indexed under each key.
  bool AtBoundary() const { return queue_.empty(); }
  const Model& planned() const { return planned_; }

 private:
  void Plan();
  void Push(Call c);
  std::string Bytes(int min, int max, std::string_view alphabet);
  std::vector<uint8_t> Record(const std::string& k1, const std::string& k2, const std::string& k3);
  void PlanInsert();
  void PlanRemove();
  void PlanRewrite();
  int32_t AnyLive();

  std::mt19937 random_;
  Model planned_;
  std::vector<Call> queue_;
  size_t next_ = 0;
  uint32_t serial_ = 0;
};

// The keys a workload record carries.
std::array<std::string, kKeys> KeysOf(const std::vector<uint8_t>& record);

// Runs one call on the engine; "" when it did what the model says, else what differed.
std::string Perform(keyfile::FileBlock* block, const Call& c);

// Whether the files hold exactly the model: headers, every key's entries in
// order, and every live record's bytes; also that the checker finds them
// sound (with every record indexed when `indexed`). "" or what differed.
std::string CompareWithModel(const kfcheck::KeyedFiles& files, const Model& model, bool indexed);
// The same for the files of a keyed file on disk.
std::string CompareWithModel(std::string_view name, const Model& model, bool indexed);

// The engine's own view of key k by stepping its cursor, against the model.
std::string CompareCursorWithModel(keyfile::FileBlock* block, int k, const Model& model);

}  // namespace kftest
