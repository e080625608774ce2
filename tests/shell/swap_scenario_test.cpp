// The swap executor with real children: a stand-in command processor (a
// shell script) records what it was given and what it found, and can do
// what a misbehaving program does to the swap file.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/pc/dos_file.h"
#include "platform/pc/dos_test_dir.h"
#include "platform/pc/ems.h"
#include "platform/pc/headless.h"
#include "platform/pc/heap.h"
#include "platform/pc/memory_map.h"
#include "shell/swap_executor.h"

namespace shell {
namespace {

constexpr std::string_view kFileMessages =
    "Swapping out...\r               \r\r\nSwapping in...\r              \r";

std::vector<std::byte> SwappedMemory() {
  pc::MemoryPieces m = pc::MemoryAt(pc::kSwapPoint, pc::HeapTop() - pc::kSwapPoint);
  std::vector<std::byte> bytes(m.first.begin(), m.first.end());
  bytes.insert(bytes.end(), m.second.begin(), m.second.end());
  return bytes;
}

std::vector<int>& Phases() {
  static std::vector<int> phases;
  return phases;
}

class SwapExecutor : public pc::DosTestDir {
 protected:
  void SetUp() override {
    DosTestDir::SetUp();
    SwapUseEms = true;
    SwapQuietEms = true;
    SwapAllowFloppy = false;
    SwapHideFile = true;
    SwapPoisonMemory = true;
    SetSwapMessages(true);
    Phases().clear();
    // A heap in use: three blocks with contents of their own.
    for (int i = 0; i < 3; ++i) {
      auto* p = static_cast<uint8_t*>(pc::DosHeap().GetMem(kBlock));
      ASSERT_NE(p, nullptr);
      for (uint32_t j = 0; j < kBlock; ++j) p[j] = static_cast<uint8_t>(j * 7 + i);
      blocks_.push_back(p);
    }
    stub_ = Host("stub.sh");
    std::ofstream(stub_) << "#!/bin/sh\n"
                            "printf '%s\\n' \"$0\" \"$@\" > args.txt\n"
                            "stat -c '%s %a' JUNK.SWP > swp.txt 2>/dev/null\n"
                            "eval \"$STUB_ACTION\"\n";
    chmod(stub_.c_str(), 0755);
    setenv("COMSPEC", stub_.c_str(), 1);
    unsetenv("STUB_ACTION");
  }
  void TearDown() override {
    for (void* p : blocks_) pc::DosHeap().FreeMem(p, kBlock);
    unsetenv("COMSPEC");
    unsetenv("STUB_ACTION");
    DosTestDir::TearDown();
  }

  // The drive C for the test folder, of `kind`, with `free` bytes free.
  void MapC(const std::string& kind, uint64_t free) {
    setenv("ZEB_DRIVE_C", (dir_ + "," + kind + ",free=" + std::to_string(free)).c_str(), 1);
    pc::ReloadDriveMap();
  }
  uint32_t BytesToSwap() const { return pc::HeapTop() - pc::kSwapPoint; }

  // Runs the command with standard error caught in `messages_`.
  int Run(std::string_view command, bool via_command_processor = true,
          std::string_view swap_name = "JUNK.SWP") {
    std::fflush(stderr);
    int saved = dup(2);
    FILE* caught = std::tmpfile();
    dup2(fileno(caught), 2);
    int code = RunSwapped(
        command, via_command_processor,
        [](uint8_t phase, uint16_t value) { Phases().push_back(phase == 1 ? 100 + value : phase); },
        swap_name);
    dup2(saved, 2);
    close(saved);
    std::rewind(caught);
    messages_.clear();
    for (int c; (c = std::fgetc(caught)) != EOF;) messages_.push_back(static_cast<char>(c));
    std::fclose(caught);
    return code;
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Host(name)); }

