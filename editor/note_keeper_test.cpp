#include "editor/note_keeper.h"

#include <sys/stat.h>

#include "editor/editor_test_support.h"
#include "editor/key_tables.h"
#include "platform/pc/dos_name.h"
#include "platform/pc/heap.h"
#include "platform/pc/params.h"

namespace editor {
namespace {

class NoteKeeperTest : public pc::DosTestDir {
 protected:
  void SetUp() override {
    pc::DosTestDir::SetUp();
    NoteFileName.clear();
    PickedNotePath.clear();
    Args({});
  }
  static void Args(std::vector<const char*> args) {
    args.insert(args.begin(), "zeb4");
    pc::SetCommandLine(static_cast<int>(args.size()), args.data());
  }
  // Runs the keeper on the script; the screen as the user saw it at each
  // dump step is in machine.Dumps().
  void Run() {
    RunNoteKeeper();
    EXPECT_EQ(machine.PendingSteps(), 0u);
  }
  pc::Headless machine;
};

// Started with an argument, the keeper opens that file at once; F4 puts the
// stamp in, Ctrl-F2 saves and leaves; the second save keeps the first as
// NAME.BAK.
TEST_F(NoteKeeperTest, StampSaveAndBackup) {
  machine.SetStartTime(pc::MakeDateTime(1992, 12, 21, 15, 45, 12));
  Args({"notes.txt"});
  machine.PushKey(pc::key::kF4);
  machine.PushDump();
  machine.PushKey(pc::key::kCtrlF2);
  Run();
  const std::string stamp = "DEC 21, 1992 - Clinical Note Entered: MON at 03:45:12 pm";
  EXPECT_EQ(HostText("NOTES.TXT"), stamp + "\x1A");
  EXPECT_EQ(HostMode("NOTES.TXT"), 0600u);
  EXPECT_FALSE(std::filesystem::exists(Host("NOTES.BAK")));
  const std::string& screen = machine.Dumps().at(0);
  EXPECT_NE(screen.find(
                " NOTES.TXT     Line: 1     Col: 57      57/65519  Insert Smart Indent Wrap Save"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find(stamp), std::string::npos);

  machine.PushKey(pc::key::kEnd);
  machine.PushKeys("\rmore");
  machine.PushKey(pc::key::kCtrlK);
  machine.PushKey(pc::key::kCtrlX);
  Run();
  EXPECT_EQ(HostText("NOTES.TXT"), stamp + "\r\nmore\x1A");
  EXPECT_EQ(HostText("NOTES.BAK"), stamp + "\x1A");
  EXPECT_EQ(HostMode("NOTES.BAK"), 0600u);
}

TEST_F(NoteKeeperTest, LeavingAsksOnlyWhenChanged) {
  HostFile("CASE.TXT", "text\x1A");
  Args({"CASE.TXT"});
  machine.PushKeys("\x1b");  // unchanged: no question
  Run();
  machine.PushKeys("x\x1b");
  machine.PushDump();
  machine.PushKeys("\x1b");  // Esc at the question: back to the text
  machine.PushKey(pc::key::kAltF2);
  machine.PushKeys("n");
  Run();
  EXPECT_NE(machine.Dumps().at(0).find(" File modified. Save it? Y"), std::string::npos);
  EXPECT_EQ(HostText("CASE.TXT"), "text\x1A");
}

// A save that fails at the exit keeps the user in the editor with the text.
TEST_F(NoteKeeperTest, AFailedSaveStaysInTheEditor) {
  HostFile("LOCKED.TXT", "old\x1A");
  chmod(Host("LOCKED.TXT").c_str(), 0444);
  Args({"LOCKED.TXT"});
  machine.PushKeys("new ");
  machine.PushKey(pc::key::kCtrlF2);  // fails: the message waits for a key
  machine.PushDump();
  machine.PushKeys(" ");
  machine.PushKeys(
      "\x1b"
      "y");  // fails again
  machine.PushKeys(" ");
  machine.PushDump();
  machine.PushKeys(
      "\x1b"
      "n");
  Run();
  EXPECT_NE(machine.Dumps().at(0).find("Unable to open file. Press any key..."), std::string::npos);
  EXPECT_NE(machine.Dumps().at(1).find("new old"), std::string::npos);
  EXPECT_EQ(HostText("LOCKED.TXT"), "old\x1A");
}

// No name typed and Esc in the list: back to the menu, nothing opened.
TEST_F(NoteKeeperTest, NoNameReturnsToTheMenu) {
  HostFile("A.TXT", "a");
  machine.PushKeys("\r");  // an empty name: the list of files
  machine.PushDump();
  machine.PushKeys("\x1b");
  Run();
  EXPECT_NE(machine.Dumps().at(0).find("A.TXT"), std::string::npos);
  EXPECT_TRUE(NoteFileName.empty());
  EXPECT_TRUE(PickedNotePath.empty());
}

TEST_F(NoteKeeperTest, APickedFileIsOpened) {
  HostFile("PICK.TXT", "picked text\x1A");
  machine.PushKeys("\r");
  machine.PushKey(pc::key::kEnd);  // the last entry: the file
  machine.PushKeys("\r");
  machine.PushDump();
  machine.PushKeys("\x1b");
  Run();
  EXPECT_NE(machine.Dumps().at(0).find("picked text"), std::string::npos);
  EXPECT_EQ(PickedNotePath, pc::DosPathOfHost(Host("PICK.TXT")));
}

// Esc in the list is a way back to the menu, also after a file was picked
// in an earlier run: the earlier file is not opened again.
TEST_F(NoteKeeperTest, EscInTheListAfterAnEarlierPickOpensNothing) {
  HostFile("PICK.TXT", "picked text\x1A");
  machine.PushKeys("\r");
  machine.PushKey(pc::key::kEnd);
  machine.PushKeys("\r\x1b");  // picked, opened and left
  Run();
  ASSERT_FALSE(PickedNotePath.empty());
  machine.PushKeys("\r\x1b");  // no name, then Esc in the list
  Run();
  EXPECT_EQ(PickedNotePath, pc::DosPathOfHost(Host("PICK.TXT")));
}

// A name too long to keep is refused, never cut to another file's name.
TEST_F(NoteKeeperTest, ANameTooLongIsRefused) {
  const std::string name(90, 'N');
  Args({name.c_str()});
  machine.PushDump();
  machine.PushKeys(" ");
  Run();
  EXPECT_NE(machine.Dumps().at(0).find("Error reading " + name.substr(0, 60)), std::string::npos);
}

TEST_F(NoteKeeperTest, TooLittleMemory) {
  // Leave a largest free block of 9000 bytes.
  std::vector<std::pair<void*, uint32_t>> taken;
  pc::Heap& heap = pc::DosHeap();
  while (heap.MaxAvail() > 9000) {
    const uint32_t n = std::min<uint32_t>(heap.MaxAvail() - 9000, pc::Heap::kMaxBlock);
    taken.push_back({heap.GetMem(n), n});
  }
  Args({"X.TXT"});
  // The message stands for four seconds; the screen comes back afterwards.
  pc::TheScreen().Write(25, 1, "menu", 0x07);
  const uint64_t start = machine.VirtualMs();
  std::string shown;
  RunNoteKeeper();
  for (auto [p, n] : taken) heap.FreeMem(p, n);
  EXPECT_GE(machine.VirtualMs() - start, 4000u);
  EXPECT_EQ(machine.Row(25).substr(0, 4), "menu");
  EXPECT_TRUE(NoteFileName.empty());
  EXPECT_FALSE(std::filesystem::exists(Host("X.TXT")));
}

// The block is what the reserve leaves, up to 65,521 bytes; one or two
// bytes hold no text (not even the ^Z with its spare room) and are refused
// like none, as a block of 1 or 2 bytes is refused by the editor itself.
TEST_F(NoteKeeperTest, TheBufferSizeAtItsBoundaries) {
  struct Case {
    uint32_t max_avail;
    bool usable;
    int32_t available;
    uint16_t size;
  } cases[] = {
      {9000, false, -1000, 0},     {10000, false, 0, 0},          {10001, false, 1, 0},
      {10002, false, 2, 0},        {10003, true, 3, 3},           {75521, true, 65521, 65521},
      {75522, true, 65522, 65521}, {655360, true, 645360, 65521},
  };
  for (const Case& c : cases) {
    int32_t available = 99;
    uint16_t size = 0;
    EXPECT_EQ(NoteBufferSize(c.max_avail, available, size), c.usable) << c.max_avail;
    EXPECT_EQ(available, c.available) << c.max_avail;
    if (c.usable) {
      EXPECT_EQ(size, c.size) << c.max_avail;
    }
  }
  for (uint16_t size : {1, 2, 3}) {
    NoteEditor ed(pc::Rect{3, 1, 25, 79}, kNotesColours, size);
    EXPECT_EQ(ed.Init(), size == 3) << size;
    EXPECT_EQ(ed.ConstructStatus(), size == 3 ? 0 : 8) << size;
  }
  // The smallest block takes an empty text and refuses a byte more.
  NoteEditor ed(pc::Rect{3, 1, 25, 79}, kNotesColours, 3);
  ASSERT_TRUE(ed.Init());
  HostFile("ONE.TXT", "a");
  uint32_t file_size = 0;
  ed.ReadTextFile("ONE.TXT", file_size);
  EXPECT_EQ(ed.TakeError(), kErrFileTooLarge);
  EXPECT_EQ(ed.TextLength, 1);
}

TEST_F(NoteKeeperTest, APendingPrefixShowsOnTheMessageLine) {
  Args({"P.TXT"});
  machine.PushKey(pc::key::kCtrlK);
  machine.PushDump();
  machine.PushKey(pc::key::kCtrlQ);
  Run();
  EXPECT_EQ(machine.Dumps().at(0).substr(0, 2), "^K");
}

TEST_F(NoteKeeperTest, BindingTheKeysAgainChangesNothing) {
  BindNoteKeys();
  const size_t used = EditorKeyTable().UsedBytes();
  BindNoteKeys();
  BindNoteKeys();
  EXPECT_EQ(EditorKeyTable().UsedBytes(), used);
}

}  // namespace
}  // namespace editor
