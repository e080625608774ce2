// kfutil: look into keyed files from outside the engine.
//   kfutil stat NAME            headers and per-key figures
//   kfutil verify NAME          every on-disk invariant; exit 1 and the faults when one breaks
//   kfutil dump NAME K          the entries of key K in order: key, a tab, the record number
//   kfutil gen NAME COUNT SEED  a PATIENTS-shaped file made through the engine
//   kfutil rebuild NAME         rebuilds a gen file from its data file (rebuild_command.h)
// stat, verify and dump read the raw files themselves (kfcheck.h).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kfutil/gen.h"
#include "tools/kfutil/kfcheck.h"
#include "tools/kfutil/kfsource.h"
#include "tools/kfutil/rebuild_command.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: kfutil stat NAME\n"
               "       kfutil verify NAME\n"
               "       kfutil dump NAME KEY\n"
               "       kfutil gen NAME COUNT SEED\n"
               "       kfutil rebuild NAME\n");
  return 2;
}

void PrintProblems(const std::vector<std::string>& problems) {
  for (const std::string& p : problems) std::printf("%s\n", p.c_str());
}

bool Open(const char* name, kfcheck::OpenKeyedFiles& open) {
  uint16_t error = 0;
  if (kfcheck::OpenFiles(name, open, error)) return true;
  std::printf("%s: cannot open the data file (DOS error %u)\n", kfcheck::NamesOf(name).data.c_str(),
              error);
  return false;
}

// A whole decimal number from the command line.
bool Number(const char* text, long min, long max, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value >= min && value <= max;
}

int Stat(const char* name) {
  kfcheck::OpenKeyedFiles open;
  if (!Open(name, open)) return 1;
  kfcheck::FileInfo info;
  std::vector<std::string> problems;
  const bool ok = kfcheck::ReadInfo(open.files(), info, problems);
  std::printf("record length  %d\n", info.record_length);
  std::printf("key count      %d\n", info.key_count);
  std::printf("record count   %d\n", info.record_count);
  std::printf("free count     %d\n", info.free_count);
  std::printf("live count     %ld\n", static_cast<long>(info.live()));
  std::printf("unclean        %d\n", info.unclean);
  for (size_t i = 0; i < info.keys.size(); ++i) {
    const kfcheck::KeyInfo& k = info.keys[i];
    std::printf(
        "key %zu: key length %d, duplicates %d, entries %d, pages %d, free pages %d, root %d, "
        "depth %d\n",
        i + 1, k.key_length, k.duplicates, k.entries, k.page_count, k.free_pages, k.root, k.depth);
  }
  PrintProblems(problems);
  return ok ? 0 : 1;
}

int Verify(const char* name) {
  kfcheck::OpenKeyedFiles open;
  if (!Open(name, open)) return 1;
  const std::vector<std::string> problems = kfcheck::Verify(open.files());
  if (problems.empty()) {
    std::printf("%s: sound\n", name);
    return 0;
  }
  PrintProblems(problems);
  return 1;
}

int Dump(const char* name, const char* key_text) {
  long key = 0;
  if (!Number(key_text, 1, kfcheck::kMaxKeys, key)) return Usage();
  kfcheck::OpenKeyedFiles open;
  if (!Open(name, open)) return 1;
  std::vector<std::string> problems;
  const bool ok = kfcheck::WalkKey(
      open.files(), static_cast<int>(key),
      [](std::span<const uint8_t> k, int32_t record) {
        std::printf("%s\t%d\n", kfcheck::EscapeKey(k).c_str(), record);
      },
      problems);
  for (const std::string& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
  return ok ? 0 : 1;
}

int Gen(const char* name, const char* count_text, const char* seed_text) {
  long count = 0;
  long seed = 0;
  if (!Number(count_text, 0, 10'000'000, count) || !Number(seed_text, 0, 0x7FFFFFFF, seed)) {
    return Usage();
  }
  std::string failure;
  if (!kfutil::GeneratePatients(name, static_cast<int32_t>(count), static_cast<uint32_t>(seed),
                                failure)) {
    std::printf("%s\n", failure.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string_view command = argv[1];
  if (command == "stat" && argc == 3) return Stat(argv[2]);
  if (command == "verify" && argc == 3) return Verify(argv[2]);
  if (command == "dump" && argc == 4) return Dump(argv[2], argv[3]);
  if (command == "gen" && argc == 5) return Gen(argv[2], argv[3], argv[4]);
  if (command == "rebuild" && argc == 3) return kfutil::RebuildCommand(argv[2]);
  return Usage();
}