  static constexpr uint32_t kBlock = 60000;
  pc::Headless headless_;
  std::vector<void*> blocks_;
  std::string stub_;
  std::string messages_;
};

// The round trip: what comes back after the poisoned run is exactly what
// went out, in expanded memory (quietly, no file) and in the swap file (with
// the messages; the file exists while the child runs, holds exactly the
// swapped bytes, is owner-only, hidden and system, and is gone afterwards).
TEST_F(SwapExecutor, RoundTripBringsBackTheExactImage) {
  MapC("fixed", 1ull << 40);
  const std::vector<std::byte> before = SwappedMemory();
  for (bool ems : {false, true}) {
    SCOPED_TRACE(ems ? "expanded memory" : "swap file");
    SwapUseEms = ems;
    const uint16_t free_pages = pc::EmsPool().FreePages();
    std::filesystem::remove(Host("swp.txt"));
    ASSERT_EQ(Run("ZEBLINK2"), 0);
    EXPECT_TRUE(SwappedMemory() == before);
    EXPECT_EQ(HostText("args.txt"), stub_ + "\n-c\nZEBLINK2\n");
    EXPECT_EQ(pc::EmsPool().FreePages(), free_pages);
    EXPECT_FALSE(Exists("JUNK.SWP"));
    if (ems) {
      EXPECT_EQ(messages_, "");
      EXPECT_FALSE(Exists("swp.txt") && !HostText("swp.txt").empty());
    } else {
      EXPECT_EQ(messages_, kFileMessages);
      EXPECT_EQ(HostText("swp.txt"), std::to_string(BytesToSwap()) + " 600\n");
    }
  }
}

TEST_F(SwapExecutor, SwapFileIsHiddenAndSystemWhileItExists) {
  MapC("fixed", 1ull << 40);
  SwapUseEms = false;
  SetSwapMessages(false);
  static uint8_t attr;
  for (bool hide : {true, false}) {
    SwapHideFile = hide;
    attr = 0xFF;
    ASSERT_EQ(RunSwapped(
                  "true", true,
                  [](uint8_t phase, uint16_t) {
                    if (phase == 3) pc::DosGetAttr("JUNK.SWP", attr);
                  },
                  "JUNK.SWP"),
              0);
    EXPECT_EQ(attr, hide ? pc::kAttrHidden | pc::kAttrSystem : 0);
  }
}

// No swap space: -5, and nothing ran.
TEST_F(SwapExecutor, RefusalsGiveMinusFiveAndRunNothing) {
  const std::string other = Host("other");
  std::filesystem::create_directory(other);
  struct Case {
    const char* what;
    std::string kind;
    int64_t free_over;  // free space less the bytes to swap
    bool allow_floppy;
    std::string name;
    int code;
  } cases[] = {
      {"fixed drive, one byte more free", "fixed", 1, false, "JUNK.SWP", 0},
      {"free space equal to the memory", "fixed", 0, false, "JUNK.SWP", -5},
      {"a 1.44 MB floppy", "fd1440", 1 << 20, false, "JUNK.SWP", -5},
      {"a floppy, allowed", "fd1440", 1 << 20, true, "JUNK.SWP", 0},
      {"a drive standing for a floppy", "fixed", 1 << 20, false, "D:JUNK.SWP", -5},
      {"a drive that is not there", "fixed", 1 << 20, false, "Q:JUNK.SWP", -5},
      {"no name", "fixed", 1 << 20, false, "", -5},
  };
  SwapUseEms = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SwapAllowFloppy = c.allow_floppy;
    MapC(c.kind, BytesToSwap() + c.free_over);
    setenv("ZEB_DRIVE_A", (other + ",fd720").c_str(), 1);
    setenv("ZEB_DRIVE_D", (other + ",subst:A").c_str(), 1);
    pc::ReloadDriveMap();
    std::filesystem::remove(Host("args.txt"));
    EXPECT_EQ(Run("x", true, c.name), c.code);
    EXPECT_EQ(Exists("args.txt"), c.code == 0);
    EXPECT_FALSE(Exists("JUNK.SWP"));
    EXPECT_FALSE(std::filesystem::exists(other + "/JUNK.SWP"));
  }
}

