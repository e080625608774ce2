// The developer tools on bad input: each case of the table runs a built tool
// binary in a fresh folder and checks its exit code and message, and that the
// files it was given are as they were (or, where the tool's work is to change
// them, that the change lost nothing it could keep).
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/pc/dos_test_dir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// xterm's "leave the alternate screen": what is written before it vanishes.
constexpr const char* kLeaveAlternateScreen = "\x1b[?1049l";

// Runs `command` (a tool's name and its arguments) in the current folder, its
// standard output and error together in `out`; the exit code.
int RunTool(const std::string& command, std::string& out) {
  const int status =
      std::system((std::string(TOOL_DIR) + "/" + command + " >../out.txt 2>&1").c_str());
  std::ifstream in("../out.txt", std::ios::binary);
  out.assign(std::istreambuf_iterator<char>(in), {});
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same on a terminal of 80 x 25 (a pty): everything the terminal was
// sent, in order.
int RunOnTerminal(const std::string& command, std::string& out) {
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    setenv("TERM", "xterm", 1);
    const std::string line = std::string(TOOL_DIR) + "/" + command;
    execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (child < 0) return -1;
  out.clear();
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;  // EIO: the terminal's last user is gone
    out.append(buffer, static_cast<size_t>(n));
  }
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// Every file and folder below the current folder with its bytes.
std::map<std::string, std::string> Files() {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(".")) {
    files[e.path().string()] = e.is_directory() ? "<folder>" : Text(e.path());
  }
  return files;
}

void Gen(const std::string& args) {
  std::string out;
  ASSERT_EQ(RunTool("kfutil gen " + args, out), 0) << out;
}

std::string RandomBytes(size_t n) {
  std::mt19937 random(16);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

void Put32(std::string& bytes, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
}

// O: a sound empty keyed file of record length 100 and one key of length 5,
// a layout no tool knows the keys of.
void OtherLayout() {
  std::string data(100, '\0');
  Put32(data, 0, -1);  // no free record
  Put32(data, 12, 100);
  Put32(data, 16, 1);
  Write("O.DAT", data);
  std::string index(6 + 62 * (5 + 9), '\0');
  Put32(index, 0, -1);  // no free page
  Put32(index, 12, static_cast<int32_t>(index.size()));
  Write("O.IX", index);
}

// PAT: 300 generated patients, then cut to its first 31 records and part of the 32nd.
void CutShortPatients() {
  Gen("PAT 300 42");
  fs::resize_file("PAT.DAT", 32 * 2247 + 1000);
}

// After the rebuild of a cut-short file: the 31 whole records, soundly indexed.
void ThirtyOneRecordsRemain() {
  std::string out;
  EXPECT_EQ(RunTool("kfutil verify PAT", out), 0) << out;
  EXPECT_EQ(RunTool("kfutil stat PAT", out), 0) << out;
  EXPECT_THAT(out, HasSubstr("live count     31\n"));
}

// PAT: 10 generated patients, record 3 given record 2's names.
void DuplicateName() {
  Gen("PAT 10 1");
  std::fstream f("PAT.DAT", std::ios::in | std::ios::out | std::ios::binary);
  std::string names(48 - 11, '\0');  // the first and the last name
  f.seekg(2 * 2247 + 11);
  f.read(names.data(), static_cast<std::streamsize>(names.size()));
  f.seekp(3 * 2247 + 11);
  f.write(names.data(), static_cast<std::streamsize>(names.size()));
}

// The record taken out is whole in the log; the other nine are soundly indexed.
void DuplicateIsInTheLog() {
  std::string out;
  EXPECT_EQ(RunTool("kfutil verify PAT", out), 0) << out;
  EXPECT_EQ(RunTool("kfutil stat PAT", out), 0) << out;
  EXPECT_THAT(out, HasSubstr("live count     9\n"));
  const std::string log = Text("PAT.MSG");
  const std::string head = " duplicate!\r\nData record - Dump follows\r\n\r\n";
  ASSERT_THAT(log, HasSubstr(head));
  EXPECT_EQ(log.size() - log.find(head) - head.size(), 2247u + 2);  // the record and a line end
}

// After a rebuild that took up an interrupted one: every record, and no save copy.
void TenRecordsRemain() {
  std::string out;
  EXPECT_EQ(RunTool("kfutil verify PAT", out), 0) << out;
  EXPECT_EQ(RunTool("kfutil stat PAT", out), 0) << out;
  EXPECT_THAT(out, HasSubstr("live count     10\n"));
  EXPECT_FALSE(fs::exists("PAT.SAV"));
}

// The keyed file the tool made again is the owner's alone, as the engine makes every one.
void OwnerOnlyPair() {
  for (const char* file : {"PAT.DAT", "PAT.IX"}) {
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::mask, fs::perms(0600)) << file;
  }
}

