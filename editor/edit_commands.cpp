// The editing commands of the edit buffer: typing, Enter, deleting, joining,
// cursor movement, tabs, word wrap, reformatting, literal keys, mouse clicks.
#include <algorithm>

#include "editor/commands.h"
#include "editor/edit_buffer.h"
#include "editor/text_chars.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/sound.h"

namespace editor {
namespace {

// 0 blank, 2 delimiter, 1 word character (for deleting words).
int CharClass(uint8_t ch) {
  // Blank is tested first so that it gets a class of its own: kCmdDeleteWord removes one run of
  // equal class and then, in a separate step, the blanks after it.
  if (ch == ' ') return 0;
  return IsWordChar(ch) ? 1 : 2;
}

// A refused key sounds 440 Hz.
void RefuseKey() {
  pc::Tone(440, 100);
}

// Columns count from 1 and string indexes from 0, so column 1 reads index 0. The column must lie
// between 1 and the length of s; callers check that before they ask.
uint8_t At(const std::string& s, int col) {
  return static_cast<uint8_t>(s[static_cast<size_t>(col - 1)]);
}

}  // namespace

// Edits LineCopy and not the block, which gets the text when StoreCurrentLine runs. Insert mode
// shifts the rest of the line, overwrite mode replaces in place, and both may end in a word wrap.
void EditBuffer::EditTypeChar(uint8_t ch) {
  std::string& L = LineCopy;
  const int c = CursorCol;
  const int n = static_cast<int>(L.size());
  const bool insert = TestBufferOptions(kInsertMode);
  const bool wrap = TestBufferOptions(kWordWrap);
  // A typed blank does not set off a wrap, except when inserted into a line that held exactly
  // MaxLineLength characters before this key.
  const bool wrap_ok = ch != ' ' || (n == MaxLineLength && insert);
  // Beyond MaxLineLength a key is taken only if the wrap at the end of this method may break the
  // line again: word wrap on, a character that may set it off, and a column below kLineCapacity.
  if (c > MaxLineLength && (c >= kLineCapacity || !wrap || !wrap_ok)) {
    RefuseKey();
    return;
  }
  if (!insert) {
    if (c <= n) {
      L[static_cast<size_t>(c - 1)] = static_cast<char>(ch);
    } else if (ch != ' ' && RoomInBuffer(c - n)) {
      // Blanks fill the gap up to the cursor. With 3 characters and the cursor at 6, the copy is
      // padded to 5 and the new character makes 6, which is the c - n = 3 bytes asked of
      // RoomInBuffer. A blank typed out here is not stored; only the cursor moves.
      L.resize(static_cast<size_t>(c - 1), ' ');
      L.push_back(static_cast<char>(ch));
    }
    ++CursorCol;
  } else {
    if (n >= MaxLineLength && !wrap) return;
    if (c > n) {
      if (ch != ' ') {
        if (!RoomInBuffer(c - n)) return;
        L.resize(static_cast<size_t>(c - 1), ' ');
        L.push_back(static_cast<char>(ch));
      }
      ++CursorCol;
    } else {
      // A full line takes no more: an insert would push its last character out.
      if (n >= kLineCapacity) {
        RefuseKey();
        return;
      }
      if (!RoomInBuffer(1)) return;
      L.insert(static_cast<size_t>(c - 1), 1, static_cast<char>(ch));
      MarksCharsShifted(CurrentLine, c, 1);
      ++CursorCol;
    }
  }
  // Both the cursor and the text must pass the margin. With a margin of 10, the tenth letter
  // leaves the cursor at 11 but the length at 10, so nothing wraps until the eleventh.
  if (wrap && CursorCol > RightMargin && static_cast<int>(L.size()) > RightMargin && wrap_ok)
    WrapCurrentLine(true);
}

// Serves Enter (is_enter) and the insert-line command. Enter in overwrite mode splits nothing and
// just goes to the next line; insert-line splits in either mode and leaves the cursor where it
// was.
void EditBuffer::EditNewLine(bool is_enter) {
  const int n = static_cast<int>(LineCopy.size());
  int indent = LeadingBlanks(LineCopy);
  int c = CursorCol;
  // With the cursor inside the leading blanks, the split already carries the rest of them down, so
  // adding the indent again would push the text further right.
  if (c <= indent) indent = 0;
  const int remembered = c;
  const bool auto_indent = TestBufferOptions(kAutoIndent);
  if (TestBufferOptions(kInsertMode) || !is_enter) {
    // The indent goes to the new line after the split, and only when the
    // split and the indent both fit: nothing changes when either is refused.
    const int add = auto_indent && c <= n ? indent : 0;
    // The 2 is for the CR and LF of the new line end. Asking for it together with the indent keeps
    // a split from going through without its indent.
    if (LineLimitReached() || !RoomInBuffer(2 + add)) {
      LastOpOk = false;
      return;
    }
    StoreCurrentLine(true);
    // The column was taken before the store, so it is fitted to the line copy as it is now: column
    // 9 on a line of 4 characters splits at 5.
    if (c > static_cast<int>(LineCopy.size())) c = static_cast<int>(LineCopy.size()) + 1;
    SplitLine(CurrentLine, c);
    if (!LastOpOk) return;
    if (add > 0) {
      // Offsets into the block count from 1, hence the - 1 on the pointer. The tail is moved first
      // to open a gap of add bytes, which the blanks then fill.
      const int start = LineStartOffset(CurrentLine + 1);
      ShiftBufferTail(start, add);
      std::fill_n(block_ + start - 1, add, ' ');
      MarksCharsShifted(CurrentLine + 1, 1, add);
    }
    ShowLineSplit(CurrentLine);
  }
  if (!is_enter) {
    CursorCol = remembered;
    // The split cut the current line in the block, so its line copy is loaded again.
    EditorEnterLine(CurrentLine, true);
    return;
  }
  MoveToLine(CurrentLine + 1, true);
  // The cursor takes the indent column even when no blanks were stored because it stood past the
  // end of the line: an indent of 4 puts it in column 5, and typing there pads the line.
  CursorCol = TestBufferOptions(kInsertMode) && auto_indent ? indent + 1 : 1;
  EntryColumn = CursorCol;
}

// Returns the column at which the next line is to begin, or 0 when there is nothing to move down.
// For "aaa bbbb cc" and a margin of 6, the word across the margin ends at 8, the search goes back
// over it and the blank before it to 3, and the result is 5, the first "b".
int EditBuffer::FindWrapColumn() const {
  const std::string& L = LineCopy;
  const int n = static_cast<int>(L.size());
  const int R = RightMargin;
  if (n <= R) return 0;
  int k = R;
  while (k <= n && At(L, k) != ' ') ++k;
  if (k > n) k = n;
  while (k > 0 && At(L, k) == ' ') --k;
  // The word at the margin ends beyond it, so the break goes before that word. If no blank comes
  // before it, the word itself is cut at the margin: "abcdefgh" with a margin of 5 gives 6.
  if (k > R) {
    while (k > 0 && At(L, k) != ' ') --k;
    if (k == 0) {
      k = R;
    } else {
      while (k > 0 && At(L, k) == ' ') --k;
    }
  }
  int w = k + 1;
  while (w <= n && At(L, w) == ' ') ++w;
  // When only blanks follow the break, a split would make an empty line, so the answer is 0.
  return w > n ? 0 : w;
}

// Splits the current line at FindWrapColumn and makes the second part the current line. A line
// that can't be broken leaves LineCount as it was, which is how EditReformatParagraph notices it.
// break_long is just passed on to EditorEnterLine.
void EditBuffer::WrapCurrentLine(bool break_long) {
  StoreCurrentLine(true);
  const int w = FindWrapColumn();
  if (w == 0) return;
  // Measured before the split, because entering the new line replaces LineCopy.
  int indent = TestBufferOptions(kAutoIndent) ? LeadingBlanks(LineCopy) : 0;
  const int c = CursorCol;
  SplitLine(CurrentLine, w);
  if (!LastOpOk) return;
  ++CurrentLine;
  EditorEnterLine(CurrentLine, break_long);
  // A break right behind the indent leaves only blanks on the upper line. Indenting the lower one
  // again would rebuild the same long line, and repeated wrapping would never end.
  if (indent > 0 && w > indent + 1 && RoomInBuffer(indent)) {
    LineCopy.insert(0, static_cast<size_t>(indent), ' ');
    MarksCharsShifted(CurrentLine, 1, indent);
    StoreCurrentLine(true);
  } else {
    indent = 0;
  }
  // A cursor at or after the break keeps its place in the text: with w = 5, column 12 becomes 8,
  // plus the indent. A cursor before the break goes to the start of the new line's text.
  CursorCol = (c >= w ? c - (w - 1) : 1) + indent;
  EntryColumn = CursorCol;
  if (ColumnShift != 0) RedrawAll = true;
  ColumnShift = 0;
  ShowLineSplit(CurrentLine - 1);
}

// Wraps the current line, then pulls up following lines as long as their first word fits, until
// the paragraph ends. It finishes on the line after the paragraph, so that EditReformatAll can
// call it again from there; on an empty line it just steps down.
void EditBuffer::EditReformatParagraph() {
  const bool was_suspended = TestBufferOptions(kRedrawSuspended);
  StoreCurrentLine(true);
  if (LineCopy.empty()) {
    MoveToLine(CurrentLine + 1, true);
    return;
  }
  SetBufferOptions(kRedrawSuspended, true);
  const int saved_limit = LineLimit;
  // Wrapping may pass the line limit for a while before joins bring the count down again. The
  // limit is put back at the end, and ExecuteEditCommand then calls CheckLineLimit.
  LineLimit = 32767;
  auto progress = [&] {
    // Progress is shown only if redrawing was already suspended on entry, as it is under
    // EditReformatAll, and then on every sixteenth line.
    if (was_suspended && CurrentLine % 16 == 0) EditorStatusUpdate();
  };
  auto wrap_long = [&] {
    while (static_cast<int>(LineCopy.size()) > RightMargin && LastOpOk) {
      progress();
      const int before = LineCount;
      WrapCurrentLine(false);
      if (LineCount == before) break;  // nothing to break at
    }
  };
  while (CurrentLine < LineCount && LastOpOk) {
    wrap_long();
    if (!LastOpOk || CurrentLine >= LineCount) break;
    // The next line is measured straight in the block, without entering it. Its blanks and first
    // word are counted before anything below shifts those bytes.
    const int next_start = LineStartOffset(CurrentLine + 1);
    const int next_end = LineEnd(next_start);
    const int next_len = next_end - next_start;
    const uint8_t* next = block_ + next_start - 1;
    int blanks = 0;
    while (blanks < next_len && next[blanks] == ' ') ++blanks;
    const bool has_words = blanks < next_len;
    if (!has_words || (blanks > 0 && TestBufferOptions(kBlankStartsParagraph))) {
      // An empty or blank line ends the paragraph, and so does an indented one if
      // kBlankStartsParagraph is set. LastOpOk is set again after the loop, since wrap_long does
      // nothing while it is false.
      LastOpOk = false;
      break;
    }
    int word = 0;
    while (blanks + word < next_len && next[blanks + word] > 0x20) ++word;
    // At a margin of 20, a line of 14 characters takes a word of 5. An indented line is joined
    // whatever its length, and wrap_long breaks the result on the next pass.
    const bool fits = blanks > 0 || static_cast<int>(LineCopy.size()) + word <= RightMargin;
    if (fits) {
      const int count_before = LineCount;
      const size_t len_before = LineCopy.size();
      if (blanks == 0) {
        LineCopy.push_back(' ');
        StoreCurrentLine(false);
      } else if (blanks > 1) {
        // Leaves a single blank to part the words: of 4 leading blanks, 3 are taken out.
        ShiftBufferTail(next_start, -(blanks - 1));
        MarksCharsShifted(CurrentLine + 1, 1, -(blanks - 1));
      }
      JoinWithPrevious(CurrentLine + 1);
      EditorEnterLine(CurrentLine, false);
      TrimCurrentLine();
      // If neither the line count nor the length changed, the next pass would try the same join
      // again without end.
      if (LineCount == count_before && LineCopy.size() == len_before) break;
    } else {
      progress();
      CursorCol = 1;
      MoveToLine(CurrentLine + 1, false);
    }
  }
  LastOpOk = true;
  wrap_long();
  progress();
  if (CurrentLine < LineCount) {
    MoveToLine(CurrentLine + 1, true);
    TrimCurrentLine();
    if (LineCopy != SavedLine) SetModified(true);
  }
  CursorCol = static_cast<int>(LineCopy.size()) + 1;
  EntryColumn = CursorCol;
  ColumnShift = 0;
  RedrawAll = true;
  LineLimit = saved_limit;
  SetBufferOptions(kRedrawSuspended, was_suspended);
}

void EditBuffer::EditReformatAll() {
  // A length of 1 is the end marker alone, so there is no text.
  if (TextLength == 1) return;
  SetBufferOptions(kRedrawSuspended, true);
  MoveToLine(1, true);
  CursorCol = 1;
  while (CurrentLine < LineCount) {
    const int before = CurrentLine;
    EditReformatParagraph();
    // Stops when a call did not get any further down, which would otherwise repeat forever.
    if (CurrentLine == before) break;
  }
  CursorCol = static_cast<int>(LineCopy.size()) + 1;
  SetBufferOptions(kRedrawSuspended, false);
  // Joins can leave fewer lines than before, so the top line is held at or above the current one,
  // and its offset is looked up afresh because line starts have moved.
  TopLine = std::min(TopLine, CurrentLine);
  TopLineOffset = LineStartOffset(TopLine);
  RedrawAll = true;
}

// An oversize line has only its first part in SavedLine and LineCopy; the rest lives in the block
// alone. This cuts that rest: of 300 characters with 255 held, 45 are removed at the offset behind
// the held part.
void EditBuffer::DropOversizeTail() {
  if (!OversizeLine) return;
  const int held = static_cast<int>(SavedLine.size());
  const int tail = LineLength(CurrentLine) - held;
  ShiftBufferTail(CurrentLineOffset + held, -tail);
  MarksCharsShifted(CurrentLine, held + 1, -tail);
  OversizeLine = false;
  SetModified(true);
  BufferChanged = true;
}

// Makes the line reach the column before the cursor, then stores it, so that joined text starts at
// the cursor. With 3 characters and the cursor at 6, 2 blanks are added. On false nothing was
// changed or stored.
bool EditBuffer::PadToCursor() {
  const int c = CursorCol;
  const int n = static_cast<int>(LineCopy.size());
  if (c > n + 1) {
    if (c - 1 > MaxLineLength || !RoomInBuffer(c - 1 - n)) {
      if (c - 1 > MaxLineLength) ReportError(kErrBufferFull);
      return false;
    }
    LineCopy.resize(static_cast<size_t>(c - 1), ' ');
  }
  StoreCurrentLine(false);
  return true;
}

void EditBuffer::EditJoinLines() {
  if (CurrentLine >= LineCount) return;
  if (!PadToCursor()) return;
  JoinWithPrevious(CurrentLine + 1);
  EditorEnterLine(CurrentLine, true);
  RedrawAll = true;
}

// Inserts blanks only in insert mode with text under or after the cursor; otherwise just the
// cursor moves. If the blanks don't fit, the cursor stays too.
void EditBuffer::TabToColumn(int t) {
  t = std::min(t, kLineCapacity);
  const int c = CursorCol;
  const int n = static_cast<int>(LineCopy.size());
  if (TestBufferOptions(kInsertMode) && c <= n) {
    if (t <= RightMargin && t - c < MaxLineLength - n && RoomInBuffer(t - c)) {
      LineCopy.insert(static_cast<size_t>(c - 1), static_cast<size_t>(t - c), ' ');
      MarksCharsShifted(CurrentLine, c, t - c);
      CursorCol = t;
    }
    return;
  }
  CursorCol = t;
}

void EditBuffer::ToggleInsert() {
  ToggleEditorOptions(kInsertMode);
  const bool on = TestBufferOptions(kInsertMode);
  SetCursorType(on ? 1 : 0);
  // The keyboard's own insert state is set to match the option, with the other shift flags kept.
  const uint8_t flags = pc::ShiftFlags();
  pc::SetShiftFlags(on ? (flags | pc::kInsertState) : (flags & ~pc::kInsertState));
}

// Returns false only for a command it does not know; a command that could do nothing still gives
// true. n and c are taken before the command runs, so after a change of line the cases read
// LineCopy.size() again.
bool EditBuffer::ExecuteEditCommand(int cmd, uint8_t ch) {
  std::string& L = LineCopy;
  const int n = static_cast<int>(L.size());
  const int c = CursorCol;
  switch (cmd) {
    case kCmdTypeChar:
      EditTypeChar(ch);
      return true;
    case kCmdEnter:
      EditNewLine(true);
      return true;
    case kCmdInsertLine:
      EditNewLine(false);
      return true;
    case kCmdLineStart:
      CursorCol = 1;
      return true;
    case kCmdLineEnd:
      CursorCol = n + 1;
      return true;
    case kCmdLeft:
      // At column 1 the word-left command goes to the end of the previous line, which is the step
      // wanted here.
      if (c > 1)
        --CursorCol;
      else if (TestBufferOptions(kLeftWrapsToPreviousLine))
        ExecuteEditCommand(kCmdWordLeft, 0);
      return true;
    case kCmdRight:
      CursorCol = std::min(c + 1, MaxLineLength + 1);
      return true;
    case kCmdUp:
      if (CurrentLine > 1) MoveToLine(CurrentLine - 1, true);
      return true;
    case kCmdDown:
      if (CurrentLine < LineCount) MoveToLine(CurrentLine + 1, true);
      return true;
    case kCmdScrollUp:
      if (TopLine >= 2) {
        StoreCurrentLine(true);
        ScrollTextRows(-1);
        // The scroll pushed the current line off the bottom, so the line above it becomes current.
        if (CurrentLine > TopLine + Rows() - 1) MoveToLine(CurrentLine - 1, true);
      }
      return true;
    case kCmdScrollDown:
      if (TopLine < LineCount) {
        StoreCurrentLine(true);
        ScrollTextRows(1);
        if (CurrentLine < TopLine) MoveToLine(TopLine, true);
      }
      return true;
    case kCmdWordLeft:
      if (c > 1) {
        // Starts at the character left of the cursor, or at the last one if the cursor is past the
        // end. In "ab, cd" from column 5 it passes the blank and comma, then the word, and stops
        // at column 1.
        int k = std::min(c, n + 1) - 1;
        while (k >= 1 && !IsWordChar(At(L, k))) --k;
        while (k >= 1 && IsWordChar(At(L, k))) --k;
        CursorCol = k + 1;
      } else if (CurrentLine > 1) {
        MoveToLine(CurrentLine - 1, true);
        CursorCol = static_cast<int>(LineCopy.size()) + 1;
      }
      return true;
    case kCmdWordRight:
      if (c <= n) {
        int k = c;
        while (k <= n && IsWordChar(At(L, k))) ++k;
        while (k <= n && !IsWordChar(At(L, k))) ++k;
        CursorCol = k;
      } else if (CurrentLine < LineCount) {
        MoveToLine(CurrentLine + 1, true);
        CursorCol = 1;
      }
      return true;
    case kCmdPageUp: {
      const int h = Rows() - 1;
      if (TopLine > 1 && CurrentLine >= h) {
        const int row = CurrentLine - TopLine;
        const int top = std::max(1, TopLine - h);
        SetTopLine(top, false);
        MoveToLine(top + row, true);
        RedrawAll = true;
      } else {
        if (TopLine != 1) SetTopLine(1, false);
        MoveToLine(1, true);
        RedrawAll = true;
      }
      return true;
    }
    case kCmdPageDown: {
      const int r = Rows();
      if ((LineCount <= r && TestBufferOptions(kReadOnly)) || TopLine >= LineCount) return true;
      // A text that fits the window scrolls until its last line is on top. Otherwise the old
      // bottom line becomes the top one.
      if (LineCount <= r) {
        SetTopLine(LineCount, false);
        MoveToLine(LineCount, true);
      } else {
        const int row = CurrentLine - TopLine;
        const int top = std::min(TopLine + r - 1, LineCount);
        SetTopLine(top, false);
        MoveToLine(std::min(top + row, LineCount), true);
      }
      RedrawAll = true;
      return true;
    }
    case kCmdWindowTop:
      MoveToLine(TopLine, true);
      return true;
    case kCmdWindowBottom:
      MoveToLine(std::min(TopLine + Rows() - 1, LineCount), true);
      return true;
    case kCmdTextStart:
      SetTopLine(1, false);
      MoveToLine(1, true);
      CursorCol = 1;
      RedrawAll = true;
      return true;
    case kCmdTextEnd:
      if (CurrentLine < LineCount - (Rows() - 1)) SetTopLine(LineCount - (Rows() - 1), false);
      MoveToLine(LineCount, true);
      CursorCol = static_cast<int>(LineCopy.size()) + 1;
      RedrawAll = true;
      return true;
    case kCmdBackspace:
      if (c >= 2) {
        --CursorCol;
        if (c - 1 <= n) {
          L.erase(static_cast<size_t>(c - 2), 1);
          MarksCharsShifted(CurrentLine, c - 1, -1);
        }
      } else if (CurrentLine > 1) {
        // The length is read before the join, since it marks the seam: after a line of 12
        // characters the cursor lands in column 13.
        const int prev = LineLength(CurrentLine - 1);
        StoreCurrentLine(true);
        const int line = CurrentLine;
        const int lines = LineCount;
        JoinWithPrevious(line);
        CurrentLine = line - 1;
        CursorCol = prev + 1;
        EditorEnterLine(CurrentLine, true);
        EntryColumn = CursorCol;
        // A join that made a line end of a lone CR and LF moves no rows.
        if (LineCount == lines - 1)
          ShowLineJoined(CurrentLine);
        else
          RedrawAll = true;
      }
      return true;
    case kCmdDeleteChar:
      if (c <= n) {
        L.erase(static_cast<size_t>(c - 1), 1);
        MarksCharsShifted(CurrentLine, c, -1);
      } else if (TestBufferOptions(kDelJoinsLines)) {
        EditJoinLines();
      }
      return true;
    case kCmdDeleteToLineEnd:
      if (c <= n) {
        // Has to come first, or the part of an oversize line that is not in LineCopy would survive
        // the deletion.
        DropOversizeTail();
        L.resize(static_cast<size_t>(c - 1));
        MarksCharsShifted(CurrentLine, c, (c - 1) - n);
      }
      return true;
    case kCmdDeleteLine:
      // The last line has no line end after it to remove, so it is emptied and stays.
      if (CurrentLine >= LineCount) {
        DropOversizeTail();
        if (n > 0) {
          MarksCharsShifted(CurrentLine, 1, -n);
          L.clear();
          StoreCurrentLine(false);
        }
      } else {
        StoreCurrentLine(false);
        RemoveLine(CurrentLine);
        EditorEnterLine(CurrentLine, true);
        RedrawAll = true;
      }
      CursorCol = 1;
      return true;
    case kCmdDeleteWord:
      if (c > n) {
        EditJoinLines();
      } else {
        int k = c;
        const uint8_t first = At(L, c);
        // Deletes a run of one class and the blanks after it. On "foo, bar" the first call takes
        // "foo" and the next takes ", "; starting on a blank, only blanks go.
        if (first != ' ') {
          const int cls = CharClass(first);
          while (k <= n && CharClass(At(L, k)) == cls) ++k;
        }
        while (k <= n && At(L, k) == ' ') ++k;
        L.erase(static_cast<size_t>(c - 1), static_cast<size_t>(k - c));
        MarksCharsShifted(CurrentLine, c, -(k - c));
      }
      return true;
    case kCmdToggleInsert:
      ToggleInsert();
      return true;
    case kCmdTab:
      // Tab stops lie one past each multiple of TabSize: with 8, columns 1 to 8 go to 9, and 9
      // goes to 17.
      TabToColumn(TabSize * ((c - 1) / TabSize + 1) + 1);
      return true;
    case kCmdToggleIndent:
      ToggleEditorOptions(kAutoIndent);
      return true;
    case kCmdToggleWrap:
      ToggleEditorOptions(kWordWrap);
      return true;
    case kCmdReformatParagraph:
      if (TestBufferOptions(kWordWrap)) {
        EditReformatParagraph();
        CheckLineLimit();
      }
      return true;
    case kCmdReformatAll:
      if (TestBufferOptions(kWordWrap)) {
        EditReformatAll();
        CheckLineLimit();
      }
      return true;
    default:
      return false;
  }
}

// Returns false for a click in the text area or the scroll column, even if it had no effect, and
// elsewhere true unless cmd is the mouse release.
bool EditBuffer::EditMouseClick(int cmd, int row, int col) {
  const pc::Rect& a = area_;
  if (row >= a.top && row <= a.bottom && col >= a.left && col <= a.right) {
    const int line = TopLine + row - a.top;
    const int column = ColumnShift + col - a.left + 1;
    if (line <= LineCount && column <= kLineCapacity) {
      if (line != CurrentLine) MoveToLine(line, true);
      CursorCol = column;
    }
    return false;
  }
  if (scroll_col_ != 0 && col == scroll_col_ && row >= a.top && row <= a.bottom) {
    if (row == a.top) {
      if (TestBufferOptions(kScrollArrowsPage))
        ExecuteEditCommand(kCmdPageUp, 0);
      else if (TopLine == 1 && CurrentLine > 1)
        MoveToLine(CurrentLine - 1, true);
      else
        ExecuteEditCommand(kCmdScrollUp, 0);
    } else if (row == a.bottom) {
      ExecuteEditCommand(TestBufferOptions(kScrollArrowsPage) ? kCmdPageDown : kCmdScrollDown, 0);
    } else {
      const int cells = a.bottom - a.top - 1;
      const int line = 1 + (row - a.top - 1) * std::max(0, LineCount - 1) / std::max(1, cells - 1);
      if (line <= 1)
        ExecuteEditCommand(kCmdTextStart, 0);
      else if (line >= LineCount)
        ExecuteEditCommand(kCmdTextEnd, 0);
      else
        MoveToLine(line, true);
    }
    return false;
  }
  return cmd != kCmdMouseRelease;
}

}  // namespace editor
