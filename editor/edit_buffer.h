// The edit buffer: the text engine under the notes editor.
//
// The whole text of one file lives in a single block of BufferSize bytes
// taken from the DOS heap. Positions count from 1 (byte k of the block is
// position k). The block holds
//
//   line 1 CR LF line 2 CR LF ... line n ^Z
//
// with no line end after the last line; an empty text is the single byte ^Z.
// A LF that does not follow a CR is an ordinary character of its line, as is
// a CR that no LF follows. Bytes behind the ^Z are free.
//
// Invariants, after every operation:
//   1. block[TextLength] is ^Z and no other byte of 1..TextLength is;
//   2. LineCount is 1 + the number of CR LF pairs in 1..TextLength-1;
//   3. CurrentLineOffset and TopLineOffset are the true starts of CurrentLine
//      and TopLine, and the cached (CachedLine, CachedOffset) pair is true;
//   4. TextLength + 2 + (|LineCopy| - |SavedLine|) <= BufferSize (the room
//      rule), so storing the current line never runs past the block;
//   5. SavedLine is the block's text of the current line (or, for a line too
//      long to break, its first bytes: OversizeLine), and |LineCopy| <= 255.
//
// Exactly one line is current: its text is edited in LineCopy and written
// back (StoreCurrentLine) when the cursor leaves it, before whole-text
// operations, before saving and when the command loop ends.
//
// Errors are reported through the window error code (class * 10000 +
// number) and the error hook. Codes of classes 1 and 2 are warnings: they
// are cleared once the hook has been called; class 0 codes stay until
// TakeError.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/pc/screen.h"
#include "platform/ui/colours.h"

namespace editor {

// EditOptions bits.
enum EditOption : uint32_t {
  kInsertMode = 0x00000001,
  kAutoIndent = 0x00000002,
  kReadOnly = 0x00000004,
  kWordWrap = 0x00000008,
  kDelJoinsLines = 0x00000010,
  kModified = 0x00000020,
  kBlankStartsParagraph = 0x00000040,
  kScrollArrowsPage = 0x00000080,
  kTruncateLargeFile = 0x00000100,
  kShowControlChars = 0x00000200,
  kBackupOnSave = 0x00000400,
  kRedrawSuspended = 0x00001000,
  kNewFileLoaded = 0x00002000,
  kOwnsBuffer = 0x00004000,
  kLeftWrapsToPreviousLine = 0x00008000,
  kSaveWithoutEndMarker = 0x00010000,
  kEditLoopActive = 0x00800000,
  kSmartTabs = 0x01000000,
  kMatchShown = 0x10000000,
  kMatchAtCursor = 0x20000000,
  kMarkersShown = 0x40000000,
  kBlockShown = 0x80000000,
};
inline constexpr uint32_t kEditBufferDefaults = 0x0000068B;

// Error codes of the edit buffer (see BufferErrorMessage for the texts).
inline constexpr int kErrBufferFull = 27110;
inline constexpr int kErrLineTooLong = 27111;
inline constexpr int kErrLineLimitReached = 27112;
inline constexpr int kErrLineLimitExceeded = 27113;
inline constexpr int kErrFileTruncated = 27114;
inline constexpr int kErrFileTooLarge = 7115;  // added to the load's base
inline constexpr int kErrSearchNotFound = 27100;
inline constexpr int kErrInvalidNumber = 27102;
inline constexpr int kErrNoBlock = 27116;
inline constexpr int kErrFileEmpty = 11000;
inline constexpr int kErrWriteToScreen = 17101;

inline constexpr uint8_t kCR = 0x0D, kLF = 0x0A, kEndMarker = 0x1A;
inline constexpr int kLineCapacity = 255;

// The message of a code: the edit buffer's own texts, "Error" for others.
std::string_view BufferErrorMessage(int code);

class EditBuffer {
 public:
  using ErrorHook = std::function<void(int owner, int code, std::string_view message)>;
  using StatusHook = std::function<void(EditBuffer&)>;

