#include "editor/edit_buffer.h"

#include <sys/stat.h>

#include <random>

#include "editor/commands.h"
#include "editor/editor_test_support.h"
#include "editor/text_file.h"
#include "platform/pc/dos_fault.h"

namespace editor {
namespace {

class EditBufferTest : public EditorTest {
 protected:
  // Loads `name`, saves it again, returns the saved bytes.
  std::string LoadAndSave(const std::string& bytes, uint32_t extra_options = 0) {
    HostFile("NOTES.TXT", bytes);
    auto ed = Make("");
    ed->EditOptions |= extra_options;
    uint32_t size = 0;
    ed->ReadTextFile("NOTES.TXT", size);
    EXPECT_EQ(ed->TakeError(), 0);
    EXPECT_EQ(CheckInvariants(*ed), "");
    ed->StoreCurrentLine(false);
    ed->WriteTextFile();
    EXPECT_EQ(ed->TakeError(), 0);
    return HostText("NOTES.TXT");
  }
};

// The file promises: a load and a save give the same bytes, except that the
// text ends with exactly one ^Z and nothing behind a ^Z is text.
TEST_F(EditBufferTest, LoadThenSaveKeepsTheBytes) {
  struct Case {
    std::string file, saved;
  } cases[] = {
      {"a\r\nb\x1A", "a\r\nb\x1A"},
      {"a\r\nb", "a\r\nb\x1A"},
      {"a\r\nb\x1A"
       "c\r\nd",
       "a\r\nb\x1A"},
      {"", "\x1A"},
      {"a\r\n\x1A", "a\r\n\x1A"},
      {"a\rX\nb\x1A", "a\rX\nb\x1A"},
      {"a\r\r\n\nb", "a\r\r\n\nb\x1A"},
      {"x\n\ny \r\n  z", "x\n\ny \r\n  z\x1A"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadAndSave(c.file), c.saved) << c.file;
  EXPECT_EQ(LoadAndSave("", kSaveWithoutEndMarker), "");
  EXPECT_EQ(LoadAndSave("a\r\nb", kSaveWithoutEndMarker), "a\r\nb");
}

TEST_F(EditBufferTest, AMissingFileIsANewEmptyText) {
  auto ed = Make("");
  uint32_t size = 99;
  ed->ReadTextFile("NEW.TXT", size);
  EXPECT_EQ(ed->TakeError(), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(ed->FileName, "NEW.TXT");
  EXPECT_EQ(ed->TextLength, 1);
  EXPECT_TRUE(ed->TestBufferOptions(kNewFileLoaded));
}

TEST_F(EditBufferTest, TheSizeLimitIsTheBlockLessThree) {
  for (bool truncate : {false, true}) {
    auto ed = Make("", 100);
    if (truncate) ed->EditOptions |= kTruncateLargeFile;
    HostFile("FIT.TXT", std::string(97, 'a'));
    HostFile("BIG.TXT", std::string(98, 'b'));
    uint32_t size = 0;
    ed->ReadTextFile("FIT.TXT", size);
    EXPECT_EQ(ed->TakeError(), 0);
    EXPECT_EQ(ed->TextLength, 98);
    errors.clear();
    ed->ReadTextFile("BIG.TXT", size);
    if (truncate) {
      EXPECT_EQ(errors, std::vector<int>{kErrFileTruncated});
      EXPECT_EQ(ed->Text(), std::string(97, 'b'));
    } else {
      EXPECT_EQ(ed->TakeError(), kErrFileTooLarge);
      EXPECT_EQ(ed->Text(), std::string(97, 'a'));  // the old text stays
    }
  }
}

// A load that fails at any step leaves the text as it was.
TEST_F(EditBufferTest, AFailedLoadKeepsTheOldText) {
  auto ed = Make("old text\r\nline 2");
  HostFile("OTHER.TXT", "other");
  for (uint64_t call = 1; call <= 4; ++call) {
    pc::ArmDosFault(call, pc::DosFault::kIoError);
    uint32_t size = 0;
    ed->ReadTextFile("OTHER.TXT", size);
    EXPECT_NE(ed->TakeError(), 0) << call;
    EXPECT_EQ(ed->Text(), "old text\r\nline 2") << call;
    EXPECT_EQ(CheckInvariants(*ed), "");
  }
}

// A folder, device or FIFO typed as the file name is refused, never opened.
TEST_F(EditBufferTest, ANameThatIsNoPlainFileIsRefused) {
  ASSERT_EQ(mkfifo(Host("PIPE").c_str(), 0600), 0);
  std::filesystem::create_directory(Host("FOLDER"));
  auto ed = Make("kept");
  for (const char* name : {"PIPE", "FOLDER"}) {
    uint32_t size = 0;
    ed->ReadTextFile(name, size);
    EXPECT_EQ(ed->TakeError(), 5) << name;
    EXPECT_EQ(ed->Text(), "kept");
  }
}

TEST_F(EditBufferTest, BackupNames) {
  EXPECT_EQ(BackupName("NOTES"), "NOTES.BAK");
  EXPECT_EQ(BackupName("NOTES.TXT"), "NOTES.BAK");
  EXPECT_EQ(BackupName("C:\\DIR.X\\NOTES"), "C:\\DIR.X\\NOTES.BAK");
  EXPECT_EQ(BackupName("dir.x/notes.2024.txt"), "dir.x/notes.2024.BAK");
  EXPECT_EQ(BackupName(".profile"), ".profile.BAK");
}

// Saving keeps the previous file as NAME.BAK, over an older one; a file that
// is its own backup name, in any letter case, is saved without one.
TEST_F(EditBufferTest, SavingKeepsTheOldFileAsBackup) {
  auto ed = Make("");
  ed->FileName = "NOTES.TXT";
  ed->WriteTextFile();
  EXPECT_EQ(HostText("NOTES.TXT"), "\x1A");
  EXPECT_FALSE(std::filesystem::exists(Host("NOTES.BAK")));
  EXPECT_EQ(HostMode("NOTES.TXT"), 0600u);

  HostFile("NOTES.BAK", "older");
  ed->LineCopy = "new";
  ed->StoreCurrentLine(false);
  ed->WriteTextFile();
  EXPECT_EQ(HostText("NOTES.TXT"), "new\x1A");
  EXPECT_EQ(HostText("NOTES.BAK"), "\x1A");
  EXPECT_EQ(HostMode("NOTES.BAK"), 0600u);
  EXPECT_FALSE(ed->TestBufferOptions(kModified));

  // Saved over, a file keeps its permissions.
  chmod(Host("NOTES.TXT").c_str(), 0640);
  ed->WriteTextFile();
  EXPECT_EQ(HostMode("NOTES.TXT"), 0640u);

  HostFile("X.BAK", "itself");
  ed->FileName = "x.bak";
  errors.clear();
  ed->WriteTextFile();
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(HostText("X.BAK"), "new\x1A");
}

// A save that fails at any step leaves the old file or its backup whole,
// and the text still marked as changed.
TEST_F(EditBufferTest, AFailedSaveLosesNoCopy) {
  auto ed = Make("");
  ed->FileName = "NOTES.TXT";
  ed->LineCopy = "new";
  ed->StoreCurrentLine(false);
  HostFile("NOTES.TXT", "old");
  pc::ResetDosCallCount();
  ed->WriteTextFile();
  const uint64_t calls = pc::DosCallCount();
  for (uint64_t call = 1; call <= calls; ++call) {
    for (pc::DosFault fault : {pc::DosFault::kIoError, pc::DosFault::kShortWrite}) {
      HostFile("NOTES.TXT", "old");
      std::filesystem::remove(Host("NOTES.BAK"));
      ed->SetModified(true);
      errors.clear();
      pc::ArmDosFault(call, fault);
      ed->WriteTextFile();
      const bool failed = !errors.empty();
      const std::string now = HostText("NOTES.TXT");
      if (failed) {
        EXPECT_TRUE(ed->TestBufferOptions(kModified));
        EXPECT_TRUE(now == "old" || (now == "new\x1A" && HostText("NOTES.BAK") == "old"))
            << "call " << call;
      } else {
        EXPECT_EQ(now, "new\x1A") << "call " << call << " fault " << int(fault);
      }
      // No temporary file is left behind.
      for (const auto& e : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find("ZEBSAVE"), std::string::npos);
    }
  }
}

TEST_F(EditBufferTest, LineStartsFromAnyCachedPlace) {
  auto ed = Make("l1\r\n\r\nl3\rx\r\nl4\n\r\n\r\nl6\r\nl7");
  const int expected[] = {0, 1, 5, 7, 13, 18, 20, 24};
  for (int from = 1; from <= ed->LineCount; ++from) {
    for (int line = 1; line <= ed->LineCount; ++line) {
      ed->LineStartOffset(from);
      EXPECT_EQ(ed->LineStartOffset(line), expected[line]) << from << " -> " << line;
    }
  }
}

// Far moves count line ends in bulk, by strides and chunks: a large text
// whose CR LF pairs and lone CRs and LFs fall at every place of a chunk or
// a stride, with the line starts from a plain scan.
TEST_F(EditBufferTest, FarLineStartsFromAnyCachedPlace) {
  std::mt19937 rng(7);
  std::string text;
  while (text.size() < 30000) {
    text += std::string(rng() % 150, 'w');
    const char* ends[] = {"\r\n", "\r\n", "\r\n", "\r", "\n", "\n\r"};
    text += ends[rng() % std::size(ends)];
  }
  text += "end";
  auto ed = Make(text, 32000, 6, 20);
  std::vector<int> starts{0, 1};
  for (size_t p = 1; p < text.size(); ++p)
    if (text[p] == '\n' && text[p - 1] == '\r') starts.push_back(static_cast<int>(p) + 2);
  ASSERT_EQ(ed->LineCount, static_cast<int>(starts.size()) - 1);
  const int last = ed->LineCount;
  const int lines[] = {1,        2,        5,         6,        7,        40,  41,
                       last / 3, last / 2, last - 41, last - 5, last - 1, last};
  for (int from : lines) {
    for (int line : lines) {
      ed->LineStartOffset(from);
      EXPECT_EQ(ed->LineStartOffset(line), starts[static_cast<size_t>(line)])
          << from << " -> " << line;
    }
  }
}

// A line longer than the limit is broken when it is made current: at its
// last blank at or before column 254, else at 254.
TEST_F(EditBufferTest, LongLinesAreBrokenWhenEntered) {
  const std::string words = std::string(200, 'w') + " " + std::string(99, 'v');
  auto ed = Make("first\r\n" + words + "\r\n" + std::string(300, 'n'));
  EXPECT_TRUE(errors.empty());
  ed->Execute(kCmdDown, 0);
  EXPECT_EQ(errors, std::vector<int>{kErrLineTooLong});
  EXPECT_EQ(ed->FetchLine(2), std::string(200, 'w'));
  EXPECT_EQ(ed->FetchLine(3), " " + std::string(99, 'v'));
  ed->Execute(kCmdDown, 0);
  ed->Execute(kCmdDown, 0);
  EXPECT_EQ(ed->FetchLine(4), std::string(253, 'n'));
  EXPECT_EQ(ed->FetchLine(5), std::string(47, 'n'));
  EXPECT_EQ(CheckInvariants(*ed), "");
}

// Without room for the line end, an over-long line stays whole.
TEST_F(EditBufferTest, AnUnbreakableLineLosesNothing) {
  const std::string line(300, 'z');
  auto ed = Make("a\r\n" + line, 306);
  ed->Execute(kCmdDown, 0);
  EXPECT_TRUE(ed->OversizeLine);
  ed->Execute(kCmdTypeChar, 'q');  // the copy is full: refused
  ed->Execute(kCmdDeleteChar, 0);
  ed->Execute(kCmdTypeChar, 'q');
  ed->Execute(kCmdUp, 0);
  EXPECT_EQ(ed->Text(), "a\r\nq" + line.substr(1));
  EXPECT_EQ(CheckInvariants(*ed), "");
}

TEST_F(EditBufferTest, ASplitAtTheLineLimitIsRefused) {
  auto ed = Make("a\r\nb\r\nc");
  ed->LineLimit = 3;
  ed->Execute(kCmdEnter, 0);
  EXPECT_EQ(errors, std::vector<int>{kErrLineLimitReached});
  EXPECT_EQ(ed->LineCount, 3);
  EXPECT_EQ(ed->Text(), "a\r\nb\r\nc");
}

}  // namespace
}  // namespace editor

namespace editor {
namespace {

// With word wrap on, a line of 255 characters takes no more characters in
// front: nothing is pushed out at its end.
TEST_F(EditBufferTest, AFullLineLosesNoCharacterToTyping) {
  const std::string line = std::string(200, 'a') + " " + std::string(53, 'b');
  auto ed = Make(line);
  ed->RightMargin = 254;
  ed->Execute(kCmdTypeChar, 'x');
  ed->Execute(kCmdTypeChar, 'y');
  ed->Execute(kCmdTypeChar, 'z');
  ed->StoreCurrentLine(false);
  std::string all(ed->Text());
  all.erase(std::remove(all.begin(), all.end(), '\r'), all.end());
  all.erase(std::remove(all.begin(), all.end(), '\n'), all.end());
  EXPECT_EQ(all.substr(all.size() - 53), std::string(53, 'b'));
  EXPECT_EQ(CheckInvariants(*ed), "");
}

}  // namespace
}  // namespace editor
