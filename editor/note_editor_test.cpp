#include "editor/note_editor.h"

#include <deque>
#include <random>

#include "editor/commands.h"
#include "editor/editor_test_support.h"
#include "editor/key_tables.h"
#include "editor/text_chars.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/printer.h"

namespace editor {
namespace {

class NoteEditorTest : public EditorTest {
 protected:
  // An editor whose hooks answer from the queues below.
  std::unique_ptr<NoteEditor> Editor(const std::string& text, uint16_t size = 2000) {
    auto ed = Make(text, size);
    ed->SetPromptHook([this](int code, std::string_view, bool, bool, int, std::string& answer) {
      prompts.push_back(code);
      if (answers.empty()) return false;
      answer = answers.front();
      answers.pop_front();
      return true;
    });
    ed->SetFileNameHook([this](int code, std::string_view, bool, bool, bool confirm, bool, int,
                               std::string_view, std::string& name) {
      prompts.push_back(code);
      confirms.push_back(confirm);
      if (answers.empty()) return false;
      name = answers.front();
      answers.pop_front();
      return true;
    });
    ed->SetQuestionHook([this](int code, std::string_view, bool, bool) {
      prompts.push_back(code);
      if (replies.empty()) return 2;
      int r = replies.front();
      replies.pop_front();
      return r;
    });
    return ed;
  }
  static void Do(NoteEditor& ed, std::initializer_list<int> cmds) {
    for (int c : cmds) {
      ed.Execute(c, 0);
      ed.RefreshEditor();
    }
  }
  static void Type(NoteEditor& ed, std::string_view text) {
    for (char c : text) {
      ed.Execute(kCmdTypeChar, static_cast<uint8_t>(c));
      ed.RefreshEditor();
    }
  }
  static void Goto(NoteEditor& ed, int line, int col) {
    ed.MoveToLine(line, true);
    ed.CursorCol = col;
    ed.RefreshEditor();
  }
  static std::string Text(NoteEditor& ed) { return Joined(LogicalLines(ed)); }

