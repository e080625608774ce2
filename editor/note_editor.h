// The notes editor: the full-screen editor of clinical-notes files, built on
// the edit buffer. It adds the command loop with its key table, the
// clinical-note stamp, the file commands, a marked block, ten position
// markers, find and replace, and the hooks through which its owner asks the
// user for texts, file names and yes/no answers.
//
// Remembered positions (the block corners, the markers, the previous
// position) follow the text: changes inside one line reach them through the
// edit buffer's four notifications (MarksCharsShifted, MarksLinesRemoved,
// MarksLineSplit, MarksLineJoined); changes that cross lines turn them into
// byte offsets, shift the offsets and turn them back.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "editor/edit_buffer.h"
#include "platform/pc/clock.h"
#include "platform/pc/keys.h"
#include "platform/pc/screen.h"
#include "platform/ui/keytable.h"

namespace editor {

// A place in the text; line 0 means not set.
struct Position {
  int line = 0, col = 0;
  bool IsSet() const { return line != 0; }
  friend bool operator==(const Position&, const Position&) = default;
};
inline bool Before(const Position& a, const Position& b) {
  return a.line < b.line || (a.line == b.line && a.col < b.col);
}

// Options ClearEditorOptions never clears.
inline constexpr uint32_t kProtectedOptions = 0x3E801020;
inline constexpr uint32_t kNoteEditorDefaults = 0x0100468B;

// Prompt codes for the owner's hooks.
enum PromptCode : int {
  kAskLineNumber = 39000,
  kAskOptions = 39001,
  kAskWriteBlock = 39002,
  kAskReadBlock = 39003,
  kAskNewFile = 39004,
  kAskRightMargin = 39005,
  kAskIndentLevel = 39006,
  kAskTabSize = 39007,
  kAskSaveModified = 39008,
  kAskSaveAs = 39009,
  kAskSearch = 39010,
  kAskReplace = 39011,
  kAskReplaceThis = 39012,
};

class NoteEditor : public EditBuffer {
 public:
  using PromptHook = std::function<bool(int code, std::string_view prompt, bool flag_a, bool flag_b,
                                        int max_length, std::string& answer)>;
  using FileNameHook = std::function<bool(
      int code, std::string_view prompt, bool flag_a, bool flag_b, bool confirm_overwrite,
      bool must_exist, int max_length, std::string_view default_extension, std::string& name)>;
  // 0 no, 1 yes, 2 quit, 3 all.
  using QuestionHook =
      std::function<int(int code, std::string_view prompt, bool default_yes, bool allow_all)>;
  using KeyReader = std::function<pc::KeyWord()>;
  using PrefixHook = std::function<void(bool pending, pc::KeyWord key)>;

  // `colours` is the colour set the editor takes its attributes from.
  NoteEditor(const pc::Rect& area, const ui::ColourSet& colours, uint16_t buffer_size);
  bool Init();

  void SetPromptHook(PromptHook h) { prompt_hook_ = std::move(h); }
  void SetFileNameHook(FileNameHook h) { file_name_hook_ = std::move(h); }
  void SetQuestionHook(QuestionHook h) { question_hook_ = std::move(h); }
  void SetPrefixHook(PrefixHook h) { prefix_hook_ = std::move(h); }
  // Where commands come from: the notes editor's key table and, by
  // default, the toolkit's key-or-button reader.
  void SetKeyTable(const ui::PackedKeyTable* table) { table_ = table; }
  void SetKeyReader(KeyReader r) { key_reader_ = std::move(r); }
  void SetMouseInput(bool on) { mouse_input_ = on; }

  void ClearEditorOptions(uint32_t mask) { EditOptions &= ~(mask & ~kProtectedOptions); }
  bool TestEditorOptions(uint32_t mask) const { return TestBufferOptions(mask); }

  // The command loop; returns the command that ended it (4, 5, a mouse
  // command, 115 or 117).
  int NoteEditorProcess();
  int LastCommand() const { return last_command_; }
  // Carries out one command as the loop does (without reading keys).
  void Execute(int cmd, uint8_t ch);

  bool EditorAskString(int code, std::string_view prompt, bool flag_a, bool flag_b, int max_length,
                       std::string& answer);
  bool EditorAskFileName(int code, std::string_view prompt, std::string& name,
                         bool confirm_overwrite, bool must_exist);
  int EditorAskYesNo(int code, std::string_view prompt, bool default_yes, bool allow_all);

  // --- commands of the notes editor --------------------------------------------
  void ClinicalNoteStamp();
  static std::string StampText(const pc::DateTime& now);
  void InsertText(std::string_view text, bool as_block);
  void InsertString(std::string_view s) { InsertText(s, false); }
  void EditSaveAs();
  void EditNewFile();
  void EditRestoreLine();
  void EditCentreLine();

