/*
 * Fills a keyed file with generated patients through the engine. A seeded PatientMaker yields
 * patients whose name keys differ, PatientRecord lays each out as bytes, and GeneratePatients
 * inserts the record and then its two keys under the record number that the insert filled in. The
 * outcome of creating, inserting and closing is read from the engine's globals before the next
 * engine call can change them. A failed insert ends the loop, but the file is still closed and the
 * page cache released.
 */
#include "tools/kfutil/gen.h"

#include "keyfile/error_text.h"

namespace kfutil {
namespace {

// The text must fit its field and one length byte, as nothing is cut here; bytes behind a shorter
// text keep the zeros that PatientRecord put there.
void PutCounted(std::vector<uint8_t>& record, int offset, const std::string& text) {
  record[offset] = static_cast<uint8_t>(text.size());
  for (size_t i = 0; i < text.size(); ++i) record[offset + 1 + i] = static_cast<uint8_t>(text[i]);
}

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string Failed(const char* what, int32_t n) {
  return std::string(what) + " " + std::to_string(n) +
         " failed: " + keyfile::DescribeIsamError(keyfile::IsamError);
}

}  // namespace

std::string PatientMaker::Letters(int min, int max) {
  std::uniform_int_distribution<int> length(min, max);
  std::uniform_int_distribution<int> letter('A', 'Z');
  std::string text(static_cast<size_t>(length(random_)), ' ');
  for (char& c : text) c = static_cast<char>(letter(random_));
  return text;
}

Patient PatientMaker::Next() {
  Patient p;
  p.number = ++number_;
  // Draws both names again until the set accepts the key, so no two patients of one maker share a
  // key 1.
  do {
    p.last = Letters(3, 20);
    p.first = Letters(2, 10);
    p.name_key = Padded(p.last, 20) + Padded(p.first, 10);
  } while (!names_.insert(p.name_key).second);
  p.provider = std::string(1, static_cast<char>('1' + random_() % 8)) + " ";
  return p;
}

std::vector<uint8_t> PatientRecord(const Patient& p) {
  std::vector<uint8_t> record(kPatientRecordLength, 0);
  const uint32_t n = static_cast<uint32_t>(p.number);
  // Low byte first: patient 258 gives 2, 1, 0, 0 at offsets 4 to 7.
  for (int i = 0; i < 4; ++i) record[4 + i] = static_cast<uint8_t>(n >> (8 * i));
  PutCounted(record, kProviderOffset, p.provider);
  PutCounted(record, kFirstNameOffset, p.first);
  PutCounted(record, kLastNameOffset, p.last);
  return record;
}

keyfile::KeyDefinitions PatientKeys() {
  keyfile::KeyDefinitions keys{};
  keys[0] = {30, 0};
  keys[1] = {2, 1};
  return keys;
}

bool GeneratePatients(std::string_view name, int32_t count, uint32_t seed, std::string& failure) {
  using namespace keyfile;
  InitKeyedFiles(false);
  // As the practice program does: the cache takes the heap but 5000 bytes.
  if (ReserveBufferPages(5000) == 0) {
    failure = "no heap for the page cache";
    return false;
  }
  FileBlock* block = nullptr;
  CreateKeyedFile(block, name, kPatientRecordLength, 2, PatientKeys());
  if (!IsamSuccess) {
    failure = Failed("create of record length", kPatientRecordLength);
    ReleaseBufferPages();
    return false;
  }
  PatientMaker maker(seed);
  bool ok = true;
  for (int32_t i = 0; i < count && ok; ++i) {
    const Patient p = maker.Next();
    RecordRef ref = 0;
    InsertRecord(block, ref, PatientRecord(p));
    if (!IsamSuccess) {
      failure = Failed("insert of record", p.number);
      ok = false;
      break;
    }
    InsertKey(block, 1, ref, KeyString(p.name_key));
    if (IsamSuccess) InsertKey(block, 2, ref, KeyString(p.provider));
    if (!IsamSuccess) {
      failure = Failed("key insert of record", ref);
      ok = false;
    }
  }
  CloseKeyedFile(block);
  // The close sets IsamSuccess anew; after a failed insert the first message is kept.
  if (ok && !IsamSuccess) {
    failure = Failed("close after record", count);
    ok = false;
  }
  ReleaseBufferPages();
  return ok;
}

}  // namespace kfutil