  // The text area is rows area.top..area.bottom, columns area.left..right.
  // `colours` slots 2 (control characters) and 1 (text) are read here.
  EditBuffer(const pc::Rect& area, const ui::ColourSet& colours, uint16_t buffer_size);
  virtual ~EditBuffer();
  EditBuffer(const EditBuffer&) = delete;
  EditBuffer& operator=(const EditBuffer&) = delete;

  // Allocates the block from the DOS heap and takes the empty text. False
  // (ConstructStatus 8) when the heap has no block of BufferSize bytes.
  bool Init();
  int ConstructStatus() const { return construct_status_; }

  // --- options, hooks, errors ---------------------------------------------
  bool TestBufferOptions(uint32_t mask) const { return (EditOptions & mask) == mask; }
  void SetBufferOptions(uint32_t mask, bool on);
  void ToggleEditorOptions(uint32_t mask);
  void SetStatusHook(StatusHook hook) { status_hook_ = std::move(hook); }
  void SetErrorHook(ErrorHook hook) { error_hook_ = std::move(hook); }
  void SetModified(bool on) { SetBufferOptions(kModified, on); }

  int ErrorCode() const { return error_; }
  int TakeError();
  // Stores `code` and shows it through the hook; warnings are then cleared.
  void ReportWindowError(int code, std::string_view message);
  void ReportError(int code) { ReportWindowError(code, BufferErrorMessage(code)); }

  // --- text access ----------------------------------------------------------
  uint8_t* Block() { return block_; }
  const uint8_t* Block() const { return block_; }
  uint8_t Byte(int pos) const { return block_[pos - 1]; }
  // The text bytes 1..TextLength-1.
  std::string_view Text() const {
    return {reinterpret_cast<const char*>(block_), static_cast<size_t>(TextLength - 1)};
  }
  int LineStartOffset(int line);
  int LineLength(int line);
  // The line (cut to 254 characters); empty beyond LineCount.
  std::string FetchLine(int line) { return std::string(LineText(line)); }
  // The same, read in place: it holds until the block changes.
  std::string_view LineText(int line);
  // 1 + the CR LF pairs lying wholly in bytes 1..pos.
  int LineAtOffset(int pos) const;
  void OffsetToLineCol(int pos, int& line, int& col);
  static int LeadingBlanks(std::string_view text);

  // --- changing the block -----------------------------------------------------
  void ShiftBufferTail(int pos, int delta);
  void StoreCurrentLine(bool trim);
  void LoadLine(int line, bool break_long);
  void SplitLine(int line, int col);
  void RemoveLine(int line);
  void JoinWithPrevious(int line);
  bool RoomInBuffer(int n);
  bool LineLimitReached();
  void CheckLineLimit();
  void TrimTrailingBlanks();
  void MeasureText();
  // What MeasureText finds after `count` bytes without a ^Z were put in at
  // `pos` (ShiftBufferTail, then the bytes), counting only around them.
  void MeasureInsertion(int pos, int count);
  void ResetAfterLoad();

  // --- cursor and window ------------------------------------------------------
  void MoveToLine(int line, bool trim);
  void SetTopLine(int line, bool redraw);
  void ScrollTextRows(int n);
  void KeepColumnVisible();
  void KeepCursorVisible();
  void RefreshEditor();
  void RedrawWindowRows();
  // After `line` was split in two, or the line below it joined to it: the
  // rows below move one down, or up, on the screen, and only the rows whose
  // text changed are drawn (all rows when a highlight is shown or a full
  // redraw is due). The current row is drawn from LineCopy by RefreshEditor.
  void ShowLineSplit(int line);
  void ShowLineJoined(int line);
  void RedrawCurrentRow();
  virtual void EditorRedrawText();
  void UpdateScrollBars();
  int Rows() const { return area_.Rows(); }
  const pc::Rect& Area() const { return area_; }
  // Where the vertical scroll bar stands (column; 0 for none), rows as the area.
  void SetScrollBarColumn(int col) { scroll_col_ = col; }

