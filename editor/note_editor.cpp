/*
 * Runs the note editor: it reads keys, turns them into commands, carries them out and draws the
 * rows. NoteEditorProcess is the loop; it handles leaving, mouse input and the check for a file
 * name itself and passes the rest to Execute, which hands what it does not know to
 * ExecuteEditCommand. Edits to the cursor's line live in LineCopy until StoreCurrentLine puts them
 * into the buffer, so work on the buffer stores first and enters a line again afterwards. Block
 * corners, markers and the previous position are shared with the block commands and have to be
 * moved with every change of the text. Questions to the user go through hooks, and a missing hook
 * counts as a refusal.
 */
#include "editor/note_editor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "editor/commands.h"
#include "editor/key_tables.h"
#include "platform/pc/clock.h"
#include "platform/pc/dos_save.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/mouse.h"
#include "platform/ui/date_picture.h"
#include "platform/ui/input.h"

namespace editor {
namespace {

// Commands that change the text or the file: none of them runs on a
// read-only text. The stamp belongs with them.
bool ReadOnlyRefuses(int cmd) {
  // Codes not listed run on a read-only text, so a new command that alters text or file has to be
  // added here. NoteEditorProcess turns a refused command into kCmdNone before it is carried out.
  switch (cmd) {
    case 1:
    case 2:
    case 3:
    case 7:
    case 24:
    case 25:
    case 26:
    case 28:
    case 29:
    case 30:
    case 32:
    case 34:
    case 35:
    case 36:
    case 37:
    case 85:
    case 87:
    case 88:
    case 89:
    case 91:
    case 92:
    case 93:
    case 94:
    case 95:
    case 101:
    case 102:
    case 104:
    case 113:
    case 114:
    case 115:
    case 116:
    case 255:
      return true;
    default:
      return false;
  }
}

// How a row's characters show: those below `control` (none when it is 0)
// as the letter 40h above them in the control colour, the rest as they are.
struct RowLook {
  uint8_t control, text_attr, control_attr;
};

constexpr int kGroup = 16;

// The cells of kGroup columns from their characters: a fixed count the
// compiler turns into a few vector operations.
// The characters are taken into a local copy first, which the cells cannot
// overlap.
void GroupCells(const uint8_t* chars, RowLook look, pc::Cell* out) {
  uint8_t c[kGroup];
  std::memcpy(c, chars, kGroup);
  for (int i = 0; i < kGroup; ++i) {
    // With a control limit of 20h, character 01h shows as 41h, the letter A, in the control
    // colour. A limit of 0 is below no unsigned value, so then every character shows as it is.
    const bool ctl = c[i] < look.control;
    out[i] = {static_cast<uint8_t>(c[i] + (ctl ? 0x40 : 0)),
              ctl ? look.control_attr : look.text_attr};
  }
}

// Fills `out` with the cells of a row whose first `shown` columns hold the
// characters at `chars` and the rest blanks, by groups of kGroup columns
// read straight from the text: first the blanks behind the text, then the
// text over them. A group that would run past the text (or the row) starts
// kGroup columns before its end instead and so overlaps the one before;
// every group is read and written whole, which keeps each a few vector
// operations. Only a text shorter than a group is padded, and only a row
// narrower than a group is built apart.
void BuildRowCells(const uint8_t* chars, int shown, RowLook look, std::span<pc::Cell> out) {
  static constexpr std::array<uint8_t, kGroup> kBlanks = [] {
    std::array<uint8_t, kGroup> b{};
    b.fill(' ');
    return b;
  }();
  // A narrow row is built at full group width and cut down. The inner call has exactly kGroup
  // cells, so it does not recurse again; `shown` must lie between 0 and the row's width.
  const int width = static_cast<int>(out.size());
  if (width < kGroup) {
    std::array<pc::Cell, kGroup> narrow;
    BuildRowCells(chars, shown, look, narrow);
    std::copy_n(narrow.begin(), width, out.begin());
    return;
  }
  pc::Cell* const cells = out.data();
  // With 70 characters in 80 columns, the group of blanks starts at column 64, not 70, and covers
  // six columns of text. That is why the blanks have to be written before the text.
  for (int g = shown; g < width; g += kGroup)
    GroupCells(kBlanks.data(), look, cells + std::min(g, width - kGroup));
  if (shown >= kGroup) {
    for (int g = 0; g < shown; g += kGroup) {
      // For 20 characters the groups start at 0 and 4, so the second ends exactly with the text
      // and nothing behind it is read.
      const int at = std::min(g, shown - kGroup);
      GroupCells(chars + at, look, cells + at);
    }
  } else if (shown > 0) {
    // Fewer characters than a group are copied into blanks first, since reading a whole group from
    // the text would run past its end.
    std::array<uint8_t, kGroup> padded = kBlanks;
    std::copy_n(chars, shown, padded.begin());
    GroupCells(padded.data(), look, cells);
  }
}

}  // namespace

NoteEditor::NoteEditor(const pc::Rect& area, const ui::ColourSet& colours, uint16_t buffer_size)
    : EditBuffer(area, colours, buffer_size),
      BlockColours(colours[0x1E / 2]),
      MarkerColours(colours[0x20 / 2]),
      MatchColours(colours[0x0A / 2]) {
  error_owner_ = 8;
  // Only the table's address is kept, so later additions to that table take effect here, and it
  // has to outlive the editor.
  table_ = &EditorKeyTable();
}

bool NoteEditor::Init() {
  if (!EditBuffer::Init()) return false;
  // Replaces the whole set of options after the base has started, so options set before Init do
  // not last.
  EditOptions = kNoteEditorDefaults;
  return true;
}

// --- questions ---------------------------------------------------------------

bool NoteEditor::EditorAskString(int code, std::string_view prompt, bool flag_a, bool flag_b,
                                 int max_length, std::string& answer) {
  // Without a hook the answer is false, the same as when the user declines.
  return prompt_hook_ && prompt_hook_(code, prompt, flag_a, flag_b, max_length, answer);
}

bool NoteEditor::EditorAskFileName(int code, std::string_view prompt, std::string& name,
                                   bool confirm_overwrite, bool must_exist) {
  // An empty name counts as a refusal, so callers need no test of their own. The limit of 79
  // matches the length to which EditSaveAs cuts FileName.
  if (!file_name_hook_) return false;
  return file_name_hook_(code, prompt, true, true, confirm_overwrite, must_exist, 79,
                         DefaultExtension, name) &&
         !name.empty();
}

int NoteEditor::EditorAskYesNo(int code, std::string_view prompt, bool default_yes,
                               bool allow_all) {
  // Callers read 1 as yes, 0 as no and anything else as cancel. Without a hook the answer is
  // therefore cancel, and a modified text is neither saved nor given up.
  return question_hook_ ? question_hook_(code, prompt, default_yes, allow_all) : 2;
}

// --- the command loop ----------------------------------------------------------

int NoteEditor::ReadCommandFromKeys(uint8_t& ch) {
  // ReadCommand calls the reader below once for each key it needs, so a command of two keys calls
  // it twice. The key read last gives `ch`, the character a typing command inserts.
  bool prefix_shown = false;
  pc::KeyWord previous = 0;
  int keys_read = 0;
  auto read = [&]() -> pc::KeyWord {
    // From the second key on, the hook is told of the key before it, so that a waiting prefix can
    // be shown. It is called again to take that away only if it was called here.
    if (keys_read > 0 && prefix_hook_) {
      prefix_hook_(true, previous);
      prefix_shown = true;
    }
    const pc::KeyWord k = key_reader_ ? key_reader_() : ui::ReadKeyOrButton(mouse_input_);
    previous = k;
    ++keys_read;
    return k;
  };
  const int cmd = ui::ReadCommand(*table_, read);
  if (prefix_shown) prefix_hook_(false, 0);
  last_key_ = previous;
  ch = pc::KeyChar(previous);
  return cmd;
}

void NoteEditor::EditLiteralKey(int& cmd, uint8_t& ch) {
  // Control characters show as letters, 01h as A, and only their colour sets them apart. When both
  // colours are the same they could not be told from real letters, so none can be typed.
  if (ui::Pick(CtrlCharColours) == ui::Pick(TextColours)) {
    cmd = kCmdNone;
    return;
  }
  // The cursor has a shape of its own while the literal key is awaited, and then returns to the
  // one for the current insert mode.
  SetCursorType(2);
  const pc::KeyWord k = key_reader_ ? key_reader_() : ui::ReadKeyOrButton(false);
  SetCursorType(TestBufferOptions(kInsertMode) ? 1 : 0);
  ch = pc::KeyChar(k);
  // A typed CR acts as Enter. LF and ^Z are refused because inside the text they would mean a line
  // end and the end of the text.
  if (ch == kCR)
    cmd = kCmdEnter;
  else if (ch == kLF || ch == kEndMarker)
    cmd = kCmdNone;
  else
    cmd = kCmdTypeChar;
}

// Runs the editor until a command ends it and returns that command. Each round refreshes the
// screen, reads one command, carries it out and then updates the previous position.
int NoteEditor::NoteEditorProcess() {
  ToggleInsert();
  ToggleInsert();
  CachedLine = CachedOffset = 1;
  BufferChanged = TestBufferOptions(kModified);
  // A Ctrl-Break while the editor reads keys is a key here, never the end
  // of the program with the notes unsaved.
  const bool break_check = pc::BreakCheck();
  pc::SetBreakCheck(false);
  EditorRedrawText();
  EditorEnterLine(CurrentLine, true);
  CheckLineLimit();
  // Decided once, before the loop: an editor started without a file name ignores the file commands
  // for the whole run.
  const bool has_file_name = !FileName.empty();
  bool done = false;
  RedrawAll = false;
  PreviousPosition = {CurrentLine, CursorCol};
  SetBufferOptions(kEditLoopActive, true);
  int cmd = 0;
  do {
    LastOpOk = true;
    RefreshEditor();
    uint8_t ch = 0;
    cmd = ReadCommandFromKeys(ch);
    // A found match stays highlighted until the next command has been read, and is cleared before
    // that command runs so that a new search can set it again.
    if (TestBufferOptions(kMatchShown)) {
      EditOptions &= ~(kMatchShown | kMatchAtCursor);
      RedrawAll = true;
    }
    if (TestBufferOptions(kReadOnly) && ReadOnlyRefuses(cmd)) cmd = kCmdNone;
    if (cmd == kCmdLiteral) EditLiteralKey(cmd, ch);
    const Position before{CurrentLine, CursorCol};
    switch (cmd) {
      case kCmdQuit:
      case kCmdExit:
        // The line being edited exists only in LineCopy, so leaving without storing it would lose
        // the latest typing.
        StoreCurrentLine(true);
        done = true;
        break;
      case kCmdError:
        StoreCurrentLine(true);
        break;
      case kCmdNewFile:
      case kCmdSave:
      case kCmdSaveAs:
      case kCmdSaveAndExit:
      case kCmdSaveAndNewFile:
        if (!has_file_name) break;
        // Handled here because it has to end the loop, which Execute has no means to do.
        if (cmd == kCmdSaveAndExit) {
          StoreCurrentLine(true);
          WriteTextFile();
          done = true;
        } else {
          Execute(cmd, ch);
        }
        break;
      case kCmdMouseClick:
      case kCmdMousePress:
      case kCmdMouseRelease:
        if (mouse_input_ && EditMouseClick(cmd, ui::ButtonRow(), ui::ButtonCol())) {
          StoreCurrentLine(true);
          done = true;
        }
        break;
      default:
        Execute(cmd, ch);
        break;
    }
    // A forgotten previous position restarts at the cursor. Otherwise it changes only when a
    // command leaves the line, so jumping to it from another line makes the place just left the
    // new previous position, and the jump can be repeated to go back and forth. The four block
    // commands are excepted, as they already shift the position with the text.
    if (!PreviousPosition.IsSet()) {
      PreviousPosition = {CurrentLine, CursorCol};
    } else if (cmd != kCmdReadBlock && cmd != kCmdCopyBlock && cmd != kCmdMoveBlock &&
               cmd != kCmdDeleteBlock && CurrentLine != before.line) {
      PreviousPosition = before;
    }
  } while (!done && cmd != kCmdError);
  SetBufferOptions(kEditLoopActive, false);
  EditorRedrawText();
  // Puts back the setting found at the start. A new way out of this function has to do the same,
  // or Ctrl-Break stays a plain key for the rest of the program.
  pc::SetBreakCheck(break_check);
  last_command_ = cmd;
  return cmd;
}

// Carries out one command. The two marker ranges, ten consecutive codes each, are tested first,
// and their offset from the range's start is the marker's number.
void NoteEditor::Execute(int cmd, uint8_t ch) {
  if (cmd >= kCmdSetMarker0 && cmd <= kCmdSetMarker0 + 9) {
    CmdSetMarker(cmd - kCmdSetMarker0);
    return;
  }
  if (cmd >= kCmdJumpToMarker0 && cmd <= kCmdJumpToMarker0 + 9) {
    // An unset marker is passed on as it is; EditJumpToPosition tests for that.
    EditJumpToPosition(Markers[static_cast<size_t>(cmd - kCmdJumpToMarker0)]);
    return;
  }
  switch (cmd) {
    case kCmdTab:
      if (TestBufferOptions(kSmartTabs))
        EditSmartTab();
      else
        ExecuteEditCommand(cmd, ch);
      return;
    case kCmdRestoreLine:
      EditRestoreLine();
      return;
    case kCmdToggleMarkers:
      ToggleEditorOptions(kMarkersShown);
      // With no marker set the switch changes nothing on screen, so the redraw is spared.
      if (MarkersSet) RedrawAll = true;
      return;
    case kCmdBlockBegin:
      SetBlockCorner(BlockBegin, BlockEnd);
      return;
    case kCmdBlockEnd:
      SetBlockCorner(BlockEnd, BlockBegin);
      return;
    case kCmdToggleBlock:
      CmdToggleBlock();
      return;
    case kCmdReadBlock:
      ReadFileIntoBlock();
      return;
    case kCmdWriteBlock:
      WriteBlock(false);
      return;
    case kCmdPrintBlock:
      WriteBlock(true);
      return;
    case kCmdCopyBlock:
      EditCopyBlock();
      return;
    case kCmdMoveBlock:
      EditMoveBlock();
      return;
    case kCmdDeleteBlock:
      EditDeleteBlock();
      return;
    case kCmdMarkWord:
      CmdMarkWord();
      return;
    case kCmdUpperCase:
    case kCmdLowerCase:
    case kCmdToggleCase:
      EditBlockCase(cmd);
      return;
    case kCmdIndentBlock:
      EditIndentBlock(IndentLevel);
      return;
    case kCmdUnindentBlock:
      EditIndentBlock(-IndentLevel);
      return;
    case kCmdSetIndentLevel:
      EditAskNumber(kAskIndentLevel, "Indentation level: ", IndentLevel, 1, 10);
      return;
    case kCmdJumpToPrevious:
      EditJumpToPosition(PreviousPosition);
      return;
    case kCmdJumpToBlockBegin:
      EditJumpToPosition(BlockBegin);
      return;
    case kCmdJumpToBlockEnd:
      EditJumpToPosition(BlockEnd);
      return;
    case kCmdGotoLine: {
      int line = CurrentLine;
      if (EditAskNumber(kAskLineNumber, "Line number: ", line, 1, 65535)) {
        MoveToLine(std::min(line, LineCount), true);
      }
      return;
    }
    case kCmdCentreLine:
      EditCentreLine();
      return;
    case kCmdFind:
      // The second argument tells finding, 1, from replacing, 2; LastSearch uses the same numbers
      // when a search is repeated.
      SearchReplace(true, 1);
      return;
    case kCmdReplace:
      SearchReplace(true, 2);
      return;
    case kCmdFindNext:
      // Under ReadOnly, repeating a replace only finds.
      SearchReplace(false, TestBufferOptions(kReadOnly) && LastSearch == 2 ? 1 : LastSearch);
      return;
    case kCmdToggleSmartTabs:
      ToggleEditorOptions(kSmartTabs);
      return;
    case kCmdSetTabSize:
      EditAskNumber(kAskTabSize, "Tab size: ", TabSize, 1, 10);
      return;
    case kCmdSetRightMargin:
      EditAskNumber(kAskRightMargin, "Right margin: ", RightMargin, 1, MaxLineLength);
      return;
    case kCmdNewFile:
      EditNewFile();
      return;
    case kCmdSave:
      StoreCurrentLine(true);
      WriteTextFile();
      return;
    case kCmdSaveAs:
      EditSaveAs();
      return;
    case kCmdSaveAndNewFile:
      StoreCurrentLine(true);
      WriteTextFile();
      // The modified flag still being up means the text did not reach the file, so it stays in the
      // editor and no new file is opened.
      if (!TestBufferOptions(kModified)) {
        EditorStatusUpdate();
        EditNewFile();
      }
      return;
    case kCmdClinicalNoteStamp:
      ClinicalNoteStamp();
      return;
    case kCmdHelp:
      return;  // there is no help system
    default:
      ExecuteEditCommand(cmd, ch);
      return;
  }
}

// --- the stamp and inserting text ------------------------------------------------

std::string NoteEditor::StampText(const pc::DateTime& now) {
  // All three parts come from one moment, so the date, weekday and time cannot disagree when
  // midnight falls between the calls. The date stands first, and the weekday and time follow the
  // label.
  const std::string t = ui::NowString("hh:mm:ss te", now);
  const std::string w = ui::TodayString("WWW", now) + " at " + t;
  const std::string d = ui::TodayString("NNN dd, yyyy", now);
  return d + " - Clinical Note Entered: " + w;
}

void NoteEditor::ClinicalNoteStamp() {
  InsertString(StampText(pc::Now()));
}

// Enters a line that may have to be broken because it is too long, and keeps the cursor with its
// text. While tracking is on, tracked_cursor_ is among the positions that follow the text, so each
// break updates it. The return value tells whether a break took place.
bool NoteEditor::EnterTrackedCursor(int line, int col) {
  tracked_cursor_ = {line, col};
  tracking_ = true;
  bool broke = false;
  // Drawing is held back while lines are still being broken, and the earlier state is restored
  // afterwards, so a caller that had already suspended it keeps it suspended.
  const bool suspended = TestBufferOptions(kRedrawSuspended);
  SetBufferOptions(kRedrawSuspended, true);
  // A changed line count means that entering broke the line. The cursor may now be on the next
  // part, which can be too long as well, so it is entered again until the count stays the same;
  // the limit bounds the loop.
  for (int guard = 0; guard < 1000; ++guard) {
    const int before = LineCount;
    CursorCol = tracked_cursor_.col;
    EditorEnterLine(tracked_cursor_.line, true);
    if (LineCount == before) break;
    broke = true;
  }
  SetBufferOptions(kRedrawSuspended, suspended);
  tracking_ = false;
  CursorCol = tracked_cursor_.col;
  // The column kept for EditRestoreLine is the final one, after all breaks.
  EntryColumn = CursorCol;
  return broke;
}

void NoteEditor::InsertText(std::string_view text, bool as_block) {
  // A ^Z marks the end of the text, so one inside the insertion would cut off what follows. Only
  // the part before it is used, and an empty rest changes nothing.
  const size_t z = text.find(static_cast<char>(kEndMarker));
  if (z != std::string_view::npos) text = text.substr(0, z);
  if (text.empty()) return;
  // The insertion goes into the buffer, so the edited line has to be there first. A cursor past
  // the line's end needs the line padded up to it, and a failure of that stops the insertion.
  if (CursorCol <= static_cast<int>(LineCopy.size()))
    StoreCurrentLine(false);
  else if (!PadToCursor())
    return;
  const int count = static_cast<int>(text.size());
  if (!RoomInBuffer(count)) return;
  if (as_block) BlockBegin = {CurrentLine, CursorCol};
  const int p = CurrentLineOffset + CursorCol - 1;
  const int line_start = CurrentLineOffset;
  ShiftPositionsForInsert(p, count, [&] {
    ShiftBufferTail(p, count);
    std::copy(text.begin(), text.end(), block_ + p - 1);
    MeasureInsertion(p, count);
    // The cursor's line starts where it did, in front of the insertion.
    CachedLine = CurrentLine;
    CachedOffset = line_start;
  });
  RedrawAll = true;
  BufferChanged = true;
  SetModified(true);
  int line = 0, col = 0;
  OffsetToLineCol(p + count, line, col);
  CurrentLine = line;
  // The text is in the buffer by now; the error only tells that the line entered had to be broken.
  if (EnterTrackedCursor(line, col)) ReportError(kErrLineTooLong);
  if (as_block) {
    BlockEnd = {CurrentLine, CursorCol};
    ClearBlockIfGone();
  }
}

// --- file commands -------------------------------------------------------------

void NoteEditor::EditSaveAs() {
  // The present name is offered as the answer, and FileName itself is untouched until the question
  // has been answered.
  std::string name = FileName;
  if (!EditorAskFileName(kAskSaveAs, "File to write to: ", name, true, false)) return;
  FileName = name.substr(0, 79);
  StoreCurrentLine(true);
  WriteTextFile();
  SetBufferOptions(kNewFileLoaded, true);
}

// Offers to save a modified text, asks for a name and loads that file. Cancelling either question
// leaves the text as it is.
void NoteEditor::EditNewFile() {
  bool given_up = false;
  if (TestBufferOptions(kModified)) {
    switch (EditorAskYesNo(kAskSaveModified, "File modified. Save it?", true, false)) {
      case 1:
        StoreCurrentLine(true);
        WriteTextFile();
        EditorStatusUpdate();
        // Still modified after the write means the save failed, and loading now would lose the
        // text.
        if (TestBufferOptions(kModified)) return;
        break;
      case 0:
        given_up = true;
        break;
      default:
        return;
    }
  }
  std::string name = FileName;
  if (!EditorAskFileName(kAskNewFile, "New file: ", name, false, false)) return;
  // Naming the file already being edited does nothing, unless the user has just declined to save.
  // Then loading it again is the way back to the stored version.
  if (!given_up && (name == FileName || pc::DosSameFile(name, FileName))) return;
  StoreCurrentLine(true);
  uint32_t size = 0;
  LoadBufferFromFile(name, size, 10000);
  if (ErrorCode() == 0) EditorEnterLine(CurrentLine, true);
}

// Puts the line back as it was when entered, together with the cursor column and the block
// corners. Markers go back only in part, because for them just the bits were kept.
void NoteEditor::EditRestoreLine() {
  LineCopy = SavedLine;
  CursorCol = EntryColumn;
  if (BlockBegin != BlockBeginAtEntry || BlockEnd != BlockEndAtEntry) {
    BlockBegin = BlockBeginAtEntry;
    BlockEnd = BlockEndAtEntry;
    ClearBlockIfGone();
    RedrawAll = true;
  }
  if (MarkersSet != MarkersSetAtEntry) {
    // Any marker whose bit changed since entry is forgotten, as its old place is unknown. If
    // markers 0 and 1 were set at entry and 1 and 2 are set now, 0 and 2 differ, and only 1
    // remains.
    const uint16_t changed = MarkersSet ^ MarkersSetAtEntry;
    for (int k = 0; k < 10; ++k) {
      if (changed & (1u << k)) {
        Markers[static_cast<size_t>(k)] = {};
        MarkersSet &= static_cast<uint16_t>(~(1u << k));
      }
    }
    MarkersSetAtEntry = MarkersSet;
    RedrawAll = true;
  }
}

// Centres the text between column 1 and RightMargin by changing only the leading blanks. Trailing
// blanks go first so that they do not count towards the width, and a line of nothing but blanks
// ends up empty.
void NoteEditor::EditCentreLine() {
  TrimCurrentLine();
  if (LineCopy.empty()) return;
  const int len = static_cast<int>(LineCopy.size());
  const int i = LeadingBlanks(LineCopy) + 1;
  const int w = len - i + 1;
  if (w < RightMargin) {
    // Here i is the column of the first character that is not a blank, and w the width from there.
    // With a margin of 65, i = 4 and w = 5, the shift is 30 + 1 - 4 = 27, which takes the text to
    // column 31.
    const int shift = (RightMargin - w) / 2 + 1 - i;
    // The shift is at least 1 - i, so removing that many characters takes blanks only. A cursor
    // among the removed blanks goes to column 1.
    if (shift < 0) {
      LineCopy.erase(0, static_cast<size_t>(-shift));
      MarksCharsShifted(CurrentLine, 1, shift);
      CursorCol = CursorCol <= -shift ? 1 : CursorCol + shift;
    } else if (shift > 0 && RoomInBuffer(shift)) {
      LineCopy.insert(0, static_cast<size_t>(shift), ' ');
      MarksCharsShifted(CurrentLine, 1, shift);
      CursorCol += shift;
    }
  } else if (i >= 2) {
    // Text as wide as the margin or wider cannot be centred, so it is moved to column 1.
    LineCopy.erase(0, static_cast<size_t>(i - 1));
    MarksCharsShifted(CurrentLine, 1, -(i - 1));
    CursorCol = std::max(1, CursorCol - (i - 1));
  }
}

// --- the edit buffer's operations ------------------------------------------------

void NoteEditor::SetNewText() {
  ResetAfterLoad();
  // The marks point into the text that has been replaced and mean nothing in the new one.
  ClearMarks();
}

void NoteEditor::EditorEnterLine(int line, bool break_long) {
  LoadLine(line, break_long);
  // Copied after loading, because breaking a long line there can move the positions.
  // EditRestoreLine compares against these copies.
  BlockBeginAtEntry = BlockBegin;
  BlockEndAtEntry = BlockEnd;
  MarkersSetAtEntry = MarkersSet;
}

void NoteEditor::TrimCurrentLine() {
  if (LineCopy.empty() || LineCopy.back() != ' ') return;
  // Markers stay where they are; block corners and the previous position
  // follow the cut.
  const uint16_t set = MarkersSet;
  // The positions and their bits are saved and put back together, since one without the other
  // would be no valid marker. A marker may so be left past the line's end, which ShiftPositions
  // allows for.
  const auto markers = Markers;
  TrimTrailingBlanks();
  Markers = markers;
  MarkersSet = set;
}

// Draws one text line in layers: characters, block colour, marker digits and last the match, so a
// later layer wins where they meet. Lines outside the window are skipped.
void NoteEditor::DrawEditorRow(std::string_view text, int line) {
  const int row = area_.top + line - TopLine;
  if (row < area_.top || row > area_.bottom) return;
  // Only the visible columns are built, straight into the screen's cells:
  // column ColumnShift + 1 + c of the text goes to screen column
  // area_.left + c.
  const int width = std::min(VisibleColumns, pc::kScreenCols);
  const std::span<pc::Cell> cells = pc::TheScreen().RowCells(row, area_.left, width);
  // With 100 characters, 40 columns scrolled away and 80 visible, 60 are shown. A line of 30
  // characters gives a negative number there, which becomes 0.
  const int shown = std::clamp(static_cast<int>(text.size()) - ColumnShift, 0, width);
  const RowLook look{static_cast<uint8_t>(TestBufferOptions(kShowControlChars) ? 0x20 : 0),
                     ui::Pick(TextColours), ui::Pick(CtrlCharColours)};
  // The scrolled columns are added only when something is shown; otherwise the pointer would be
  // moved past a short text.
  BuildRowCells(reinterpret_cast<const uint8_t*>(text.data()) + (shown > 0 ? ColumnShift : 0),
                shown, look, cells);
  // Paints text columns from..to-1 (1-based, `to` exclusive) that are visible.
  const int visible = static_cast<int>(cells.size());
  auto paint = [&](int from, int to, uint8_t attr) {
    for (int col = std::max(from, ColumnShift + 1); col < to && col <= ColumnShift + visible; ++col)
      cells[static_cast<size_t>(col - 1 - ColumnShift)].attr = attr;
  };
  if (TestBufferOptions(kBlockShown) && BlockMarked() && line >= BlockBegin.line &&
      line <= BlockEnd.line) {
    // Lines between the first and last of the block are coloured across the whole window, the
    // blanks behind their text included.
    const int from = line == BlockBegin.line ? BlockBegin.col : 1;
    const int to = line == BlockEnd.line ? BlockEnd.col : ColumnShift + visible + 1;
    paint(from, to, ui::Pick(BlockColours));
  }
  if (TestBufferOptions(kMarkersShown) && MarkersSet) {
    for (int k = 0; k < 10; ++k) {
      // The marker's digit covers the character on screen only; the text keeps it.
      const Position& m = Markers[static_cast<size_t>(k)];
      if (m.line == line && m.col > ColumnShift && m.col <= ColumnShift + visible)
        cells[static_cast<size_t>(m.col - 1 - ColumnShift)] =
            pc::Cell{static_cast<uint8_t>('0' + k), ui::Pick(MarkerColours)};
    }
  }
  if (TestBufferOptions(kMatchShown) && line == CurrentLine) {
    const int len = static_cast<int>(SearchText.size());
    // The cursor stands on the match's first or last character. For 4 characters and column 10,
    // the highlight covers 10 to 13 with kMatchAtCursor set and 7 to 10 without it.
    const int first = TestBufferOptions(kMatchAtCursor) ? CursorCol : CursorCol - len + 1;
    paint(std::max(1, first), first + len, ui::Pick(MatchColours));
  }
}

}  // namespace editor