void None() {}

enum class On { kPipe, kTerminal };  // kTerminal: the message must follow the terminal's restore

struct Case {
  Case(const char* name, std::function<void()> setup, std::string command, int exit_code,
       std::string message, On on = On::kPipe, std::function<void()> changed = nullptr)
      : name(name),
        setup(std::move(setup)),
        command(std::move(command)),
        exit_code(exit_code),
        message(std::move(message)),
        on(on),
        changed(std::move(changed)) {}
  const char* name;
  std::function<void()> setup;
  std::string command;
  int exit_code;
  std::string message;
  On on;
  // Checks after a run that changes the files; without it the files must be as they were.
  std::function<void()> changed;
};

// ctest shows a case by its name.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

std::vector<Case> Cases() {
  const auto patients = [] { Gen("PAT 10 1"); };
  const auto random_data = [] { Write("X.DAT", RandomBytes(10'000)); };
  const std::string no_layout =
      "is no layout kfutil can rebuild (patients: record length 2247, 2 keys of lengths 30 and 2; "
      "therapists: record length 318, 2 keys of lengths 30 and 2); "
      "nothing was changed\n";
  return {
      // kfutil rebuild judges the file before anything moves.
      {"rebuild_random_bytes", random_data, "kfutil rebuild X", 1, "X.DAT: record length "},
      {"rebuild_random_bytes_says_why", random_data, "kfutil rebuild X", 1, no_layout},
      {"rebuild_other_layout", OtherLayout, "kfutil rebuild O", 1,
       "O.DAT: record length 100 and 1 keys of lengths 5 (from O.IX, which may be removed if it "
       "is damaged) " +
           no_layout},
      {"rebuild_directory", [] { fs::create_directory("D.DAT"); }, "kfutil rebuild D", 1,
       "D.DAT is a directory, not a file of a keyed file; nothing was changed\n"},
      {"rebuild_directory_as_index",
       [] {
         Gen("PAT 10 1");
         fs::remove("PAT.IX");
         fs::create_directory("PAT.IX");
       },
       "kfutil rebuild PAT", 1,
       "PAT.IX is a directory, not a file of a keyed file; nothing was changed\n"},
      {"rebuild_missing", None, "kfutil rebuild PAT", 1,
       "PAT.DAT: DOS error 2 (file not found), and there is no save copy PAT.SAV to rebuild from; "
       "nothing was changed\n"},
      {"rebuild_short_header", [] { Write("S.DAT", "0123456789"); }, "kfutil rebuild S", 1,
       "S.DAT is 10 bytes, shorter than the 21-byte header of a data file; nothing was changed\n"},
      {"rebuild_beside_a_save_copy",
       [] {
         Gen("PAT 10 1");
         fs::copy_file("PAT.DAT", "PAT.SAV");
       },
       "kfutil rebuild PAT", 1,
       "PAT.DAT and PAT.SAV both exist, and the rebuild would replace PAT.DAT by the records of "
       "PAT.SAV: move one of them aside; nothing was changed\n"},
      {"rebuild_resumes_from_a_save_copy",
       [] {
         Gen("PAT 10 1");
         fs::rename("PAT.DAT", "PAT.SAV");
       },
       "kfutil rebuild PAT", 0, "", On::kPipe, TenRecordsRemain},
      {"rebuild_beside_an_unfilled_create",
       [] {
         Gen("PAT 10 1");
         fs::rename("PAT.DAT", "PAT.SAV");
         Write("PAT.DAT", std::string(2247, '\0'));  // a create killed before its header
       },
       "kfutil rebuild PAT", 0, "", On::kPipe, TenRecordsRemain},
      {"rebuild_of_a_shared_pair",
       [] {
         Gen("PAT 10 1");
         fs::permissions("PAT.DAT", fs::perms(0640));
         fs::permissions("PAT.IX", fs::perms(0640));
       },
       "kfutil rebuild PAT", 0, "", On::kPipe, OwnerOnlyPair},
      {"rebuild_cut_short", CutShortPatients, "kfutil rebuild PAT", 1,
       "PAT.DAT: its header counted 300 records in use; 31 found and rebuilt\n", On::kPipe,
       ThirtyOneRecordsRemain},
      {"rebuild_duplicate_names", DuplicateName, "kfutil rebuild PAT", 0,
       "PAT.DAT: 1 record with a duplicate key taken out and written to PAT.MSG\n", On::kPipe,
       DuplicateIsInTheLog},
      // kfutil verify holds each key against its record.
      {"verify_name_zeroed",
       [] {
         Gen("PAT 10 1");
         std::fstream f("PAT.DAT", std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(4 * 2247 + 27);
         f.put(0);  // record 4's last name
       },
       "kfutil verify PAT", 1, " for record 4, whose record gives \""},
      {"verify_missing", None, "kfutil verify NOSUCH", 1,
       "NOSUCH.DAT: cannot open: DOS error 2 (file not found)\n"},
      {"verify_directory", [] { fs::create_directory("D.DAT"); }, "kfutil verify D", 1,
       "D.DAT is a directory, not a file of a keyed file\n"},
      // kfutil gen replaces only when asked.
      {"gen_over_a_file", patients, "kfutil gen PAT 20 2", 1,
       "PAT.DAT exists: kfutil gen replaces a keyed file only when given --replace\n"},
      {"gen_replace", patients, "kfutil gen --replace PAT 20 2", 0, "", On::kPipe,
       [] {
         std::string out;
         EXPECT_EQ(RunTool("kfutil stat PAT", out), 0) << out;
         EXPECT_THAT(out, HasSubstr("live count     20\n"));
       }},
      {"gen_replace_of_a_shared_pair",
       [] {
         Gen("PAT 10 1");
         fs::permissions("PAT.DAT", fs::perms(0666));
         fs::permissions("PAT.IX", fs::perms(0666));
       },
       "kfutil gen --replace PAT 10 1", 0, "", On::kPipe, OwnerOnlyPair},
      {"gen_bad_path", None, "kfutil gen NODIR/PAT 2 1", 1,
       "NODIR/PAT.DAT: create of record length 2247 failed: IsamError 9900 (path not found"},
      // kfutil's command line.
      {"kfutil_help", None, "kfutil --help", 0, "usage: kfutil stat NAME\n"},
      {"kfutil_nothing", None, "kfutil", 2, "kfutil: no command given\nusage: kfutil"},
      {"kfutil_unknown", None, "kfutil frob PAT", 2, "kfutil: unknown command 'frob'\n"},
      {"kfutil_count", None, "kfutil gen PAT x 1", 2,
       "kfutil: gen: COUNT 'x' is not a whole number from 0 to 10000000\n"},
      {"kfutil_seed", None, "kfutil gen PAT 1 -3", 2, "kfutil: gen: unknown option '-3'\n"},
      {"kfutil_key", patients, "kfutil dump PAT 0", 2,
       "kfutil: dump: KEY '0' is not a whole number from 1 to 100\n"},
      {"kfutil_extra", patients, "kfutil verify PAT PAT", 2,
       "kfutil: verify: unexpected argument 'PAT'\n"},
      {"kfutil_missing", None, "kfutil dump PAT", 2, "kfutil: dump: KEY is missing\n"},
      {"kfutil_option", patients, "kfutil rebuild --force PAT", 2,
       "kfutil: rebuild: unknown option '--force'\n"},
      // kfbench.
      {"kfbench_help", None, "kfbench --help", 0, "usage: kfbench [PATIENTS [DURABLE_PATIENTS]]\n"},
      {"kfbench_count", None, "kfbench 1", 2,
       "kfbench: PATIENTS '1' is not a whole number from 2 to 955710\n"},
      {"kfbench_durable", None, "kfbench 10 many", 2,
       "kfbench: DURABLE_PATIENTS 'many' is not a whole number from 2 to 955710\n"},
      {"kfbench_extra", None, "kfbench 10 10 10", 2, "kfbench: unexpected argument '10'\n"},
      {"kfbench_own_files", [] { Write("KFBENCH.IX", "someone's"); }, "kfbench 10", 1,
       "kfbench: KFBENCH.IX exists; kfbench makes and removes its own files"},
      {"kfbench_own_sqlite", [] { Write("kfbench.sqlite", "someone's"); }, "kfbench 10", 1,
       "kfbench: kfbench.sqlite exists;"},
      // kfbrowse: its errors are written once the terminal is given back.
      {"kfbrowse_help", None, "kfbrowse --help", 0, "usage: kfbrowse NAME\n"},
      {"kfbrowse_nothing", None, "kfbrowse", 2, "kfbrowse: NAME is missing\n"},
      {"kfbrowse_extra", None, "kfbrowse PAT X", 2, "kfbrowse: unexpected argument 'X'\n"},
      {"kfbrowse_missing", None, "kfbrowse NOSUCH", 1,
       "kfbrowse: NOSUCH.DAT: cannot open: IsamError 9903 (file not found)", On::kTerminal},
      {"kfbrowse_cut_short", CutShortPatients, "kfbrowse PAT", 1,
       "kfbrowse: PAT.DAT: the browse failed: IsamError 10070 (fewer bytes read than asked",
       On::kTerminal},
      {"kfbrowse_other_layout", OtherLayout, "kfbrowse O", 1,
       "kfbrowse: O.DAT: of no layout kfbrowse knows the keys of (patients: record length 2247, 2 "
       "keys of lengths 30 and 2; therapists: record length 318, 2 keys of lengths 30 and 2)",
       On::kTerminal},
      {"kfbrowse_no_index",
       [] {
         OtherLayout();
         fs::remove("O.IX");
       },
       "kfbrowse O", 1,
       "kfbrowse: O.DAT: cannot open: IsamError 10010 (the data file was left unclean, or the "
       "index file cannot be opened)",
       On::kTerminal},
      // pckeys.
      {"pckeys_help", None, "pckeys --help", 0, "usage: pckeys\n"},
      {"pckeys_extra", None, "pckeys --mouse", 2, "pckeys: unexpected argument '--mouse'\n"},
  };
}

class ToolsBadInputTest : public pc::DosTestDir, public ::testing::WithParamInterface<Case> {};

TEST_P(ToolsBadInputTest, GivesItsMessageAndLosesNothing) {
  const Case& c = GetParam();
  // The output goes beside the folder, which must hold only the case's files.
  fs::create_directory("case");
  fs::current_path("case");
  c.setup();
  if (HasFatalFailure()) return;
  const std::map<std::string, std::string> before = Files();
  std::string out;
  const int code = c.on == On::kTerminal ? RunOnTerminal(c.command, out) : RunTool(c.command, out);
  EXPECT_EQ(code, c.exit_code) << out;
  const size_t at = out.rfind(c.message);
  EXPECT_NE(at, std::string::npos) << "wanted \"" << c.message << "\" in:\n" << out;
  if (c.on == On::kTerminal && at != std::string::npos) {
    const size_t restored = out.rfind(kLeaveAlternateScreen);
    if (restored != std::string::npos) {
      EXPECT_GT(at, restored) << "the message went to the alternate screen";
    }
  }
  if (c.changed) {
    c.changed();
  } else {
    EXPECT_EQ(Files(), before) << "the files changed";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ToolsBadInputTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

}  // namespace
