#include "editor/edit_buffer.h"

#include <algorithm>
#include <cstring>

#include "platform/pc/heap.h"
#include "platform/pc/mouse.h"

namespace editor {

std::string_view BufferErrorMessage(int code) {
  switch (code % 10000) {
    case 7110:
      return "Edit buffer is full";
    case 7111:
      return "Line too long, carriage return inserted";
    case 7112:
      return "Limit on number of lines has been reached";
    case 7113:
      return "Limit on number of lines has been exceeded";
    case 7114:
      return "File truncated";
    case 7115:
      return "File too large to edit";
    case 7100:
      return "Search string not found";
    case 7102:
      return "Invalid number";
    case 7116:
      return "No block defined";
    case 1000:
      return "File is empty";
    case 7101:
      return "Cannot write file to screen";
    default:
      return "Error";
  }
}

namespace {

constexpr int kChunk = 64;
// Line ends are counted a stride at a time over long ways, then a chunk at
// a time within the stride that holds the one sought.
constexpr int kStride = 16 * kChunk;
// Up to this many lines away, a line is found by looking for each line end.
constexpr int kFewLines = 4;

// The CR LF pairs whose LF is one of the kChunk bytes from `lf` (the byte
// before `lf` is readable). A fixed count the compiler turns into vector
// compares.
inline int PairsInChunk(const uint8_t* lf) {
  uint8_t n = 0;
  for (int i = 0; i < kChunk; ++i) n += (lf[i] == kLF) & (lf[i - 1] == kCR);
  return n;
}

// On x86-64 the bulk count is also built for AVX2, picked when the program
// loads if the processor has it: twice the bytes per compare.
#if defined(__x86_64__)
#define ZEB_WIDE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ZEB_WIDE_VECTOR_CLONES
#endif

// The CR LF pairs whose LF is one of the `n` bytes from `lf` (the byte
// before `lf` is readable).
ZEB_WIDE_VECTOR_CLONES int PairsIn(const uint8_t* lf, int n) {
  int pairs = 0, i = 0;
  for (; i + kChunk <= n; i += kChunk) pairs += PairsInChunk(lf + i);
  for (; i < n; ++i) pairs += (lf[i] == kLF) & (lf[i - 1] == kCR);
  return pairs;
}

}  // namespace

EditBuffer::EditBuffer(const pc::Rect& area, const ui::ColourSet& colours, uint16_t buffer_size)
    : BufferSize(buffer_size),
      RightMargin(area.right - area.left),
      CtrlCharColours(colours[1]),
      TextColours(colours[0]),
      VisibleColumns(area.Cols()),
      area_(area) {}

EditBuffer::~EditBuffer() {
  if (block_ && TestBufferOptions(kOwnsBuffer)) pc::DosHeap().FreeMem(block_, BufferSize);
}

bool EditBuffer::Init() {
  block_ = BufferSize >= 3 ? static_cast<uint8_t*>(pc::DosHeap().GetMem(BufferSize)) : nullptr;
  if (!block_) {
    construct_status_ = 8;
    return false;
  }
  block_[0] = kEndMarker;
  EditOptions = kEditBufferDefaults | kOwnsBuffer;
  SetNewText();
  return true;
}

void EditBuffer::SetBufferOptions(uint32_t mask, bool on) {
  EditOptions = on ? (EditOptions | mask) : (EditOptions & ~mask);
}

void EditBuffer::ToggleEditorOptions(uint32_t mask) {
  SetBufferOptions(mask, (EditOptions & mask) == 0);
}

int EditBuffer::TakeError() {
  int e = error_;
  error_ = 0;
  return e;
}

void EditBuffer::ReportWindowError(int code, std::string_view message) {
  error_ = code;
  if (error_hook_) error_hook_(error_owner_, code, message);
  const int cls = code / 10000;
  if (cls == 1 || cls == 2) error_ = 0;
}

// --- text access --------------------------------------------------------------

int EditBuffer::LineEnd(int start) const {
  int p = start;
  for (;;) {
    const void* lf = std::memchr(block_ + p - 1, kLF, static_cast<size_t>(TextLength - p));
    if (!lf) return TextLength;
    const int at = static_cast<int>(static_cast<const uint8_t*>(lf) - block_) + 1;
    if (at > start && Byte(at - 1) == kCR) return at - 1;
    p = at + 1;
  }
}

int EditBuffer::CountLineEnds(int from, int to) const {
  return to < from ? 0 : PairsIn(block_ + from - 1, to - from + 1);
}

int EditBuffer::LineStartBelow(int start, int count) const {
  // A few lines are found line by line; more, by counting in bulk.
  if (count <= kFewLines) {
    for (; count > 0; --count) start = LineEnd(start) + 2;
    return start;
  }
  // The LF of a line end lies at start + 1 or later, before the ^Z. Whole
  // strides, then whole chunks, are passed while they hold fewer line ends
  // than are left to pass.
  int p = start + 1;
  for (int step : {kStride, kChunk}) {
    while (p + step - 1 < TextLength) {
      const int n = step == kChunk ? PairsInChunk(block_ + p - 1) : PairsIn(block_ + p - 1, step);
      if (n >= count) break;
      count -= n;
      p += step;
    }
  }
  // The line end sought lies in these bytes (or the text's last ones).
  for (; p < TextLength; ++p)
    if (Byte(p) == kLF && Byte(p - 1) == kCR && --count == 0) return p + 1;
  return TextLength;
}

int EditBuffer::LineStartAbove(int start, int count) const {
  // Nearest first, the line ends before `start`: the first ends the line
  // above, the one after `count` of them ends the line before the target.
  // Whole strides, then whole chunks, are passed back while they hold fewer
  // of them than are left to pass.
  int need = count + 1;
  int p = start - 1;
  for (int step : {kStride, kChunk}) {
    while (p - step + 1 >= 2) {
      const uint8_t* lf = block_ + p - step;
      const int n = step == kChunk ? PairsInChunk(lf) : PairsIn(lf, step);
      if (n >= need) break;
      need -= n;
      p -= step;
    }
  }
  for (; p >= 2; --p)
    if (Byte(p) == kLF && Byte(p - 1) == kCR && --need == 0) return p + 1;
  return 1;
}

int EditBuffer::LineStartOffset(int line) {
  line = std::clamp(line, 1, LineCount);
  // From the nearest place whose line start is known: the text's start,
  // the cached pair, or the text's end (the last line begins behind the
  // last line end, found by a short scan back from the ^Z).
  const int from_top = line - 1;
  const int from_cache = std::abs(line - CachedLine);
  const int from_end = LineCount - line;
  if (from_top <= from_cache && from_top <= from_end) {
    CachedLine = 1;
    CachedOffset = 1;
  } else if (from_end < from_cache) {
    CachedLine = LineCount;
    CachedOffset = LineStartAbove(TextLength + 1, 0);
  }
  if (line > CachedLine) CachedOffset = LineStartBelow(CachedOffset, line - CachedLine);
  if (line < CachedLine) CachedOffset = LineStartAbove(CachedOffset, CachedLine - line);
  CachedLine = line;
  return CachedOffset;
}

int EditBuffer::LineLength(int line) {
  if (line < 1 || line > LineCount) return 0;
  const int start = LineStartOffset(line);
  return LineEnd(start) - start;
}

std::string_view EditBuffer::LineText(int line) {
  if (line < 1 || line > LineCount) return {};
  const int start = LineStartOffset(line);
  const int n = std::min(LineEnd(start) - start, MaxLineLength);
  return {reinterpret_cast<const char*>(block_ + start - 1), static_cast<size_t>(n)};
}

int EditBuffer::LineAtOffset(int pos) const {
  return 1 + CountLineEnds(2, std::min(pos, TextLength));
}

void EditBuffer::OffsetToLineCol(int pos, int& line, int& col) {
  // Counted from the cached line when the position lies behind its start.
  if (pos >= CachedOffset)
    line = CachedLine + CountLineEnds(CachedOffset + 1, std::min(pos, TextLength));
  else
    line = LineAtOffset(pos);
  col = pos - LineStartOffset(line) + 1;
}

int EditBuffer::LeadingBlanks(std::string_view text) {
  size_t i = text.find_first_not_of(' ');
  return i == std::string_view::npos ? 0 : static_cast<int>(i);
}

// --- changing the block --------------------------------------------------------

void EditBuffer::ShiftBufferTail(int pos, int delta) {
  if (delta > 0) {
    std::memmove(block_ + pos - 1 + delta, block_ + pos - 1,
                 static_cast<size_t>(TextLength - pos + 1));
  } else if (delta < 0) {
    std::memmove(block_ + pos - 1, block_ + pos - 1 - delta,
                 static_cast<size_t>(TextLength - pos + 1 + delta));
  }
  TextLength += delta;
  // A cached line start behind the change point no longer holds (one right
  // at it does: the bytes before it, and so its line, are as they were).
  if (pos < CachedOffset) {
    CachedLine = 1;
    CachedOffset = 1;
  }
}

void EditBuffer::StoreCurrentLine(bool trim) {
  CachedLine = CurrentLine;
  CachedOffset = CurrentLineOffset;
  if (trim) TrimCurrentLine();
  if (LineCopy == SavedLine) return;
  const int stored = OversizeLine ? static_cast<int>(SavedLine.size()) : LineLength(CurrentLine);
  const int c = static_cast<int>(LineCopy.size());
  const int d = c - stored;
  if (d > 0) ShiftBufferTail(CurrentLineOffset + stored, d);
  if (d < 0) ShiftBufferTail(CurrentLineOffset + c, d);
  std::memcpy(block_ + CurrentLineOffset - 1, LineCopy.data(), LineCopy.size());
  // A top line below the cursor's moved with the bytes behind this line.
  if (TopLineOffset > CurrentLineOffset) TopLineOffset += d;
  SavedLine = LineCopy;
  SetModified(true);
  BufferChanged = true;
  CachedLine = CurrentLine;
  CachedOffset = CurrentLineOffset;
  if (LineCopy.find("\r\n") != std::string::npos) RecountAfterSeam();
}

void EditBuffer::RecountAfterSeam() {
  const int col = CursorCol;
  MeasureText();
  CurrentLine = std::min(CurrentLine, LineCount);
  TopLine = std::min(TopLine, CurrentLine);
  TopLineOffset = LineStartOffset(TopLine);
  LoadLine(CurrentLine, false);
  CursorCol = col;
  RedrawAll = true;
}

void EditBuffer::LoadLine(int line, bool break_long) {
  line = std::clamp(line, 1, LineCount);
  CurrentLineOffset = LineStartOffset(line);
  CurrentLine = line;
  int n = LineLength(line);
  const int limit = break_long ? MaxLineLength : kLineCapacity;
  OversizeLine = false;
  if (n > limit) {
    int b = limit;
    while (b > 1 && Byte(CurrentLineOffset + b - 1) != ' ') --b;
    if (b == 1) b = limit;
    const int before = LineCount;
    ++LineLimit;
    SplitLine(line, b);
    --LineLimit;
    if (LineCount > before) {
      if (!TestBufferOptions(kRedrawSuspended)) ReportError(kErrLineTooLong);
    } else {
      // No room for the line end (already reported): the line stays whole in
      // the block and only its first bytes are edited; nothing of it is lost.
      OversizeLine = LineLength(line) > kLineCapacity;
    }
    RedrawAll = true;
    CurrentLineOffset = LineStartOffset(line);
    n = std::min(LineLength(line), kLineCapacity);
  }
  LineCopy.assign(reinterpret_cast<const char*>(block_ + CurrentLineOffset - 1), n);
  SavedLine = LineCopy;
  EntryColumn = CursorCol;
  SetModified(BufferChanged);
}

void EditBuffer::SplitLine(int line, int col) {
  if (LineLimitReached()) return;
  const int p = LineStartOffset(line) + col - 1;
  int q = p;
  const int start = LineStartOffset(line);
  while (q > start && Byte(q - 1) == ' ') --q;
  const int n = p - q;
  LastOpOk = RoomInBuffer(2 - n);
  if (!LastOpOk) return;
  MarksLineSplit(line, col);
  if (n) MarksCharsShifted(line, col - n, -n);
  ShiftBufferTail(q, 2 - n);
  block_[q - 1] = kCR;
  block_[q] = kLF;
  ++LineCount;
  SetModified(true);
  BufferChanged = true;
}

void EditBuffer::RemoveLine(int line) {
  const int start = LineStartOffset(line);
  const int end = LineEnd(start);
  ShiftBufferTail(start, -(end + 2 - start));
  --LineCount;
  // The line below now starts where this one did.
  CachedLine = line;
  CachedOffset = start;
  MarksLinesRemoved(line, 1);
  SetModified(true);
  BufferChanged = true;
}

void EditBuffer::JoinWithPrevious(int line) {
  MarksLineJoined(line);
  const int start = LineStartOffset(line);
  const int above = LineStartOffset(line - 1);
  ShiftBufferTail(start - 2, -2);
  --LineCount;
  // The line above keeps its start, whatever the seam makes of the rest.
  CachedLine = line - 1;
  CachedOffset = above;
  // A CR ending the line above and a LF starting this one are now a pair.
  const int seam = start - 2;
  if (seam >= 2 && Byte(seam - 1) == kCR && Byte(seam) == kLF) ++LineCount;
  SetModified(true);
  BufferChanged = true;
}

bool EditBuffer::RoomInBuffer(int n) {
  const int pending = static_cast<int>(LineCopy.size()) - static_cast<int>(SavedLine.size());
  if (TextLength + 2 + pending + n <= BufferSize) return true;
  ReportError(kErrBufferFull);
  return false;
}

bool EditBuffer::LineLimitReached() {
  if (LineCount < LineLimit) return false;
  ReportError(kErrLineLimitReached);
  LastOpOk = false;
  return true;
}

void EditBuffer::CheckLineLimit() {
  if (LineCount <= LineLimit) return;
  EditorRedrawText();
  ReportError(kErrLineLimitExceeded);
}

void EditBuffer::TrimTrailingBlanks() {
  // The copy of a line too long to break ends before the line does.
  if (OversizeLine) return;
  size_t n = LineCopy.find_last_not_of(' ');
  n = n == std::string::npos ? 0 : n + 1;
  const int removed = static_cast<int>(LineCopy.size() - n);
  if (removed == 0) return;
  LineCopy.resize(n);
  MarksCharsShifted(CurrentLine, static_cast<int>(n) + 1, -removed);
}

void EditBuffer::MeasureText() {
  CachedLine = 1;
  CachedOffset = 1;
  ScrollBarLines = 0;
  const void* z = std::memchr(block_, kEndMarker, BufferSize);
  if (!z || z == block_) {
    TextLength = 1;
    LineCount = 1;
    block_[0] = kEndMarker;
    return;
  }
  TextLength = static_cast<int>(static_cast<const uint8_t*>(z) - block_) + 1;
  LineCount = LineAtOffset(TextLength);
}

void EditBuffer::MeasureInsertion(int pos, int count) {
  ScrollBarLines = 0;
  // Line ends whose LF went in, or whose CR is the last byte in front of
  // the old text; a pair the insertion parted is gone.
  LineCount += CountLineEnds(std::max(pos, 2), pos + count);
  if (pos >= 2 && Byte(pos - 1) == kCR && Byte(pos + count) == kLF) --LineCount;
}

void EditBuffer::ResetAfterLoad() {
  SetModified(false);
  BufferChanged = false;
  TopLine = TopLineOffset = CurrentLine = CurrentLineOffset = CursorCol = 1;
  ShownLine = ShownColumn = 1;
  ColumnShift = 0;
  RedrawAll = true;
  MeasureText();
  LineCopy.clear();
  SavedLine.clear();
  const bool suspended = TestBufferOptions(kRedrawSuspended);
  SetBufferOptions(kRedrawSuspended, true);
  EditorEnterLine(1, true);
  SetBufferOptions(kRedrawSuspended, suspended);
}

// --- cursor and window ---------------------------------------------------------

void EditBuffer::MoveToLine(int line, bool trim) {
  line = std::clamp(line, 1, LineCount);
  StoreCurrentLine(trim);
  EditorEnterLine(line, trim);
  if (CurrentLine < TopLine) {
    ScrollTextRows(CurrentLine - TopLine);
  } else if (CurrentLine > TopLine + Rows() - 1) {
    ScrollTextRows(CurrentLine - (TopLine + Rows() - 1));
  }
}

void EditBuffer::SetTopLine(int line, bool redraw) {
  line = std::clamp(line, 1, LineCount);
  StoreCurrentLine(redraw);
  TopLineOffset = LineStartOffset(line);
  TopLine = line;
  if (redraw) RedrawWindowRows();
}

void EditBuffer::ScrollTextRows(int n) {
  TopLine = std::clamp(TopLine + n, 1, LineCount);
  TopLineOffset = LineStartOffset(TopLine);
  KeepColumnVisible();
  if (TestBufferOptions(kRedrawSuspended)) return;
  // A move farther than the window redraws it all, once, when the command
  // is done (RefreshEditor), as any change that set RedrawAll does.
  if (RedrawAll || std::abs(n) > Rows()) {
    RedrawAll = true;
    return;
  }
  pc::HideMouse();
  const uint8_t attr = ui::Pick(TextColours);
  if (n > 0) pc::TheScreen().ScrollUp(area_, n, attr);
  if (n < 0) pc::TheScreen().ScrollDown(area_, -n, attr);
  const int first = n > 0 ? Rows() - n + 1 : 1;
  const int last = n > 0 ? Rows() : -n;
  for (int r = first; r <= last; ++r) {
    const int line = TopLine + r - 1;
    DrawEditorRow(line == CurrentLine ? std::string_view(LineCopy) : LineText(line), line);
  }
  pc::ShowMouse();
}

bool EditBuffer::RowsCanMove(int line) const {
  // Highlights can change with the lines; a redraw already due draws all.
  constexpr uint32_t kHighlights = kBlockShown | kMarkersShown | kMatchShown;
  return !RedrawAll && !TestBufferOptions(kRedrawSuspended) && (EditOptions & kHighlights) == 0 &&
         line >= TopLine && line < TopLine + Rows();
}

void EditBuffer::ShowLineSplit(int line) {
  if (!RowsCanMove(line)) {
    RedrawAll = true;
    return;
  }
  const int row = area_.top + line - TopLine;
  pc::HideMouse();
  if (row < area_.bottom)
    pc::TheScreen().ScrollDown(pc::Rect{row + 1, area_.left, area_.bottom, area_.right}, 1,
                               ui::Pick(TextColours));
  DrawEditorRow(LineText(line), line);
  DrawEditorRow(LineText(line + 1), line + 1);
  pc::ShowMouse();
}

void EditBuffer::ShowLineJoined(int line) {
  if (!RowsCanMove(line)) {
    RedrawAll = true;
    return;
  }
  const int row = area_.top + line - TopLine;
  const int last = TopLine + Rows() - 1;
  pc::HideMouse();
  if (row < area_.bottom)
    pc::TheScreen().ScrollUp(pc::Rect{row + 1, area_.left, area_.bottom, area_.right}, 1,
                             ui::Pick(TextColours));
  DrawEditorRow(LineText(line), line);
  DrawEditorRow(LineText(last), last);
  pc::ShowMouse();
}

void EditBuffer::KeepColumnVisible() {
  VisibleColumns = area_.Cols();
  CursorCol = std::clamp(CursorCol, 1, MaxLineLength + 1);
  if (CursorCol > ColumnShift + VisibleColumns) {
    ColumnShift = CursorCol - VisibleColumns;
    RedrawAll = true;
  } else if (CursorCol <= ColumnShift) {
    ColumnShift = CursorCol - 1;
    RedrawAll = true;
  }
}

void EditBuffer::KeepCursorVisible() {
  KeepColumnVisible();
  int top = TopLine;
  if (CurrentLine > TopLine + Rows() - 1) top = CurrentLine - (Rows() - 1);
  if (CurrentLine < TopLine) top = CurrentLine;
  // Only a change of the top line touches the block: keystrokes on a line
  // that stays in view change LineCopy alone. A move of up to a window
  // scrolls the rows on the screen; a longer one draws them all.
  if (top != TopLine) {
    StoreCurrentLine(false);
    if (!RedrawAll && std::abs(top - TopLine) <= Rows()) {
      ScrollTextRows(top - TopLine);
    } else {
      SetTopLine(top, false);
      RedrawAll = true;
    }
  }
}

void EditBuffer::RefreshEditor() {
  KeepCursorVisible();
  TrimCurrentLine();
  // A deletion that brought a lone CR and a lone LF together made a line
  // end: the line count follows the bytes at once.
  if (LineCopy.find("\r\n") != std::string::npos) StoreCurrentLine(false);
  SetModified(BufferChanged || LineCopy != SavedLine);
  if (RedrawAll) {
    RedrawWindowRows();
    ShownLine = CurrentLine;
    ShownColumn = CursorCol;
  } else {
    RedrawCurrentRow();
    if (ShownLine != CurrentLine || ShownColumn != CursorCol || LineCount != ScrollBarLines)
      UpdateScrollBars();
  }
  pc::TheScreen().SetCursor(area_.top + CurrentLine - TopLine,
                            area_.left + CursorCol - 1 - ColumnShift);
  const int saved = TextLength;
  TextLength += static_cast<int>(LineCopy.size()) - static_cast<int>(SavedLine.size());
  EditorStatusUpdate();
  TextLength = saved;
}

void EditBuffer::RedrawWindowRows() {
  if (TestBufferOptions(kRedrawSuspended)) return;
  pc::HideMouse();
  CachedLine = TopLine;
  CachedOffset = TopLineOffset;
  // The rows' lines one after the other, each from the end of the last.
  int start = TopLineOffset;
  for (int r = 0; r < Rows(); ++r) {
    const int line = TopLine + r;
    std::string_view text;
    if (line <= LineCount) {
      const int end = LineEnd(start);
      text = {reinterpret_cast<const char*>(block_ + start - 1),
              static_cast<size_t>(std::min(end - start, MaxLineLength))};
      start = end + 2;
    }
    DrawEditorRow(line == CurrentLine ? std::string_view(LineCopy) : text, line);
  }
  pc::ShowMouse();
  UpdateScrollBars();
  RedrawAll = false;
}

void EditBuffer::RedrawCurrentRow() {
  if (TestBufferOptions(kRedrawSuspended)) return;
  DrawEditorRow(LineCopy, CurrentLine);
}

void EditBuffer::EditorRedrawText() {
  KeepCursorVisible();
  const bool loop = TestBufferOptions(kEditLoopActive);
  for (int r = 0; r < Rows(); ++r) {
    const int line = TopLine + r;
    DrawEditorRow(line == CurrentLine && loop ? std::string_view(LineCopy) : LineText(line), line);
  }
  ScrollBarLines = -1;
  UpdateScrollBars();
}

void EditBuffer::UpdateScrollBars() {
  ScrollBarLines = LineCount;
  ShownLine = CurrentLine;
  ShownColumn = CursorCol;
  DrawScrollBar();
}

void EditBuffer::DrawScrollBar() {
  if (scroll_col_ == 0 || TestBufferOptions(kRedrawSuspended)) return;
  pc::Screen& s = pc::TheScreen();
  const uint8_t attr = ui::Pick(TextColours);
  const int top = area_.top, bottom = area_.bottom;
  s.Put(top, scroll_col_, pc::Cell{0x18, attr});
  s.Put(bottom, scroll_col_, pc::Cell{0x19, attr});
  const int cells = bottom - top - 1;
  if (cells <= 0) return;
  const int slider =
      LineCount <= 1 ? 0 : (CurrentLine - 1) * (cells - 1) / std::max(1, LineCount - 1);
  for (int i = 0; i < cells; ++i)
    s.Put(top + 1 + i, scroll_col_,
          pc::Cell{static_cast<uint8_t>(i == slider ? 0xB2 : 0xB0), attr});
}

void EditBuffer::DrawEditorRow(std::string_view text, int line) {
  const int row = area_.top + line - TopLine;
  if (row < area_.top || row > area_.bottom) return;
  const uint8_t attr = ui::Pick(TextColours);
  pc::Screen& screen = pc::TheScreen();
  for (int c = 0; c < VisibleColumns; ++c) {
    const size_t i = static_cast<size_t>(ColumnShift + c);
    const uint8_t ch = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
    screen.Put(row, area_.left + c, pc::Cell{ch, attr});
  }
}

void EditBuffer::EditorStatusUpdate() {
  if (status_hook_) status_hook_(*this);
}

}  // namespace editor