// Expanded memory without room for the image: the swap file takes it, or,
// where there can be none, -5.
TEST_F(SwapExecutor, FullExpandedMemoryFallsBackToTheFile) {
  pc::Ems& ems = pc::EmsPool();
  uint16_t hog;
  ASSERT_EQ(ems.Allocate(ems.FreePages(), hog), pc::kEmsOk);
  MapC("fixed", 1ull << 40);
  EXPECT_EQ(Run("x"), 0);
  EXPECT_EQ(messages_, kFileMessages);
  EXPECT_EQ(HostText("swp.txt"), std::to_string(BytesToSwap()) + " 600\n");
  MapC("fd1440", 1ull << 40);
  EXPECT_EQ(Run("x"), -5);
  ems.Free(hog);
}

// An empty command starts the command processor at its prompt and tells
// the user routine the memory it finds; a program run directly gets its
// path and tail whole, however long.
TEST_F(SwapExecutor, CommandsAndUserRoutinePhases) {
  MapC("fixed", 1ull << 40);
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(HostText("args.txt"), stub_ + "\n");
  EXPECT_EQ(Phases(), (std::vector<int>{0, 100 + 564, 3}));

  const std::string deep = Host(std::string(70, 'd'));
  std::filesystem::create_directory(deep);
  const std::string program = deep + "/stub.sh";
  std::filesystem::copy_file(stub_, program);
  std::string tail;
  for (int i = 0; i < 40; ++i) tail += " w" + std::to_string(1000 + i);
  ASSERT_GT(tail.size(), 200u);
  Phases().clear();
  EXPECT_EQ(Run(program + tail, false), 0);
  std::string expected = program + "\n";
  for (int i = 0; i < 40; ++i) expected += "w" + std::to_string(1000 + i) + "\n";
  EXPECT_EQ(HostText("args.txt"), expected);
  EXPECT_EQ(Phases(), (std::vector<int>{0, 2, 3}));
}

// A program that cannot start gives its DOS error after the memory is back;
// how a program that started ended is not examined.
TEST_F(SwapExecutor, ChildrenThatFailOrEndBadly) {
  MapC("fixed", 1ull << 40);
  HostFile("plain.txt", "echo not a program\n");
  const std::vector<std::byte> before = SwappedMemory();
  struct Case {
    const char* what;
    const char* comspec;  // nullptr: the stub
    const char* command;
    const char* action;
    int code;
  } cases[] = {
      {"no command processor", "not/here", "x", "", 2},
      {"not executable", "plain.txt", "x", "", 5},
      {"this system's program missing", nullptr, "NOSUCH.EXE", "", 2},
      {"exits non-zero", nullptr, "x", "exit 7", 0},
      {"killed", nullptr, "x", "kill -9 $$", 0},
      {"Ctrl-Break and Ctrl-C at ZEB4", nullptr, "x", "kill -INT $PPID; kill -QUIT $PPID", 0},
  };
  for (bool ems : {false, true}) {
    SwapUseEms = ems;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (ems ? ", expanded memory" : ", swap file"));
      setenv("COMSPEC", c.comspec ? Host(c.comspec).c_str() : stub_.c_str(), 1);
      setenv("STUB_ACTION", c.action, 1);
      Phases().clear();
      EXPECT_EQ(Run(c.command), c.code);
      EXPECT_TRUE(SwappedMemory() == before);
      EXPECT_FALSE(Exists("JUNK.SWP"));
      EXPECT_EQ(Phases(), (std::vector<int>{0, 2, 3}));
    }
  }
}