  // Blocks and markers (note_blocks.cpp).
  bool BlockMarked() const;
  bool RequireBlock(bool allow_hidden);
  void BlockOffsets(int& first, int& last);
  bool PositionInBlock(int line, int col) const;
  bool CursorInBlock(bool inclusive) const;
  void SetBlockCorner(Position& corner, Position& other);
  void EditJumpToPosition(Position p);
  void CmdMarkWord();
  void CmdToggleBlock();
  void EditDeleteBlock();
  void EditCopyBlock();
  void EditMoveBlock();
  void ReadFileIntoBlock();
  void WriteBlock(bool to_printer);
  void EditBlockCase(int cmd);
  void EditIndentBlock(int n);
  void CmdSetMarker(int k);
  void ClearMarks();

  // Search and prompts (note_search.cpp).
  void SearchReplace(bool ask, int kind);
  bool EditAskNumber(int code, std::string_view prompt, int& value, int minimum, int maximum);
  void EditSmartTab();

  // --- overrides ---------------------------------------------------------------
  void SetNewText() override;
  void EditorEnterLine(int line, bool break_long) override;
  void TrimCurrentLine() override;
  void DrawEditorRow(std::string_view text, int line) override;
  void MarksCharsShifted(int line, int column, int count) override;
  void MarksLinesRemoved(int line, int count) override;
  void MarksLineSplit(int line, int column) override;
  void MarksLineJoined(int line) override;

  // --- fields --------------------------------------------------------------------
  ui::ColourPair BlockColours, MarkerColours, MatchColours;
  std::string SearchText, ReplaceText, SearchOptions;
  int LastSearch = 0;
  int ReplaceCount = 0;
  Position BlockBegin, BlockEnd, BlockBeginAtEntry, BlockEndAtEntry;
  std::array<Position, 10> Markers{};
  uint16_t MarkersSet = 0, MarkersSetAtEntry = 0;
  Position PreviousPosition;
  int IndentLevel = 2;
  int PrinterNumber = 1;
  std::string DefaultExtension;

 private:
  int ReadCommandFromKeys(uint8_t& ch);
  void EditLiteralKey(int& cmd, uint8_t& ch);
  bool BlockOnCurrentLine() const;
  // Stores (or pads up to the cursor) the current line and takes the
  // block's first offset, length and bytes; false when padding failed.
  bool TakeBlockAtCursor(int& first, int& len, std::string& bytes);
  void ClearBlockIfGone();
  // Every remembered position, with the kind that decides how it follows
  // an insertion at its own column.
  template <typename F>
  void ForEachPosition(F f);
  // Makes the line of the tracked cursor current, again while doing so
  // broke an over-long line that held it; the cursor follows the break.
  bool EnterTrackedCursor(int line, int col);
  // The cursor's byte offset (a column past the line end counts as the
  // line end plus the columns beyond it).
  int CursorOffset(int& extra);
  // Changes that cross lines: every remembered position is turned into a
  // byte offset, `change` alters the block (and measures it), and the
  // positions come back as (line, column). An insertion of `count` bytes at
  // `at` moves the positions at or after it; a removal of `count` bytes at
  // `at` unsets the positions inside and moves those behind it back.
  void ShiftPositionsForInsert(int at, int count, const std::function<void()>& change);
  void ShiftPositionsForRemove(int at, int count, const std::function<void()>& change);
  void ShiftPositions(const std::function<bool(int& offset)>& shift,
                      const std::function<void()>& change);
  void ReplaceInLine(int col, int pattern_len);
  // The first occurrence of `pattern` (upper-cased for `ignore_case`) that
  // starts at a position in from..to, or backward the last one, and lies
  // within one line; 0 when there is none.
  int FindInText(const std::string& pattern, bool ignore_case, bool backward, int from,
                 int to) const;
  // Whether the m bytes at `start` hold no byte of a line end.
  bool WithinOneLine(int start, int m) const;
  void ShowMatch(bool at_cursor);

  PromptHook prompt_hook_;
  FileNameHook file_name_hook_;
  QuestionHook question_hook_;
  PrefixHook prefix_hook_;
  const ui::PackedKeyTable* table_ = nullptr;
  KeyReader key_reader_;
  bool mouse_input_ = false;
  int last_command_ = 0;
  pc::KeyWord last_key_ = 0;
  Position tracked_cursor_;
  bool tracking_ = false;
  // Where a search began, kept in step while replacements change the text.
  Position search_start_;
  bool searching_ = false;
};

}  // namespace editor