  std::deque<std::string> answers;
  std::deque<int> replies;
  std::vector<int> prompts;
  std::vector<bool> confirms;
};

TEST_F(NoteEditorTest, TheStampAtBoundaryTimes) {
  struct Case {
    pc::DateTime t;
    const char* stamp;
  } cases[] = {
      {pc::MakeDateTime(1992, 12, 21, 15, 45, 12),
       "DEC 21, 1992 - Clinical Note Entered: MON at 03:45:12 pm"},
      {pc::MakeDateTime(1996, 1, 1, 0, 0, 0),
       "JAN 01, 1996 - Clinical Note Entered: MON at 12:00:00 am"},
      {pc::MakeDateTime(2026, 12, 26, 11, 59, 59),
       "DEC 26, 2026 - Clinical Note Entered: SAT at 11:59:59 am"},
      {pc::MakeDateTime(2000, 2, 29, 12, 30, 0),
       "FEB 29, 2000 - Clinical Note Entered: TUE at 12:30:00 pm"},
      {pc::MakeDateTime(1999, 9, 5, 23, 59, 59),
       "SEP 05, 1999 - Clinical Note Entered: SUN at 11:59:59 pm"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NoteEditor::StampText(c.t), c.stamp);
    EXPECT_EQ(std::string(c.stamp).size(), 56u);
  }
}

// F4 in the middle of a line puts the stamp at the cursor and the cursor
// right behind it, also when the longer line has to be broken after it.
TEST_F(NoteEditorTest, F4InsertsTheStampAtTheCursor) {
  machine.SetStartTime(pc::MakeDateTime(1992, 12, 21, 15, 45, 12));
  const std::string stamp = "DEC 21, 1992 - Clinical Note Entered: MON at 03:45:12 pm";
  for (const std::string& tail : {std::string(" rest"), " " + std::string(195, 'r')}) {
    auto ed = Editor("Note" + tail);
    Goto(*ed, 1, 5);
    errors.clear();
    Do(*ed, {kCmdClinicalNoteStamp});
    EXPECT_EQ(Text(*ed).substr(0, 60), "Note" + stamp);
    const int expect_col = 61;
    EXPECT_EQ(ed->CurrentLine, 1) << tail.size();
    EXPECT_EQ(ed->CursorCol, expect_col) << tail.size();
    EXPECT_EQ(Text(*ed), "Note" + stamp + (tail.size() > 100 ? "\r\n" + tail : tail));
    if (tail.size() > 100) {
      EXPECT_EQ(errors, std::vector<int>{kErrLineTooLong});
    }
    EXPECT_EQ(CheckInvariants(*ed), "");
  }
  auto full = Editor("x", 58);
  errors.clear();
  Do(*full, {kCmdClinicalNoteStamp});
  EXPECT_EQ(Text(*full), "x");
  EXPECT_EQ(errors, std::vector<int>{kErrBufferFull});
}

// The loop reads through the key table: Esc, ^K ^Q and Ctrl-K Ctrl-X leave
// it with the current line stored; a prefix shows until its second key.
TEST_F(NoteEditorTest, TheLoopEndsOnItsExitCommands) {
  struct Case {
    std::vector<pc::KeyWord> exit;
    int command;
  } cases[] = {
      {{pc::key::kEsc}, kCmdQuit},
      {{pc::key::kCtrlK, pc::key::kCtrlQ}, kCmdExit},
      {{pc::key::kCtrlK, 'x'}, kCmdSaveAndExit},
  };
  for (const Case& c : cases) {
    auto ed = Editor("");
    ed->FileName = "NOTES.TXT";
    std::vector<bool> shown;
    ed->SetPrefixHook([&](bool pending, pc::KeyWord) { shown.push_back(pending); });
    machine.PushKeys("ab");
    for (pc::KeyWord k : c.exit) machine.PushKey(k);
    EXPECT_EQ(ed->NoteEditorProcess(), c.command);
    EXPECT_EQ(ed->Text(), "ab");
    const std::vector<bool> expected =
        c.exit.size() > 1 ? std::vector<bool>{true, false} : std::vector<bool>{};
    EXPECT_EQ(shown, expected);
  }
  EXPECT_EQ(HostText("NOTES.TXT"), "ab\x1A");
}

// A command of the toolkit's error (5) ends the loop with the current line
// stored, so that running the loop again goes on with the edits.
TEST_F(NoteEditorTest, AnErrorEndingTheLoopKeepsTheLine) {
  ui::PackedKeyTable table = MakeEditorKeyTable();
  ASSERT_TRUE(table.Add(kCmdError, 1, pc::key::kF10, 0));
  auto ed = Editor("");
  ed->SetKeyTable(&table);
  machine.PushKeys("ab");
  machine.PushKey(pc::key::kF10);
  EXPECT_EQ(ed->NoteEditorProcess(), kCmdError);
  machine.PushKeys("c\x1b");
  EXPECT_EQ(ed->NoteEditorProcess(), kCmdQuit);
  EXPECT_EQ(ed->Text(), "abc");
}

// A Ctrl-Break while the editor reads keys is no reason to end the program.
TEST_F(NoteEditorTest, CtrlBreakIsOffWhileTheLoopRuns) {
  auto ed = Editor("");
  pc::SetBreakCheck(true);
  machine.PushKey(pc::key::kCtrlBreak);
  machine.PushKeys("z\x1b");
  EXPECT_EQ(ed->NoteEditorProcess(), kCmdQuit);
  EXPECT_EQ(ed->Text(), "z");
  EXPECT_TRUE(pc::BreakCheck());
  pc::SetBreakCheck(false);
}

// The screen after each command, drawn in part (rows moved, the changed
// ones drawn), must be what drawing every row gives: random commands on a
// small window, each compared with a full redraw.
TEST_F(NoteEditorTest, PartialRedrawsShowWhatAFullRedrawShows) {
  const int kCommands[] = {kCmdTypeChar,      kCmdTypeChar,    kCmdTypeChar,    kCmdEnter,
                           kCmdBackspace,     kCmdDeleteChar,  kCmdUp,          kCmdDown,
                           kCmdPageUp,        kCmdPageDown,    kCmdScrollUp,    kCmdScrollDown,
                           kCmdLeft,          kCmdRight,       kCmdLineEnd,     kCmdLineStart,
                           kCmdDeleteLine,    kCmdInsertLine,  kCmdTextStart,   kCmdTextEnd,
                           kCmdBlockBegin,    kCmdBlockEnd,    kCmdToggleBlock, kCmdSetMarker0,
                           kCmdToggleMarkers, kCmdToggleInsert};
  auto area = [](int rows) {
    std::string out;
    for (int r = 1; r <= rows; ++r) {
      out += pc::TheScreen().RowText(r).substr(0, 20);
      for (uint8_t a : pc::TheScreen().RowAttrs(r)) out += static_cast<char>(a);
      out += '\n';
    }
    return out;
  };
  for (int seed = 1; seed <= 30; ++seed) {
    std::mt19937 rng(static_cast<uint32_t>(seed));
    std::string text;
    for (int l = 0, n = static_cast<int>(rng() % 14); l < n; ++l)
      text += std::string(rng() % 25, "ab c"[rng() % 4]) + (l + 1 < n ? "\r\n" : "");
    auto ed = Editor(text);
    ed->RefreshEditor();
    for (int i = 0; i < 150; ++i) {
      const int cmd = kCommands[rng() % std::size(kCommands)];
      ed->Execute(cmd, "xy z"[rng() % 4]);
      ed->RefreshEditor();
      const std::string partial = area(6);
      ed->RedrawAll = true;
      ed->RefreshEditor();
      ASSERT_EQ(partial, area(6)) << "seed " << seed << " step " << i << " command " << cmd;
    }
  }
}

// A row shows the text's visible columns, control characters as the letter
// above them in their own colour, then blanks to the window's right edge,
// and nothing beyond it: windows narrower and wider than the groups the
// row is built by, lines ending at and around every group edge, shifted
// and not.
TEST_F(NoteEditorTest, RowsShowTheirVisibleColumns) {
  const ui::ColourSet colours = EditorTestColours();
  for (int cols : {7, 16, 17, 20, 79, 80}) {
    for (int length : {0, 1, 15, 16, 17, 31, 33, 47, 63, 64, 65, 78, 79, 80, 81, 200}) {
      for (int cursor : {1, 120}) {
        for (bool show_control : {true, false}) {
          std::string line;
          for (int i = 0; i < length; ++i)
            line += i % 11 == 5 ? static_cast<char>(1 + i % 26) : static_cast<char>('a' + i % 26);
          auto ed = Make(line, 2000, 3, cols);
          pc::TheScreen().Clear(0x42);
          if (show_control)
            ed->EditOptions |= kShowControlChars;
          else
            ed->EditOptions &= ~kShowControlChars;
          ed->CursorCol = cursor;
          ed->RedrawAll = true;
          ed->RefreshEditor();
          const std::string row = pc::TheScreen().RowText(1);
          const std::vector<uint8_t> attrs = pc::TheScreen().RowAttrs(1);
          for (int c = 1; c <= pc::kScreenCols; ++c) {
            const size_t i = static_cast<size_t>(ed->ColumnShift + c - 1);
            uint8_t ch = i < line.size() ? static_cast<uint8_t>(line[i]) : ' ';
            uint8_t attr = colours[0].colour;
            if (show_control && ch < 0x20) {
              ch = static_cast<uint8_t>(ch + 0x40);
              attr = colours[1].colour;
            }
            if (c > cols) ch = ' ', attr = 0x42;
            const size_t at = static_cast<size_t>(c - 1);
            ASSERT_EQ((pc::Cell{static_cast<uint8_t>(row[at]), attrs[at]}), (pc::Cell{ch, attr}))
                << cols << " columns, length " << length << ", shift " << ed->ColumnShift
                << ", column " << c;
          }
        }
      }
    }
  }
}

TEST_F(NoteEditorTest, ReadOnlyKeepsTheTextButMoves) {
  auto ed = Editor("one two\r\nthree");
  ed->EditOptions |= kReadOnly;
  ed->FileName = "RO.TXT";
  machine.PushKeys("x");
  for (pc::KeyWord k : {pc::key::kDel, pc::key::kCtrlY, pc::key::kF4, pc::key::kDown,
                        pc::key::kCtrlB, pc::key::kF2, pc::key::kEsc})
    machine.PushKey(k);
  ed->NoteEditorProcess();
  EXPECT_EQ(ed->Text(), "one two\r\nthree");
  EXPECT_EQ(ed->CurrentLine, 2);
  EXPECT_FALSE(std::filesystem::exists(Host("RO.TXT")));
}

TEST_F(NoteEditorTest, LiteralKeysTypeControlCharacters) {
  auto ed = Editor("");
  machine.PushKey(pc::key::kCtrlP);
  machine.PushKey(pc::key::kCtrlA);
  machine.PushKey(pc::key::kCtrlP);
  machine.PushKey(pc::key::kCtrlZ);
  machine.PushKey(pc::key::kEsc);
  ed->NoteEditorProcess();
  EXPECT_EQ(ed->Text(), "\x01");
  // Drawn as the letter above it, in the control-character colour.
  EXPECT_EQ(pc::TheScreen().Get(1, 1), (pc::Cell{'A', 0x1E}));
}

TEST_F(NoteEditorTest, SaveAsAndNewFile) {
  HostFile("OTHER.TXT", "other");
  auto ed = Editor("");
  ed->FileName = "NOTES.TXT";
  Type(*ed, "text");
  answers = {"OTHER.TXT"};
  Do(*ed, {kCmdSaveAs});
  EXPECT_EQ(confirms.back(), true);
  EXPECT_EQ(HostText("OTHER.TXT"), "text\x1A");
  EXPECT_EQ(ed->FileName, "OTHER.TXT");
  // The same name without changes: nothing happens.
  answers = {"OTHER.TXT"};
  prompts.clear();
  Do(*ed, {kCmdNewFile});
  EXPECT_EQ(prompts, std::vector<int>{kAskNewFile});
  // After No to the save question the same file is read again.
  Type(*ed, "!");
  HostFile("OTHER.TXT", "changed on disk");
  replies = {0};
  answers = {"OTHER.TXT"};
  Do(*ed, {kCmdNewFile});
  EXPECT_EQ(ed->Text(), "changed on disk");
}

// Restoring the line undoes the changes made since the cursor came to it.
TEST_F(NoteEditorTest, RestoreLineAndCentreLine) {
  auto ed = Editor("keep\r\nword");
  Goto(*ed, 2, 5);
  Type(*ed, "s!");
  Do(*ed, {kCmdRestoreLine});
  EXPECT_EQ(Text(*ed), "keep\r\nword");
  ed->RightMargin = 10;
  Do(*ed, {kCmdCentreLine});
  EXPECT_EQ(ed->LineCopy, "   word");
  ed->RightMargin = 4;
  Do(*ed, {kCmdCentreLine});
  EXPECT_EQ(ed->LineCopy, "word");
}

// --- blocks and markers --------------------------------------------------------

TEST_F(NoteEditorTest, BlockCornersMakeABlockOnlyInOrder) {
  auto ed = Editor("abcdef\r\nghijkl");
  Goto(*ed, 1, 3);
  Do(*ed, {kCmdBlockBegin});
  Goto(*ed, 1, 2);
  Do(*ed, {kCmdBlockEnd});  // before the begin: the begin goes
  EXPECT_FALSE(ed->BlockBegin.IsSet());
  EXPECT_FALSE(ed->TestBufferOptions(kBlockShown));
  Goto(*ed, 2, 4);
  Do(*ed, {kCmdBlockBegin});  // behind the end: the end goes
  EXPECT_FALSE(ed->BlockEnd.IsSet());
  errors.clear();
  Do(*ed, {kCmdDeleteBlock, kCmdJumpToMarker0 + 5});
  EXPECT_EQ(errors, (std::vector<int>{kErrNoBlock, kErrNoBlock}));
}

TEST_F(NoteEditorTest, DeleteCopyAndMoveBlocks) {
  auto ed = Editor("one two\r\nthree four\r\nfive");
  auto mark = [&](int l1, int c1, int l2, int c2) {
    Goto(*ed, l1, c1);
    Do(*ed, {kCmdBlockBegin});
    Goto(*ed, l2, c2);
    Do(*ed, {kCmdBlockEnd});
  };
  // Deleting with the cursor inside leaves it where the block began.
  mark(1, 5, 2, 7);
  Goto(*ed, 2, 2);
  Do(*ed, {kCmdDeleteBlock});
  EXPECT_EQ(Text(*ed), "one four\r\nfive");
  EXPECT_EQ(ed->CurrentLine, 1);
  EXPECT_EQ(ed->CursorCol, 5);
  // Copying with the cursor inside (not on its start) does nothing.
  mark(1, 1, 1, 4);
  Goto(*ed, 1, 2);
  Do(*ed, {kCmdCopyBlock});
  EXPECT_EQ(Text(*ed), "one four\r\nfive");
  // The copy becomes the block; typing after it keeps both (the line copy
  // was taken afresh).
  Goto(*ed, 2, 5);
  Do(*ed, {kCmdCopyBlock});
  EXPECT_EQ(Text(*ed), "one four\r\nfiveone");
  EXPECT_EQ(ed->BlockBegin, (Position{2, 5}));
  EXPECT_EQ(ed->BlockEnd, (Position{2, 8}));
  Do(*ed, {kCmdLineEnd});
  Type(*ed, "!");
  EXPECT_EQ(Text(*ed), "one four\r\nfiveone!");
  // A move into the block or onto its end does nothing; elsewhere it moves.
  Goto(*ed, 2, 8);
  Do(*ed, {kCmdMoveBlock});
  EXPECT_EQ(Text(*ed), "one four\r\nfiveone!");
  Goto(*ed, 1, 1);
  Do(*ed, {kCmdMoveBlock});
  EXPECT_EQ(Text(*ed), "oneone four\r\nfive!");
  EXPECT_EQ(ed->BlockBegin, (Position{1, 1}));
  EXPECT_EQ(ed->BlockEnd, (Position{1, 4}));
  EXPECT_EQ(CheckInvariants(*ed), "");
}

TEST_F(NoteEditorTest, ReadAndWriteBlockFiles) {
  HostFile("PART.TXT", "xyz\x1Aqqq");
  HostFile("EMPTY.TXT", "");
  auto ed = Editor("ab\r\ncd");
  Goto(*ed, 1, 2);
  answers = {"PART.TXT"};
  Do(*ed, {kCmdReadBlock});
  EXPECT_EQ(Text(*ed), "axyzb\r\ncd");
  EXPECT_EQ(ed->BlockBegin, (Position{1, 2}));
  EXPECT_EQ(ed->BlockEnd, (Position{1, 5}));
  errors.clear();
  answers = {"EMPTY.TXT"};
  Do(*ed, {kCmdReadBlock});
  EXPECT_EQ(errors, std::vector<int>{kErrFileEmpty});
  answers = {"OUT.TXT"};
  Do(*ed, {kCmdWriteBlock});
  EXPECT_EQ(HostText("OUT.TXT"), "xyz\x1A");
  errors.clear();
  answers = {"con.txt"};
  Do(*ed, {kCmdWriteBlock});
  EXPECT_EQ(errors, std::vector<int>{kErrWriteToScreen});
  // A file longer than 16 bits can count is still too long for the block.
  HostFile("HUGE.TXT", std::string(65536 + 3, 'h'));
  errors.clear();
  answers = {"HUGE.TXT"};
  Do(*ed, {kCmdReadBlock});
  EXPECT_EQ(errors, std::vector<int>{kErrBufferFull});
  EXPECT_EQ(Text(*ed), "axyzb\r\ncd");
}

TEST_F(NoteEditorTest, PrintingABlockSendsItsBytesOnly) {
  // The printer device is made once per process; its file is fixed here.
  const std::string prn = Host("PRN.OUT");
  setenv("ZEB_PRN", prn.c_str(), 1);
  auto ed = Editor("print me\r\nplease");
  Goto(*ed, 1, 7);
  Do(*ed, {kCmdBlockBegin});
  Goto(*ed, 2, 3);
  Do(*ed, {kCmdBlockEnd, kCmdPrintBlock});
  EXPECT_FALSE(pc::ThePrinter().IsOpen());
  EXPECT_EQ(HostText("PRN.OUT"), "me\r\npl");
}

TEST_F(NoteEditorTest, CaseAndIndentOfABlock) {
  auto ed = Editor("ab Cd\r\n e\r\n\r\nf\r\ng");
  Goto(*ed, 1, 2);
  Do(*ed, {kCmdToggleCase});  // no block: the character at the cursor
  EXPECT_EQ(ed->LineCopy, "aB Cd");
  Goto(*ed, 1, 1);
  Do(*ed, {kCmdBlockBegin});
  Goto(*ed, 4, 2);
  Do(*ed, {kCmdBlockEnd, kCmdUpperCase});
  EXPECT_EQ(Text(*ed), "AB CD\r\n E\r\n\r\nF\r\ng");
  ed->IndentLevel = 2;
  Do(*ed, {kCmdUnindentBlock});
  EXPECT_EQ(Text(*ed), "AB CD\r\nE\r\n\r\nF\r\ng");
  Do(*ed, {kCmdIndentBlock});
  EXPECT_EQ(Text(*ed), "  AB CD\r\n  E\r\n\r\n  F\r\ng");
  EXPECT_EQ(CheckInvariants(*ed), "");
}

// Out of room, the lines indented so far stay so and the text is marked
// changed.
TEST_F(NoteEditorTest, IndentOutOfRoomKeepsItsBookkeeping) {
  auto ed = Editor("a\r\nb\r\nc", 14);
  Do(*ed, {kCmdBlockBegin});
  Goto(*ed, 3, 2);
  Do(*ed, {kCmdBlockEnd});
  ed->SetModified(false);
  ed->BufferChanged = false;
  Do(*ed, {kCmdIndentBlock});
  EXPECT_EQ(Text(*ed), "  a\r\n  b\r\nc");
  EXPECT_TRUE(ed->TestBufferOptions(kModified));
  EXPECT_EQ(CheckInvariants(*ed), "");
}

TEST_F(NoteEditorTest, MarkersFollowSplitsJoinsAndDeletes) {
  auto ed = Editor("abcdef\r\nline two\r\nline three");
  Goto(*ed, 1, 5);
  Do(*ed, {kCmdSetMarker0});
  Goto(*ed, 2, 3);
  Do(*ed, {kCmdSetMarker0 + 1});
  Goto(*ed, 3, 6);
  Do(*ed, {kCmdSetMarker0 + 2});
  Goto(*ed, 1, 3);
  Do(*ed, {kCmdEnter});  // split before the marker 0
  EXPECT_EQ(ed->Markers[0], (Position{2, 3}));
  EXPECT_EQ(ed->Markers[1], (Position{3, 3}));
  Goto(*ed, 3, 1);
  Do(*ed, {kCmdDeleteLine});  // the line of marker 1
  EXPECT_FALSE(ed->MarkersSet & 2);
  EXPECT_EQ(ed->Markers[2], (Position{3, 6}));
  Goto(*ed, 3, 1);
  Do(*ed, {kCmdBackspace});  // join to the line above
  EXPECT_EQ(ed->Markers[2], (Position{2, 10}));
  Goto(*ed, 1, 1);
  Do(*ed, {kCmdJumpToMarker0 + 2});
  EXPECT_EQ(ed->CurrentLine, 2);
  EXPECT_EQ(ed->CursorCol, 10);
  // A cross-line insert before it moves it too.
  Goto(*ed, 1, 1);
  ed->InsertString("x\r\ny");
  EXPECT_EQ(ed->Markers[2], (Position{3, 10}));
}

// --- find and replace ---------------------------------------------------------------

TEST_F(NoteEditorTest, FindWithEveryOption) {
  const std::string text = "cat Cat\r\ndog cat\r\nCAT end";
  struct Case {
    const char* options;
    Position start, found;
  } cases[] = {
      {"", {1, 1}, {2, 7}},                           // from one column right of the cursor
      {"", {1, 2}, {2, 7}},                           // case matters
      {"U", {1, 2}, {1, 7}},  {"B", {2, 8}, {2, 5}},  // backward: the cursor on the first character
      {"BU", {2, 4}, {1, 5}}, {"G", {3, 1}, {1, 3}},  // global: from the top
      {"GB", {1, 1}, {2, 5}}, {"L", {1, 1}, {2, 7}},  // local: inside the block only
  };
  for (const Case& c : cases) {
    auto ed = Editor(text);
    Goto(*ed, 2, 1);
    Do(*ed, {kCmdBlockBegin});
    Goto(*ed, 3, 1);
    Do(*ed, {kCmdBlockEnd});
    Goto(*ed, c.start.line, c.start.col);
    answers = {"cat", c.options};
    Do(*ed, {kCmdFind});
    EXPECT_EQ((Position{ed->CurrentLine, ed->CursorCol}), c.found) << c.options;
  }
  // Not found: the cursor stays and the message is given.
  auto ed = Editor(text);
  Goto(*ed, 2, 2);
  errors.clear();
  answers = {"cow", ""};
  Do(*ed, {kCmdFind});
  EXPECT_EQ(errors, std::vector<int>{kErrSearchNotFound});
  EXPECT_EQ((Position{ed->CurrentLine, ed->CursorCol}), (Position{2, 2}));
  // Find next with G finds the first occurrence again.
  answers = {"dog", "G"};
  Do(*ed, {kCmdFind});
  Do(*ed, {kCmdFindNext});
  EXPECT_EQ((Position{ed->CurrentLine, ed->CursorCol}), (Position{2, 3}));
}

// The search scans the whole text at once; it must find what a search of
// each line in turn finds: never a match across a line end, the case of
// either form of a letter under U, backward the last start at or before the
// cursor. Random short texts against such a line-by-line search.
TEST_F(NoteEditorTest, FindAgreesWithALineByLineSearch) {
  std::mt19937 rng(7);
  const char* kOptions[] = {"", "B", "U", "G", "GB", "BU", "GU"};
  const std::string kBytes = "abAB \r\n\r\n\x81\x9a";
  for (int run = 0; run < 400; ++run) {
    std::string text;
    for (int i = 0, n = 1 + static_cast<int>(rng() % 40); i < n; ++i)
      text += kBytes[rng() % kBytes.size()];
    std::string pattern;
    for (int i = 0, n = 1 + static_cast<int>(rng() % 3); i < n; ++i)
      pattern += kBytes[rng() % kBytes.size()];
    const std::string options = kOptions[rng() % 7];
    auto ed = Editor(text);
    const int line = 1 + static_cast<int>(rng() % ed->LineCount);
    const int col = 1 + static_cast<int>(rng() % (ed->LineLength(line) + 2));
    Goto(*ed, line, col);
    // The lines as the search sees them (the cursor's line without its
    // trailing blanks).
    const std::vector<std::string> lines = LogicalLines(*ed);
    const Position start{ed->CurrentLine, ed->CursorCol};

    const bool back = options.find('B') != std::string::npos;
    const bool fold = options.find('U') != std::string::npos;
    auto up = [&](std::string t) {
      if (fold)
        for (char& c : t) c = static_cast<char>(UpCase(static_cast<uint8_t>(c)));
      return t;
    };
    const std::string pat = up(pattern);
    const int m = static_cast<int>(pat.size());
    Position expect = start;
    bool found = false;
    int l = start.line, c = back ? start.col - 1 : start.col + 1;
    if (options.find('G') != std::string::npos) {
      l = back ? static_cast<int>(lines.size()) : 1;
      c = back ? static_cast<int>(lines.back().size()) + 1 : 1;
    }
    for (; !found && l >= 1 && l <= static_cast<int>(lines.size()); l += back ? -1 : 1) {
      const std::string t = up(lines[static_cast<size_t>(l - 1)]);
      const int n = static_cast<int>(t.size());
      if (back) {
        for (int k = std::min(c, n - m + 1); k >= 1 && !found; --k)
          if (t.compare(static_cast<size_t>(k - 1), static_cast<size_t>(m), pat) == 0) {
            expect = {l, k};
            found = true;
          }
        if (l > 1) c = static_cast<int>(lines[static_cast<size_t>(l - 2)].size()) + 1;
      } else {
        for (int k = std::max(c, 1); k <= n - m + 1 && !found; ++k)
          if (t.compare(static_cast<size_t>(k - 1), static_cast<size_t>(m), pat) == 0) {
            expect = {l, k + m - 1};
            found = true;
          }
        c = 1;
      }
    }
    errors.clear();
    answers = {pattern, options};
    Do(*ed, {kCmdFind});
    std::string shown;
    for (unsigned char ch : text + "/" + pattern)
      shown += ch >= 0x20 && ch < 0x7f ? std::string(1, static_cast<char>(ch))
                                       : "<" + std::to_string(ch) + ">";
    const std::string what = "run " + std::to_string(run) + " options " + options + " " + shown;
    EXPECT_EQ((Position{ed->CurrentLine, ed->CursorCol}), expect) << what;
    EXPECT_EQ(errors.empty(), found) << what;
    EXPECT_EQ(CheckInvariants(*ed), "") << what;
  }
}

TEST_F(NoteEditorTest, ReplaceWithEveryOption) {
  const std::string text = "a cat\r\ncat cat\r\nend";
  struct Case {
    const char* options;
    std::deque<int> replies;
    std::string result;
    int count;
  } cases[] = {
      {"GN", {}, "a dog\r\ndog dog\r\nend", 3},    {"G", {1, 0, 1}, "a dog\r\ncat dog\r\nend", 2},
      {"G", {0, 3}, "a cat\r\ndog dog\r\nend", 2}, {"G", {1, 2}, "a dog\r\ncat cat\r\nend", 1},
      {"", {1}, "a cat\r\ndog cat\r\nend", 1},  // without G or L: one occurrence
      {"GBN", {}, "a dog\r\ndog dog\r\nend", 3},
  };
  for (const Case& c : cases) {
    auto ed = Editor(text);
    Goto(*ed, 1, 5);
    answers = {"cat", "dog", c.options};
    replies = c.replies;
    Do(*ed, {kCmdReplace});
    EXPECT_EQ(Text(*ed), c.result) << c.options;
    EXPECT_EQ(ed->ReplaceCount, c.count) << c.options;
    if (std::string(c.options).find('G') != std::string::npos) {
      EXPECT_EQ((Position{ed->CurrentLine, ed->CursorCol}), (Position{1, 5})) << c.options;
    }
    EXPECT_EQ(CheckInvariants(*ed), "");
  }
}

// Replacements that hold line ends, or a ^Z, change the lines and keep the
// cursor on the text where the replace began.
TEST_F(NoteEditorTest, ReplaceAcrossLinesAndWithAnEndMarker) {
  auto ed = Editor("x;y;z\r\nlast");
  Goto(*ed, 2, 3);
  answers = {";", "\r\n", "GN"};
  Do(*ed, {kCmdReplace});
  EXPECT_EQ(Text(*ed), "x\r\ny\r\nz\r\nlast");
  EXPECT_EQ(ed->CurrentLine, 4);
  EXPECT_EQ(ed->LineCopy, "last");
  EXPECT_EQ(CheckInvariants(*ed), "");
  answers = {"z", "q\x1Aw", "GN"};
  Do(*ed, {kCmdReplace});
  EXPECT_EQ(Text(*ed), "x\r\ny\r\nq\r\nlast");
  EXPECT_EQ(CheckInvariants(*ed), "");
}

TEST_F(NoteEditorTest, NumberPromptsAndTabs) {
  auto ed = Editor("one\r\ntwo\r\nthree");
  errors.clear();
  answers = {"0", "x", "3"};
  Do(*ed, {kCmdGotoLine});
  EXPECT_EQ(errors, (std::vector<int>{kErrInvalidNumber, kErrInvalidNumber}));
  EXPECT_EQ(ed->CurrentLine, 3);
  answers = {"4"};
  Do(*ed, {kCmdSetTabSize});
  EXPECT_EQ(ed->TabSize, 4);
  // A smart tab goes to the next word start of the line above.
  auto smart = Editor("alpha beta gamma\r\n");
  Goto(*smart, 2, 1);
  Do(*smart, {kCmdTab});
  EXPECT_EQ(smart->CursorCol, 7);
  Do(*smart, {kCmdToggleSmartTabs});
  Type(*smart, "x");
  Do(*smart, {kCmdLineStart, kCmdTab});
  EXPECT_EQ(smart->LineCopy, std::string(14, ' ') + "x");
}

}  // namespace
}  // namespace editor