// A swap file that another run holds, or a name that leads elsewhere, is
// never written: no swap space, and the other file is whole.
TEST_F(SwapExecutor, SwapFileOfAnotherRunOrALinkIsLeftAlone) {
  MapC("fixed", 1ull << 40);
  SwapUseEms = false;
  HostFile("JUNK.SWP", "the other run's image");
  int fd = open(Host("JUNK.SWP").c_str(), O_RDONLY);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_EQ(Run("x"), -5);
  EXPECT_EQ(HostText("JUNK.SWP"), "the other run's image");
  close(fd);
  std::filesystem::remove(Host("JUNK.SWP"));

  HostFile("victim", "keep me");
  std::filesystem::create_symlink(Host("victim"), Host("JUNK.SWP"));
  EXPECT_EQ(Run("x"), -5);
  EXPECT_EQ(HostText("victim"), "keep me");
  EXPECT_FALSE(Exists("args.txt"));
}

// A swap file that comes back short or changed: the program ends with exit
// code 1, and the file is gone.
TEST_F(SwapExecutor, DamagedSwapFileEndsTheProgramWithoutLeavingIt) {
  MapC("fixed", 1ull << 40);
  SwapUseEms = false;
  for (const char* action :
       {"truncate -s 40000 JUNK.SWP",
        "printf X | dd of=JUNK.SWP bs=1 seek=300000 conv=notrunc 2>/dev/null"}) {
    SCOPED_TRACE(action);
    setenv("STUB_ACTION", action, 1);
    EXPECT_EXIT(RunSwapped("x", true, nullptr, "JUNK.SWP"), ::testing::ExitedWithCode(1),
                "could not take its memory back");
    EXPECT_FALSE(Exists("JUNK.SWP"));
    EXPECT_TRUE(Exists("args.txt"));
    std::filesystem::remove(Host("args.txt"));
  }
}

// A fault at any one DOS call of a swap, in a child process of the test:
// either a code comes back with the memory whole, or the program ends with
// exit code 1; never is a swap file left behind.
TEST_F(SwapExecutor, AFaultAtAnyDosCallLeavesNoSwapFile) {
  MapC("fixed", 1ull << 40);
  SwapUseEms = false;
  pc::ResetDosCallCount();
  ASSERT_EQ(Run("x"), 0);
  const uint64_t calls = pc::DosCallCount();
  ASSERT_GT(calls, 30u);
  const std::vector<std::byte> before = SwappedMemory();
  for (pc::DosFault fault : {pc::DosFault::kIoError, pc::DosFault::kShortWrite}) {
    for (uint64_t n = 1; n <= calls; ++n) {
      SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + " at call " +
                   std::to_string(n));
      int report[2];
      ASSERT_EQ(pipe(report), 0);
      pid_t pid = fork();
      if (pid == 0) {
        close(report[0]);
        pc::ArmDosFault(n, fault);
        int code = Run("x");
        char line[32];
        int len = std::snprintf(line, sizeof line, "%d %d", code, SwappedMemory() == before);
        ssize_t ignored = write(report[1], line, static_cast<size_t>(len));
        (void)ignored;
        _exit(0);
      }
      close(report[1]);
      char line[32] = {};
      ssize_t got = read(report[0], line, sizeof line - 1);
      close(report[0]);
      int status = 0;
      waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      if (WEXITSTATUS(status) == 1) {
        EXPECT_LE(got, 0);
      } else {
        ASSERT_GT(got, 0);
        int code = 0, whole = 0;
        ASSERT_EQ(std::sscanf(line, "%d %d", &code, &whole), 2);
        EXPECT_TRUE(code == 0 || code == -5 || code == 1) << code;
        EXPECT_EQ(whole, 1);
      }
      // A swap file whose deletion failed is left empty: no image in it.
      EXPECT_TRUE(!Exists("JUNK.SWP") || HostText("JUNK.SWP").empty());
      std::filesystem::remove(Host("JUNK.SWP"));
    }
  }
}

}  // namespace
}  // namespace shell