  // --- editing commands (edit_commands.cpp) ----------------------------------
  // Carries out command `cmd` (1..37, 101) with the typed character `ch`.
  // True when it was one of the edit buffer's commands.
  bool ExecuteEditCommand(int cmd, uint8_t ch);
  void EditTypeChar(uint8_t ch);
  void EditNewLine(bool is_enter);
  int FindWrapColumn() const;
  void WrapCurrentLine(bool break_long);
  void EditReformatParagraph();
  void EditReformatAll();
  bool PadToCursor();
  // Before a command that ends the current line at the cursor: the bytes of
  // a line too long for the line copy that lie behind it go from the block.
  void DropOversizeTail();
  void EditJoinLines();
  void TabToColumn(int t);
  void ToggleInsert();
  // The mouse at screen (row, col) with command `cmd`; true ends the loop.
  bool EditMouseClick(int cmd, int row, int col);

  // --- files ------------------------------------------------------------------
  virtual void ReadTextFile(std::string_view name, uint32_t& file_size);
  void LoadBufferFromFile(std::string_view name, uint32_t& file_size, int base);
  virtual void WriteTextFile();

  // --- operations the notes editor provides -----------------------------------
  virtual void SetNewText() { ResetAfterLoad(); }
  virtual void DrawEditorRow(std::string_view text, int line);
  virtual void TrimCurrentLine() { TrimTrailingBlanks(); }
  virtual void EditorEnterLine(int line, bool break_long) { LoadLine(line, break_long); }
  virtual void MarksCharsShifted(int, int, int) {}
  virtual void MarksLinesRemoved(int, int) {}
  virtual void MarksLineSplit(int, int) {}
  virtual void MarksLineJoined(int) {}
  virtual void EditorStatusUpdate();
  // The cursor shape for the insert mode (1 insert, 0 overwrite, 2 literal).
  virtual void SetCursorType(int type) { cursor_type_ = type; }
  int CursorType() const { return cursor_type_; }

  // --- the fields -------------------------------------------------------------
  uint16_t BufferSize;
  uint32_t EditOptions = kEditBufferDefaults;
  int LineLimit = 32767;
  int MaxLineLength = 254;
  int TabSize = 8;
  int RightMargin;
  ui::ColourPair CtrlCharColours;
  ui::ColourPair TextColours;
  int TextLength = 1;
  int LineCount = 1;
  int TopLine = 1, TopLineOffset = 1;
  int CurrentLine = 1, CurrentLineOffset = 1;
  int CursorCol = 1;
  int ColumnShift = 0;
  int CachedLine = 1, CachedOffset = 1;
  int ShownLine = 1, ShownColumn = 1;
  std::string LineCopy, SavedLine;
  int EntryColumn = 1;
  bool BufferChanged = false;
  bool RedrawAll = true;
  bool LastOpOk = true;
  int VisibleColumns;
  int ScrollBarLines = 0;
  std::string FileName;
  // The current line is longer than 255 and could not be broken: LineCopy
  // holds its first bytes and storing replaces only those.
  bool OversizeLine = false;

 protected:
  // The end of the line starting at `start`: the position of its CR LF's CR,
  // or TextLength for the last line.
  int LineEnd(int start) const;
  // Line ends counted in bulk, many bytes a compare, so that a long way
  // through the text costs about one pass over its bytes.
  // The CR LF pairs whose LF lies at a position in from..to (from >= 2).
  int CountLineEnds(int from, int to) const;
  // The start of the line `count` lines below, or above, the line that
  // starts at `start`; such a line must exist. LineStartAbove also takes
  // TextLength + 1 for `start`, which with `count` 0 gives the last line's.
  int LineStartBelow(int start, int count) const;
  int LineStartAbove(int start, int count) const;
  // After a store or join made a CR LF pair of two bytes that were text:
  // the count follows the bytes, and the current line is made current again.
  void RecountAfterSeam();
  void DrawScrollBar();
  bool RowsCanMove(int line) const;

  pc::Rect area_;
  uint8_t* block_ = nullptr;
  int construct_status_ = 0;
  int error_ = 0;
  int error_owner_ = 0;
  int cursor_type_ = 1;
  int scroll_col_ = 0;
  ErrorHook error_hook_;
  StatusHook status_hook_;
};

}  // namespace editor
