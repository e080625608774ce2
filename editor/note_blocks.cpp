// The marked block, the ten markers and the way remembered positions follow
// the text.
#include <algorithm>
#include <cstring>

#include "editor/commands.h"
#include "editor/note_editor.h"
#include "editor/text_chars.h"
#include "editor/text_file.h"
#include "platform/pc/dos_name.h"
#include "platform/pc/printer.h"

namespace editor {

// --- remembered positions ---------------------------------------------------------

template <typename F>
void NoteEditor::ForEachPosition(F f) {
  // f(position, is_corner, unset): unset() forgets the position.
  auto plain = [&](Position& p) {
    // The closure refers to the remembered member itself, so it may be stored and called after the
    // walk, as ShiftPositions does.
    if (p.IsSet()) f(p, false, [&p] { p = {}; });
  };
  plain(PreviousPosition);
  // Only the two block corners are passed with is_corner true; MarksCharsShifted and
  // MarksLinesRemoved treat them differently from the other positions.
  if (BlockBegin.IsSet()) f(BlockBegin, true, [this] { BlockBegin = {}; });
  if (BlockEnd.IsSet()) f(BlockEnd, true, [this] { BlockEnd = {}; });
  for (int k = 0; k < 10; ++k) {
    Position& m = Markers[static_cast<size_t>(k)];
    // A marker takes part only when both its bit and its position are set, and unsetting clears
    // both so that the two stay in step.
    if ((MarkersSet & (1u << k)) && m.IsSet())
      f(m, false, [this, k, &m] {
        m = {};
        MarkersSet &= static_cast<uint16_t>(~(1u << k));
      });
  }
  // The tracked cursor and the search start follow the text only while their flags are up; outside
  // those spans their stale values are left alone.
  if (tracking_) plain(tracked_cursor_);
  if (searching_) plain(search_start_);
}

// Hides the block once the corners no longer enclose anything, without forgetting the corners. The
// position updates below run it last, after every corner has moved.
void NoteEditor::ClearBlockIfGone() {
  if (!BlockMarked()) SetBufferOptions(kBlockShown, false);
}

// Moves the positions of one line after `count` characters were inserted before `column`, or, when
// negative, removed from there on. Removing 3 at column 5 takes a position at column 9 to 6, and
// one at column 6 to 5, not to 3.
void NoteEditor::MarksCharsShifted(int line, int column, int count) {
  if (count == 0) return;
  ForEachPosition([&](Position& p, bool corner, auto) {
    if (p.line != line) return;
    if (count > 0) {
      // At the insertion column itself a corner stays while other positions move. Text typed at
      // the block's begin therefore joins the block, and text typed at its end stays outside.
      if (p.col > column || (p.col == column && !corner)) p.col += count;
    } else if (p.col >= column) {
      p.col = std::max(column, p.col + count);
    }
  });
  ClearBlockIfGone();
}

void NoteEditor::MarksLinesRemoved(int line, int count) {
  ForEachPosition([&](Position& p, bool corner, auto unset) {
    if (p.line >= line && p.line < line + count) {
      if (corner)
        p = {line, 1};
      else
        unset();
    } else if (p.line >= line + count) {
      p.line -= count;
    }
  });
  ClearBlockIfGone();
}

// `column` is the first column that goes to the new line. After a split at column 11, column 15
// becomes column 5 of the next line, and positions on later lines move down by one.
void NoteEditor::MarksLineSplit(int line, int column) {
  ForEachPosition([&](Position& p, bool, auto) {
    // A cursor standing right at the break stays at the end of its line.
    const bool stays = &p == &tracked_cursor_ && p.col == column;
    if (p.line == line && p.col >= column && !stays)
      p = {line + 1, p.col - (column - 1)};
    else if (p.line > line)
      ++p.line;
  });
  ClearBlockIfGone();
}

// Takes the length of line - 1 as it is before the join, since the joined text lands behind it. If
// that line has 20 characters, column 3 of the joined line becomes column 23.
void NoteEditor::MarksLineJoined(int line) {
  const int len = LineLength(line - 1);
  ForEachPosition([&](Position& p, bool, auto) {
    if (p.line == line)
      p = {line - 1, p.col + len};
    else if (p.line > line)
      --p.line;
  });
  ClearBlockIfGone();
}

// Carries the positions through a change that may span lines. They are turned into buffer offsets
// in the old text, moved by `shift`, and turned back into line and column once `change` has
// altered the text. `change` must leave the line measurements up to date, because the way back
// reads them.
void NoteEditor::ShiftPositions(const std::function<bool(int& offset)>& shift,
                                const std::function<void()>& change) {
  struct Anchor {
    Position* p;
    int offset, extra;
    bool keep;
  };
  // Filled side by side in one walk, so the same index names a position and the closure that
  // forgets it.
  std::vector<Anchor> anchors;
  std::vector<std::function<void()>> unsets;
  ForEachPosition([&](Position& p, bool, auto unset) {
    // A position past its line's end has no offset of its own, so the surplus columns are kept
    // apart. On a line of 10 characters, column 14 gives an offset 10 behind the line's start and
    // an extra of 3, which is added back afterwards.
    const int line = std::min(p.line, LineCount);
    const int start = LineStartOffset(line);
    const int len = LineLength(line);
    const int within = std::min(p.col - 1, len);
    anchors.push_back({&p, start + within, p.col - 1 - within, true});
    unsets.push_back(unset);
  });
  // Every offset is settled before the text changes, while old offsets still mean something.
  for (Anchor& a : anchors) a.keep = shift(a.offset);
  change();
  for (size_t i = 0; i < anchors.size(); ++i) {
    Anchor& a = anchors[i];
    if (!a.keep) {
      unsets[i]();
      continue;
    }
    int line = 0, col = 0;
    // TextLength is read after the change, so an offset left behind a shortened text is pulled
    // back to its end.
    OffsetToLineCol(std::clamp(a.offset, 1, TextLength), line, col);
    *a.p = {line, col + a.extra};
  }
  ClearBlockIfGone();
}

// A position exactly at the insertion moves behind it, block corners included, unlike in
// MarksCharsShifted. Inserting 5 at offset 100 leaves 99 alone and takes 100 to 105. Callers that
// want a corner in front of the new text set it afterwards.
void NoteEditor::ShiftPositionsForInsert(int at, int count, const std::function<void()>& change) {
  ShiftPositions(
      [&](int& off) {
        if (off >= at) off += count;
        return true;
      },
      change);
}

// Positions inside the removed range are forgotten, and those behind it move back. Removing 10
// from offset 100 keeps 99, forgets 105 and takes 110 to 100.
void NoteEditor::ShiftPositionsForRemove(int at, int count, const std::function<void()>& change) {
  ShiftPositions(
      [&](int& off) {
        if (off >= at + count)
          off -= count;
        else if (off >= at)
          return false;
        return true;
      },
      change);
}

// Splits the cursor into an offset within the line's text and the columns past its end, so that
// adding `extra` to the column found later restores a cursor in the empty area. With 12 characters
// and the cursor at column 15, the offset is 12 behind the line's start and `extra` is 2.
int NoteEditor::CursorOffset(int& extra) {
  const int len = static_cast<int>(LineCopy.size());
  const int within = std::min(CursorCol - 1, len);
  extra = CursorCol - 1 - within;
  return CurrentLineOffset + within;
}

// The copies taken when the line was entered are cleared too; otherwise EditRestoreLine would see
// a difference and bring the old corners back.
void NoteEditor::ClearMarks() {
  SetBufferOptions(kBlockShown | kMarkersShown, false);
  RedrawAll = true;
  BlockBegin = BlockEnd = BlockBeginAtEntry = BlockEndAtEntry = PreviousPosition = {};
  Markers = {};
  MarkersSet = MarkersSetAtEntry = 0;
}

// --- the block ------------------------------------------------------------------------

bool NoteEditor::BlockMarked() const {
  return BlockBegin.IsSet() && BlockEnd.IsSet() && Before(BlockBegin, BlockEnd);
}

// Reports the missing block itself, so callers simply return. A hidden block counts as missing
// unless `allow_hidden` is set.
bool NoteEditor::RequireBlock(bool allow_hidden) {
  if (BlockMarked() && (allow_hidden || TestBufferOptions(kBlockShown))) return true;
  ReportError(kErrNoBlock);
  return false;
}

// Gives the block as 1-based buffer offsets with both ends included, for a block that BlockMarked
// accepts and a current line already stored. On a line starting at offset 101, columns 3 to 6 give
// 103 and 105, since the end column lies outside the block. If both corners stand past the same
// line's end, last is first - 1 and the length is 0.
void NoteEditor::BlockOffsets(int& first, int& last) {
  // A corner past its line's end counts as the line's end, so the range
  // never takes the line end's LF nor the ^Z.
  const int b = std::min(BlockBegin.col, LineLength(BlockBegin.line) + 1);
  first = LineStartOffset(BlockBegin.line) + b - 1;
  const int e = std::min(BlockEnd.col, LineLength(BlockEnd.line) + 1);
  last = LineStartOffset(BlockEnd.line) + e - 2;
}

bool NoteEditor::PositionInBlock(int line, int col) const {
  if (!BlockMarked() || line < BlockBegin.line || line > BlockEnd.line) return false;
  if (line == BlockBegin.line && col < BlockBegin.col) return false;
  if (line == BlockEnd.line && col >= BlockEnd.col) return false;
  return true;
}

// With `inclusive`, a cursor just behind the last character counts as well, although
// PositionInBlock treats the end column as outside.
bool NoteEditor::CursorInBlock(bool inclusive) const {
  if (!BlockMarked()) return false;
  if (inclusive && BlockEnd == Position{CurrentLine, CursorCol}) return true;
  return PositionInBlock(CurrentLine, CursorCol);
}

bool NoteEditor::BlockOnCurrentLine() const {
  return BlockBegin.line == CurrentLine && BlockEnd.line == CurrentLine;
}

void NoteEditor::SetBlockCorner(Position& corner, Position& other) {
  corner = {CurrentLine, std::min(CursorCol, static_cast<int>(LineCopy.size()) + 1)};
  if (!other.IsSet()) {
    SetBufferOptions(kBlockShown, false);
  } else if (!BlockMarked()) {
    SetBufferOptions(kBlockShown, false);
    other = {};
  } else {
    SetBufferOptions(kBlockShown, true);
  }
  RedrawAll = true;
}

// The target is passed by value, so it stays fixed even when it came from a member such as
// PreviousPosition that changes during the move.
void NoteEditor::EditJumpToPosition(Position p) {
  if (!p.IsSet()) {
    RequireBlock(false);
    return;
  }
  // The remembered line may lie beyond the text by now, so the last line stands in for it.
  const int line = std::min(p.line, LineCount);
  if (line != CurrentLine) MoveToLine(line, true);
  CursorCol = std::min(p.col, MaxLineLength + 1);
}

// Marks the word under the cursor, or else the nearest one to the right, or else the nearest to
// the left. In "ab  cd" with the cursor at column 3, the search reaches column 5 and marks columns
// 5 to 7, the end being exclusive.
void NoteEditor::CmdMarkWord() {
  const std::string& L = LineCopy;
  const int n = static_cast<int>(L.size());
  if (n == 0) return;
  auto word = [&](int k) {
    return IsWordChar(static_cast<uint8_t>(L[static_cast<size_t>(k - 1)]));
  };
  int k = std::min(CursorCol, n);
  if (!word(k)) {
    int r = k;
    while (r <= n && !word(r)) ++r;
    if (r <= n) {
      k = r;
    } else {
      while (k >= 1 && !word(k)) --k;
      // A line without a word character leaves the earlier block as it was.
      if (k < 1) return;
    }
  }
  int s = k, e = k;
  while (s > 1 && word(s - 1)) --s;
  while (e < n && word(e + 1)) ++e;
  BlockBegin = {CurrentLine, s};
  BlockEnd = {CurrentLine, e + 1};
  SetBufferOptions(kBlockShown, true);
  RedrawAll = true;
}

void NoteEditor::CmdToggleBlock() {
  if (!BlockMarked())
    SetBufferOptions(kBlockShown, false);
  else
    ToggleEditorOptions(kBlockShown);
  RedrawAll = true;
}

// Deletes within LineCopy when the block lies on the cursor's line, and otherwise cuts the buffer
// and re-enters the line where the cursor ends up. Either way the corners are dropped at the end.
void NoteEditor::EditDeleteBlock() {
  if (!RequireBlock(false)) return;
  const int entry_col = CursorCol;
  // BlockOffsets measures lines in the buffer, so pending edits have to be there first.
  StoreCurrentLine(false);
  int first = 0, last = 0;
  BlockOffsets(first, last);
  const int len = last - first + 1;
  if (BlockOnCurrentLine()) {
    const int bc = BlockBegin.col;
    const int ec = bc + len;
    LineCopy.erase(static_cast<size_t>(bc - 1), static_cast<size_t>(len));
    // With a block in columns 4 to 6, a cursor at column 9 goes to 6 and one at column 5 goes to
    // 4.
    if (CursorCol >= ec)
      CursorCol -= len;
    else if (CursorCol >= bc)
      CursorCol = bc;
    MarksCharsShifted(CurrentLine, bc, -len);
    SetModified(true);
    // EditRestoreLine puts the cursor back at this column, so it is the one from before the
    // deletion.
    EntryColumn = entry_col;
  } else {
    int extra = 0;
    int cursor = CursorOffset(extra);
    // A cursor inside the block falls to its start and loses its columns past the line's end,
    // since that line end is gone.
    if (cursor >= first && cursor <= last) {
      cursor = first;
      extra = 0;
    } else if (cursor > last) {
      cursor -= len;
    }
    // The top of the window is carried along by offset as well. The cut can join its line to an
    // earlier one, so afterwards it is rounded back to the start of the line that holds it.
    int top = TopLineOffset;
    if (top >= first && top <= last)
      top = first;
    else if (top > last)
      top -= len;
    ShiftPositionsForRemove(first, len, [&] {
      ShiftBufferTail(first, -len);
      MeasureText();
    });
    TopLine = LineAtOffset(top);
    TopLineOffset = LineStartOffset(TopLine);
    int line = 0, col = 0;
    OffsetToLineCol(cursor, line, col);
    RedrawAll = true;
    BufferChanged = true;
    SetModified(true);
    // The joined line may be too long and get broken on entry; tracking lets the cursor follow its
    // text.
    EnterTrackedCursor(line, col + extra);
  }
  BlockBegin = BlockEnd = {};
  SetBufferOptions(kBlockShown, false);
  RedrawAll = true;
}

// Copies the block's bytes out, because the shifts that follow move or overwrite the original.
// Storing or padding the line comes first: it can change the text, and offsets taken earlier would
// then be wrong.
bool NoteEditor::TakeBlockAtCursor(int& first, int& len, std::string& bytes) {
  if (CursorCol <= static_cast<int>(LineCopy.size()))
    StoreCurrentLine(false);
  else if (!PadToCursor())
    return false;
  int last = 0;
  BlockOffsets(first, last);
  len = last - first + 1;
  bytes.assign(reinterpret_cast<const char*>(block_ + first - 1), static_cast<size_t>(len));
  return true;
}

void NoteEditor::EditCopyBlock() {
  if (!RequireBlock(false)) return;
  // Copying into the middle of the block is refused silently, but the cursor may stand at its very
  // begin, or at its end, which is already outside.
  if (CursorInBlock(false) && !(BlockBegin == Position{CurrentLine, CursorCol})) return;
  int first = 0, len = 0;
  std::string bytes;
  if (!TakeBlockAtCursor(first, len, bytes) || !RoomInBuffer(len)) return;
  const int dest = CurrentLineOffset + CursorCol - 1;
  const Position cursor{CurrentLine, CursorCol};
  ShiftPositionsForInsert(dest, len, [&] {
    ShiftBufferTail(dest, len);
    std::memcpy(block_ + dest - 1, bytes.data(), bytes.size());
    MeasureText();
  });
  // The copy becomes the new block, so the corners are set anew after the shift has moved the old
  // ones.
  BlockBegin = cursor;
  int line = 0, col = 0;
  OffsetToLineCol(dest + len, line, col);
  BlockEnd = {line, col};
  RedrawAll = true;
  BufferChanged = true;
  SetModified(true);
  // The line under the cursor now holds the copy: take it afresh.
  EnterTrackedCursor(cursor.line, cursor.col);
  ClearBlockIfGone();
}

// Does nothing when the cursor is in the block or at either edge, where the move would change
// nothing or have no meaning.
void NoteEditor::EditMoveBlock() {
  if (!RequireBlock(false) || CursorInBlock(true)) return;
  int first = 0, len = 0;
  std::string bytes;
  if (!TakeBlockAtCursor(first, len, bytes)) return;
  const int last = first + len - 1;
  const int dest = CurrentLineOffset + CursorCol - 1;
  // The destination as counted once the block is gone. For a block of 10 at offset 50, a
  // destination of 80 becomes 70, while one of 20 stays 20.
  const int moved_to = dest > first ? dest - len : dest;
  // Positions inside the block travel with it; the others close the gap it
  // leaves and open the one it fills.
  auto relocate = [&](int& off) {
    if (off >= first && off <= last) {
      off = moved_to + (off - first);
      return true;
    }
    // In that example offset 65, between block and destination, moves to 55; offset 80 first drops
    // to 70 and then returns to 80; offset 55 in the block travels to 75.
    if (off > last) off -= len;
    if (off >= moved_to) off += len;
    return true;
  };
  int top = TopLineOffset;
  // A window that starts inside the block stays at the place the block left, instead of travelling
  // with it.
  if (top >= first && top <= last) top = last + 1;
  relocate(top);
  ShiftPositions(relocate, [&] {
    // The gap is closed before the new one opens, because moved_to counts without the block.
    ShiftBufferTail(first, -len);
    ShiftBufferTail(moved_to, len);
    std::memcpy(block_ + moved_to - 1, bytes.data(), bytes.size());
    MeasureText();
  });
  TopLine = LineAtOffset(std::min(top, TextLength));
  TopLineOffset = LineStartOffset(TopLine);
  int line = 0, col = 0;
  OffsetToLineCol(moved_to, line, col);
  // The end corner lies one behind the last moved character, so relocate treats it as text outside
  // the block. Both corners are therefore computed again from the new place.
  BlockBegin = {line, col};
  int eline = 0, ecol = 0;
  OffsetToLineCol(moved_to + len, eline, ecol);
  BlockEnd = {eline, ecol};
  RedrawAll = true;
  BufferChanged = true;
  SetModified(true);
  EnterTrackedCursor(line, col);
  ClearBlockIfGone();
}

// Inserts a file at the cursor and marks it as the block. Failures to open or read leave the text
// without the file, while a failed close is reported only after the bytes have gone in.
void NoteEditor::ReadFileIntoBlock() {
  std::string name;
  if (!EditorAskFileName(kAskReadBlock, "File to read: ", name, false, true)) return;
  if (CursorCol <= static_cast<int>(LineCopy.size()))
    StoreCurrentLine(false);
  else if (!PadToCursor())
    return;
  ReadResult r = ReadFileWhole(name, BufferSize);
  if (r.open_failed || r.missing) {
    ReportWindowError(10000 + (r.missing ? 2 : r.dos_error), "Unable to open file");
    return;
  }
  if (r.dos_error && !r.close_failed) {
    ReportWindowError(10000 + r.dos_error, "Error reading file");
    return;
  }
  if (r.size == 0) {
    // The 64-bit size is capped at one more than the buffer size before it becomes an int, so a
    // huge file cannot wrap round to a small number.
    ReportError(kErrFileEmpty);
  } else if (RoomInBuffer(static_cast<int>(std::min<uint64_t>(r.size, BufferSize + 1u)))) {
    // Only what precedes a ^Z is text; the block ends behind what was kept.
    auto z = std::find(r.bytes.begin(), r.bytes.end(), kEndMarker);
    const int kept = static_cast<int>(z - r.bytes.begin());
    // A file that starts with ^Z keeps nothing, so neither the text nor the block changes.
    if (kept > 0) {
      const int p = CurrentLineOffset + CursorCol - 1;
      const Position cursor{CurrentLine, CursorCol};
      ShiftPositionsForInsert(p, kept, [&] {
        ShiftBufferTail(p, kept);
        std::copy(r.bytes.begin(), z, block_ + p - 1);
        MeasureText();
      });
      BlockBegin = cursor;
      int line = 0, col = 0;
      OffsetToLineCol(p + kept, line, col);
      BlockEnd = {line, col};
      SetBufferOptions(kBlockShown, true);
      RedrawAll = true;
      BufferChanged = true;
      SetModified(true);
      EnterTrackedCursor(cursor.line, cursor.col);
    }
  }
  if (r.close_failed) ReportWindowError(10000 + r.dos_error, "Error closing file");
}

namespace {

// Whether the last component of a name is the console device CON (with any
// extension, in any case).
bool IsConsoleName(std::string_view name) {
  // For "C:\con.txt" the part behind the last separator is upper-cased and cut at the dot, which
  // leaves CON. A name without a dot stays whole.
  size_t start = name.find_last_of("\\/:");
  start = start == std::string_view::npos ? 0 : start + 1;
  std::string base = pc::DosUpper(name.substr(start));
  base = base.substr(0, base.find('.'));
  return base == "CON";
}

}  // namespace

// Works on a copy of the bytes and leaves the text and the corners alone. The file name is asked
// for before the current line is stored, so a refusal ends it early.
void NoteEditor::WriteBlock(bool to_printer) {
  if (!RequireBlock(false)) return;
  std::string name;
  if (!to_printer && !EditorAskFileName(kAskWriteBlock, "File to write to: ", name, true, false))
    return;
  StoreCurrentLine(false);
  int first = 0, last = 0;
  BlockOffsets(first, last);
  std::string bytes(reinterpret_cast<const char*>(block_ + first - 1),
                    static_cast<size_t>(last - first + 1));
  if (to_printer) {
    // LPT1 is the one printer; other ports have none.
    if (PrinterNumber != 1) {
      ReportWindowError(10000 + 2, "Unable to open file");
      return;
    }
    pc::Printer& printer = pc::ThePrinter();
    // After a failed write the printer is still closed, but only the write error is reported.
    if (uint16_t e = printer.Write(bytes)) {
      printer.Close();
      ReportWindowError(10000 + e, "Error writing to file");
      return;
    }
    if (uint16_t e = printer.Close()) ReportWindowError(10000 + e, "Error writing to file");
    return;
  }
  if (IsConsoleName(name)) {
    ReportError(kErrWriteToScreen);
    return;
  }
  if (!TestBufferOptions(kSaveWithoutEndMarker)) bytes.push_back(static_cast<char>(kEndMarker));
  const SaveResult r = SaveFileWhole(name, bytes, false);
  if (r.step != SaveStep::kNone) ReportWindowError(10000 + r.dos_error, SaveFailureMessage(r.step));
}

// Changes the whole block when it is shown and the cursor is in it or just behind it, and
// otherwise just the character at the cursor.
void NoteEditor::EditBlockCase(int cmd) {
  auto change = [cmd](uint8_t ch) -> uint8_t {
    // Control characters and the blank pass unchanged, so the line ends inside a block survive.
    if (ch < 0x21) return ch;
    if (cmd == kCmdUpperCase) return UpCase(ch);
    if (cmd == kCmdLowerCase) return LoCase(ch);
    // A character equal to its own upper case is lowered, and any other is raised.
    return UpCase(ch) == ch ? LoCase(ch) : UpCase(ch);
  };
  auto change_line_copy = [&](int from, int to) {
    // Stops at the end of the text, so a corner or cursor past it changes nothing there.
    for (int c = from; c < to && c <= static_cast<int>(LineCopy.size()); ++c)
      LineCopy[static_cast<size_t>(c - 1)] =
          static_cast<char>(change(static_cast<uint8_t>(LineCopy[static_cast<size_t>(c - 1)])));
  };
  if (TestBufferOptions(kBlockShown) && CursorInBlock(true)) {
    if (BlockOnCurrentLine()) {
      change_line_copy(BlockBegin.col, BlockEnd.col);
      return;
    }
    StoreCurrentLine(false);
    int first = 0, last = 0;
    BlockOffsets(first, last);
    for (int p = first; p <= last; ++p) block_[p - 1] = change(block_[p - 1]);
    // LineCopy still holds the old case, and storing it later would undo the change on this line,
    // so it is loaded again.
    EditorEnterLine(CurrentLine, true);
    RedrawAll = true;
    BufferChanged = true;
    SetModified(true);
    return;
  }
  change_line_copy(CursorCol, CursorCol + 1);
}

// Shifts each non-empty line of the block by n blanks, a negative n taking them away. It edits the
// buffer directly, so the current line is stored first and loaded again at the end.
void NoteEditor::EditIndentBlock(int n) {
  if (n == 0 || !RequireBlock(false) || !CursorInBlock(true)) return;
  StoreCurrentLine(false);
  // PreviousPosition carries the cursor through the loop: MarksCharsShifted moves it with its
  // line, and the cursor is read back from it below.
  PreviousPosition = {CurrentLine, CursorCol};
  // A block that ends at column 1 holds nothing of that last line, so the line is left out.
  const int last = BlockEnd.line - (BlockEnd.col == 1 ? 1 : 0);
  for (int line = BlockBegin.line; line <= last; ++line) {
    const int start = LineStartOffset(line);
    const int len = LineLength(line);
    if (len == 0) continue;
    if (n < 0) {
      int blanks = 0;
      while (blanks < len && block_[start - 1 + blanks] == ' ') ++blanks;
      // Only leading blanks go: unindenting by 4 a line that starts with 2 removes 2.
      const int k = std::min(-n, blanks);
      if (k == 0) continue;
      ShiftBufferTail(start, -k);
      MarksCharsShifted(line, 1, -k);
    } else {
      // Out of room: the lines done so far stay indented, and the
      // bookkeeping below still runs.
      if (!RoomInBuffer(n)) break;
      ShiftBufferTail(start, n);
      std::fill_n(block_ + start - 1, n, ' ');
      MarksCharsShifted(line, 1, n);
    }
  }
  BufferChanged = true;
  SetModified(true);
  RedrawAll = true;
  CachedLine = CachedOffset = 1;
  TopLineOffset = LineStartOffset(TopLine);
  CursorCol = PreviousPosition.col;
  EditorEnterLine(PreviousPosition.line, true);
  CursorCol = PreviousPosition.col;
}

// Setting a marker where it already stands removes it. Otherwise it moves to the cursor, even past
// the line's end, and markers are switched on so that it shows. `k` runs from 0 to 9.
void NoteEditor::CmdSetMarker(int k) {
  Position& m = Markers[static_cast<size_t>(k)];
  const Position here{CurrentLine, CursorCol};
  if ((MarkersSet & (1u << k)) && m == here) {
    m = {};
    MarkersSet &= static_cast<uint16_t>(~(1u << k));
    RedrawAll = true;
    return;
  }
  m = here;
  MarkersSet |= static_cast<uint16_t>(1u << k);
  SetBufferOptions(kMarkersShown, true);
  RedrawAll = true;
}

}  // namespace editor
