// kfutil: look into keyed files from outside the engine (the usage below).
// stat, verify and dump read the raw files themselves (kfcheck.h); verify
// also holds each key against its record where the file is of a known
// layout (key_layout.h).
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/dos_file.h"
#include "tools/kfutil/gen.h"
#include "tools/kfutil/key_layout.h"
#include "tools/kfutil/kfcheck.h"
#include "tools/kfutil/kfsource.h"
#include "tools/kfutil/rebuild_command.h"

namespace {

// Goes to stderr after a wrong command line and to stdout, ahead of kHelp, when help is asked for.
constexpr const char* kUsage =
    "usage: kfutil stat NAME\n"
    "       kfutil verify NAME\n"
    "       kfutil dump NAME KEY\n"
    "       kfutil gen [--replace] NAME COUNT SEED\n"
    "       kfutil rebuild NAME\n"
    "       kfutil --help\n";

// The exit codes promised here come from Wrong and from what each command returns, so a change
// there has to be repeated in this text.
constexpr const char* kHelp =
    "  stat     the headers and each key's figures\n"
    "  verify   every invariant of the format and, in a known layout, each key against the\n"
    "           key its record gives\n"
    "  dump     the entries of key number KEY in order: the key, a tab, the record number\n"
    "  gen      a PATIENTS-shaped file of COUNT patients made from SEED; an existing file\n"
    "           only with --replace\n"
    "  rebuild  the file anew from its data file (or its save copy NAME.SAV), in a known\n"
    "           layout; a file of no known layout is refused\n"
    "The known layouts are those of PATIENTS (which gen makes) and PROVIDER.\n"
    "NAME is a keyed file's base name: NAME.DAT and NAME.IX. Exit code 0 when all is\n"
    "well; 1 when the file is unsound, the work was refused or failed, or a rebuild found\n"
    "fewer records than the header counted; 2 for a wrong command line.\n";

// A wrong command line: what is wrong, then the usage, exit code 2.
int Wrong(const std::string& text) {
  std::fprintf(stderr, "kfutil: %s\n%s", text.c_str(), kUsage);
  return 2;
}

// Each problem on a line of its own, after the name of the file.
void PrintProblems(const char* name, const std::vector<std::string>& problems) {
  for (const std::string& p : problems) std::printf("%s: %s\n", name, p.c_str());
}

bool Open(const char* name, kfcheck::OpenKeyedFiles& open) {
  uint16_t error = 0;
  if (kfcheck::OpenFiles(name, open, error)) return true;
  // Names the data file alone, because no other file can make OpenFiles fail: for "PAT;IDX" the
  // message speaks of PAT.DAT.
  std::printf("%s\n", kfcheck::DescribeOpenFailure(kfcheck::NamesOf(name).data, error).c_str());
  return false;
}

// A whole decimal number from the command line.
bool Number(const char* text, long min, long max, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  // An end still at the start means no digits were found, and anything left after them, as in
  // "12x", is refused too. A number too big for long comes back as LONG_MAX, which a lower max
  // turns down. The value is written even when the answer is false.
  return end != text && *end == '\0' && value >= min && value <= max;
}

std::string NotANumber(const char* command, const char* what, const char* text, long min,
                       long max) {
  return std::string(command) + ": " + what + " '" + text + "' is not a whole number from " +
         std::to_string(min) + " to " + std::to_string(max);
}

int Stat(const char* name) {
  kfcheck::OpenKeyedFiles open;
  if (!Open(name, open)) return 1;
  kfcheck::FileInfo info;
  std::vector<std::string> problems;
  // A failed read does not stop the report: the figures held in info are printed anyway, the
  // problems follow them, and only the exit code tells the two outcomes apart.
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
  PrintProblems(name, problems);
  return ok ? 0 : 1;
}

int Verify(const char* name) {
  kfcheck::OpenKeyedFiles open;
  if (!Open(name, open)) return 1;
  kfcheck::FileInfo info;
  std::vector<std::string> ignored;
  // This first read serves only to recognize the layout. Its result and problems are dropped
  // because the verdict comes from the Verify call below, which gets the same open files.
  kfcheck::ReadInfo(open.files(), info, ignored);
  kfcheck::VerifyOptions options;
  // Null when the layout is not known; the keys are then not compared with the records, and the
  // closing message has to say so.
  options.layout = kfcheck::LayoutOfFile(info);
  const std::vector<std::string> problems = kfcheck::Verify(open.files(), options);
  if (!problems.empty()) {
    PrintProblems(name, problems);
    return 1;
  }
  if (options.layout != nullptr) {
    std::printf("%s: sound, each key the one the %s layout builds from its record\n", name,
                std::string(options.layout->name).c_str());
  } else {
    std::printf("%s: sound (of no known layout: the keys were not held against the records)\n",
                name);
  }
  return 0;
}

int Dump(const char* name, const char* key_text) {
  long key = 0;
  // Checked before any file is opened, so a malformed KEY gives exit code 2 whether or not the
  // file exists. A number in range that the file has no key for is found by WalkKey and gives 1:
  // with two keys, "x" ends in 2 and "3" in 1.
  if (!Number(key_text, 1, kfcheck::kMaxKeys, key)) {
    return Wrong(NotANumber("dump", "KEY", key_text, 1, kfcheck::kMaxKeys));
  }
  kfcheck::OpenKeyedFiles open;
  if (!Open(name, open)) return 1;
  std::vector<std::string> problems;
  const bool ok = kfcheck::WalkKey(
      open.files(), static_cast<int>(key),
      [](std::span<const uint8_t> k, int32_t record) {
        // Entries are printed as the walk hands them over, so some lines may already be out when a
        // problem ends it.
        std::printf("%s\t%d\n", kfcheck::EscapeKey(k).c_str(), record);
      },
      problems);
  // Problems go to stderr, unlike in the other commands, so that stdout holds nothing but entry
  // lines for a program reading them.
  for (const std::string& p : problems) std::fprintf(stderr, "%s: %s\n", name, p.c_str());
  return ok ? 0 : 1;
}

int Gen(bool replace, const char* name, const char* count_text, const char* seed_text) {
  // Both limits fit in 32 bits, so the casts in the call to GeneratePatients lose nothing.
  constexpr long kMaxCount = 10'000'000, kMaxSeed = 0x7FFFFFFF;
  long count = 0;
  long seed = 0;
  if (!Number(count_text, 0, kMaxCount, count)) {
    return Wrong(NotANumber("gen", "COUNT", count_text, 0, kMaxCount));
  }
  if (!Number(seed_text, 0, kMaxSeed, seed)) {
    return Wrong(NotANumber("gen", "SEED", seed_text, 0, kMaxSeed));
  }
  const kfcheck::KeyedFileNames names = kfcheck::NamesOf(name);
  // All three names are tried before anything is generated, so a refusal leaves the disk as it
  // was. One existing file is enough: "PAT;IDX" is refused for PAT.DAT, IDX.IX or PAT.DIA. A
  // directory of that name counts as well, since only the success of the attribute call matters.
  for (const std::string& file : {names.data, names.index, names.journal}) {
    uint8_t attr = 0;
    if (!replace && pc::DosGetAttr(file, attr) == 0) {
      std::printf("%s exists: kfutil gen replaces a keyed file only when given --replace\n",
                  file.c_str());
      return 1;
    }
  }
  std::string failure;
  if (!kfutil::GeneratePatients(name, static_cast<int32_t>(count), static_cast<uint32_t>(seed),
                                failure)) {
    std::printf("%s: %s\n", names.data.c_str(), failure.c_str());
    return 1;
  }
  return 0;
}

// The command with its arguments (after the command word), or a wrong command line.
int Run(std::string_view command, std::span<char* const> args) {
  // The operand names do double duty: their number is how many the command takes, and their text
  // fills the message about a missing one.
  struct Command {
    std::string_view name;
    std::vector<const char*> operands;
  };
  const Command commands[] = {
      {"stat", {"NAME"}},        {"verify", {"NAME"}},
      {"dump", {"NAME", "KEY"}}, {"gen", {"NAME", "COUNT", "SEED"}},
      {"rebuild", {"NAME"}},
  };
  const Command* found = nullptr;
  for (const Command& c : commands) {
    if (c.name == command) found = &c;
  }
  const std::string name(command);
  if (found == nullptr) return Wrong("unknown command '" + name + "'");
  bool replace = false;
  std::vector<char*> operands;
  for (char* arg : args) {
    // Accepted before, between or after the operands, but for gen alone; with another command it
    // falls through to the unknown options.
    if (command == "gen" && std::string_view(arg) == "--replace") {
      replace = true;
    } else if (arg[0] == '-' && arg[1] != '\0') {
      // A lone "-" passes as an operand. A negative number does not: "gen PAT -5 1" stops here as
      // an unknown option and never reaches the range check in Gen.
      return Wrong(name + ": unknown option '" + arg + "'");
    } else {
      operands.push_back(arg);
    }
  }
  const std::vector<const char*>& want = found->operands;
  if (operands.size() > want.size()) {
    // The index is that of the first operand too many: "stat A B" complains of B.
    return Wrong(name + ": unexpected argument '" + operands[want.size()] + "'");
  }
  if (operands.size() < want.size()) {
    // The count of operands given is also the index of the first one lacking: "gen PAT 10" has
    // two, and want[2] is SEED.
    return Wrong(name + ": " + want[operands.size()] + " is missing");
  }
  // The two checks above make the operand count exact, so the indexes below are in range.
  if (command == "stat") return Stat(operands[0]);
  if (command == "verify") return Verify(operands[0]);
  if (command == "dump") return Dump(operands[0], operands[1]);
  if (command == "gen") return Gen(replace, operands[0], operands[1], operands[2]);
  // Only rebuild is left, since unknown words were turned away earlier. A command added to the
  // table needs its own line above, or it would run a rebuild.
  return kfutil::RebuildCommand(operands[0]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Wrong("no command given");
  const std::string_view command = argv[1];
  // Help is recognized only in place of the command; "stat --help" is an unknown option with exit
  // code 2.
  if (command == "--help" || command == "-h") {
    std::printf("%s%s", kUsage, kHelp);
    return 0;
  }
  // Skips the program name and the command. With argc at least 2 the length cannot be negative,
  // and "kfutil stat" gives an empty span, which Run reports as NAME missing.
  return Run(command, std::span<char* const>(argv + 2, static_cast<size_t>(argc - 2)));
}
