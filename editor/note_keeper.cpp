/*
 * Runs one editing session from start to finish, with the whole screen borrowed from the caller
 * and put back on each way out. RunNoteKeeper sizes the text block, settles the file name, builds
 * the NoteEditor, loads the file and then loops on the commands the editor returns. The editor
 * calls back through hooks: DrawNoteStatusLine paints row 2, while prompts, errors, questions and
 * pending prefix keys share row 1. NoteFileName and PickedNotePath are globals, so their values
 * carry over from one session to the next. The load comes before the message-line hooks are set,
 * and leaving depends on the editor's kModified flag.
 */
#include "editor/note_keeper.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "editor/commands.h"
#include "editor/key_tables.h"
#include "platform/pc/clock.h"
#include "platform/pc/dos_file.h"
#include "platform/pc/dos_name.h"
#include "platform/pc/dos_save.h"
#include "platform/pc/drive_map.h"
#include "platform/pc/heap.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/mouse.h"
#include "platform/pc/params.h"
#include "platform/pc/screen.h"
#include "platform/ui/commands.h"
#include "platform/ui/dir_list.h"
#include "platform/ui/line_entry.h"

namespace editor {

// The order matters because entries are picked by index here: 6 for the message line, 3 for the
// status line and entry fields, 30 for the mouse pointer. The whole set also goes to the directory
// list and the editor.
const ui::ColourSet kNotesColours = {{
    {0x0E, 0x0F}, {0x1E, 0x0F}, {0x0B, 0x77}, {0x3F, 0x70}, {0x08, 0x0F}, {0x1F, 0x70},
    {0x0B, 0x07}, {0x0E, 0x07}, {0x17, 0x07}, {0x7B, 0x07}, {0x3E, 0x0F}, {0x17, 0x07},
    {0x13, 0x07}, {0x13, 0x0F}, {0x30, 0x70}, {0x1F, 0x0F}, {0x3F, 0x70}, {0x1E, 0x0F},
    {0x31, 0x0F}, {0x1E, 0x0F}, {0x3E, 0x70}, {0x17, 0x07}, {0x1F, 0x0F}, {0x1F, 0x0F},
    {0x3F, 0x70}, {0x1F, 0x0F}, {0x1F, 0x0F}, {0x1B, 0x70}, {0x1E, 0x09}, {0x3F, 0x70},
    {0x4F, 0x70},
}};

// RunNoteKeeper stores the name as given, path included; the first status line drawn after a load
// cuts it to the file-name part.
std::string NoteFileName;
std::string PickedNotePath;

namespace {

constexpr int kMessageRow = 1;
constexpr int kStatusRow = 2;
constexpr size_t kMaxName = 79;
// DrawNoteStatusLine writes at fixed 1-based columns of this text, so moving a label means
// changing its positions too. "Line:" fills columns 16 to 20 and its number starts at 22; the "/"
// is at column 43, between the text length ending at 42 and the capacity starting at 44.
constexpr std::string_view kStatusTemplate =
    "               Line:       Col:           /       Insert Fixed Indent Wrap Save ";
static_assert(kStatusTemplate.size() == 80);

// The text of the notes: a colour that differs from the control-character
// pair (1Eh/0Fh) in both modes, so that ^P can type control characters.
constexpr ui::ColourPair kNoteTextColours{0x17, 0x07};

uint8_t MessageAttr() {
  return ui::Pick(kNotesColours[6]);
}

ui::EntryLook EntryColours() {
  return {MessageAttr(), ui::Pick(kNotesColours[3])};
}

void ClearNoteMessageLine() {
  pc::HideMouse();
  pc::TheScreen().Write(kMessageRow, 1, std::string(80, ' '), MessageAttr());
  pc::ShowMouse();
}

// Clearing the line shows the mouse pointer again, so it has to be hidden a second time before the
// text is written. The cursor lands two columns past the last character, leaving one blank
// between.
void ShowNoteMessage(std::string_view text) {
  ClearNoteMessageLine();
  pc::HideMouse();
  pc::TheScreen().Write(kMessageRow, 1, text, MessageAttr());
  pc::TheScreen().SetCursor(kMessageRow, static_cast<int>(text.size()) + 2);
  pc::ShowMouse();
}

// A message on the plain screen, left standing until a key is pressed: the
// keeper returns to the menu after it, which would otherwise cover it.
void NoteFatalMessage(std::string_view text) {
  pc::HideMouse();
  pc::Screen& s = pc::TheScreen();
  // With the cursor already on the last row, the message overwrites that row instead of falling
  // below the screen.
  const int row = std::min(s.CursorRow() + 1, pc::kScreenRows);
  s.Write(row, 1, text, 0x07);
  s.SetCursor(row, static_cast<int>(text.size()) + 1);
  pc::ReadKey();
}

// The status line is built in place, on every command: no allocation.
using StatusLine = std::array<char, kStatusTemplate.size()>;

// `position` counts from 1, and text running past column 80 is dropped. A position of 0 wraps to a
// huge unsigned index, fails the bound check at once and writes nothing.
void PutStatusText(std::string_view text, size_t position, StatusLine& line) {
  for (size_t i = 0; i < text.size() && position - 1 + i < line.size(); ++i)
    line[position - 1 + i] = text[i];
}

// The decimal digits of `number`, at most 15 of them.
std::string_view StatusDigits(long number, std::array<char, 24>& buffer) {
  // The result is a view into the caller's buffer, so it must be used while that buffer lives. A
  // 64-bit number needs at most 20 characters with its sign, so 24 are enough and the conversion
  // cannot run out of room.
  const char* end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number).ptr;
  return {buffer.data(), std::min<size_t>(static_cast<size_t>(end - buffer.data()), 15)};
}

void PutStatusNumber(long number, size_t position, StatusLine& line) {
  std::array<char, 24> buffer;
  PutStatusText(StatusDigits(number, buffer), position, line);
}

// `position` is the column of the last digit: 57 at position 42 starts at 42 + 1 - 2 = 41, and
// 65519 starts at 38.
void PutStatusNumberRight(long number, size_t position, StatusLine& line) {
  std::array<char, 24> buffer;
  const std::string_view digits = StatusDigits(number, buffer);
  PutStatusText(digits, position + 1 - digits.size(), line);
}

void NoteErrorHook(int, int, std::string_view message) {
  pc::Screen& s = pc::TheScreen();
  // Showing the message moves the cursor, so its place and shape are kept and put back for the
  // user to go on typing where they were.
  const int row = s.CursorRow(), col = s.CursorCol();
  const pc::CursorShape shape = s.Shape();
  s.SetShape(pc::CursorShape{});
  ShowNoteMessage(" " + std::string(message) + ". Press any key...");
  pc::ReadKey();
  ClearNoteMessageLine();
  s.SetShape(shape);
  s.SetCursor(row, col);
}

bool NotePromptHook(int, std::string_view prompt, bool, bool, int max_length, std::string& answer) {
  ClearNoteMessageLine();
  const std::string shown = " " + std::string(prompt);
  const int len = static_cast<int>(shown.size());
  // The field is narrowed when prompt and answer do not fit in 80 columns together. A prompt of 20
  // with a limit of 64 gives a width of 59, ending at column 79; the length limit passed on stays
  // 64.
  const int width = max_length + len <= 80 ? max_length : 79 - len;
  const bool accepted =
      ui::ReadStringEntry(kMessageRow, 1, shown, width, max_length, EntryColours(), answer);
  ClearNoteMessageLine();
  return accepted;
}

// Returns 1 for yes, 0 for no, 3 for all and 2 for anything else, which covers Q and also Esc.
// Callers must not treat the result as a boolean, since 2 and 3 are not a yes.
int NoteYesNoHook(int, std::string_view prompt, bool default_yes, bool allow_all) {
  ClearNoteMessageLine();
  const std::string shown = " " + std::string(prompt) + (allow_all ? " (Y/N/A/Q)" : "") + " ";
  const char c = ui::ReadChoiceEntry(kMessageRow, 1, shown, allow_all ? "YNAQ" : "YN",
                                     default_yes ? 'Y' : 'N', EntryColours());
  ClearNoteMessageLine();
  switch (c) {
    case 'Y':
      return 1;
    case 'N':
      return 0;
    case 'A':
      return 3;
    default:
      return 2;
  }
}

bool FileExists(const std::string& name) {
  pc::FileKind kind;
  return pc::DosFileKind(name, kind) == 0;
}

bool NoteFileNameHook(int, std::string_view prompt, bool flag_a, bool flag_b,
                      bool confirm_overwrite, bool must_exist, int max_length, std::string_view,
                      std::string& name) {
  if (!NotePromptHook(0, prompt, flag_a, flag_b, max_length, name)) return false;
  // Overwrite checking takes precedence: when it is on, `must_exist` is not looked at, and a name
  // not yet in use is accepted without a question.
  if (confirm_overwrite) {
    if (FileExists(name)) return NoteYesNoHook(0, "File exists. Overwrite it?", false, false) == 1;
    return true;
  }
  if (must_exist && !FileExists(name)) {
    NoteErrorHook(0, 0, "File not found");
    return false;
  }
  return true;
}

// Each text is two columns wide, so it fully replaces the one before, and two blanks erase it.
// Ctrl-K has character 0Bh, and 0Bh + 40h is "K", shown as "^K"; a key with no control character
// shows "+ ".
void ShowPrefixKey(bool pending, pc::KeyWord key) {
  std::string text = "  ";
  if (pending) {
    const uint8_t ch = pc::KeyChar(key);
    text = ch != 0 && ch < 0x20 ? std::string{'^', static_cast<char>(ch + 0x40)} : "+ ";
  }
  pc::HideMouse();
  pc::TheScreen().Write(kMessageRow, 1, text, MessageAttr());
  pc::ShowMouse();
}

std::string Upper(std::string_view s) {
  return pc::DosUpper(s);
}

// The file-name part of a path: what follows its last ":", "\" or "/".
std::string NamePart(const std::string& path) {
  // "C:\CASES\A.TXT" and "C:A.TXT" both give "A.TXT"; a path without a separator is taken from its
  // start, and one that ends in a separator gives an empty name.
  const size_t p = path.find_last_of(":\\/");
  return path.substr(p == std::string::npos ? 0 : p + 1, 64);
}

}  // namespace

void DrawNoteStatusLine(EditBuffer& ed) {
  // The flag is cleared once handled, so the name is worked out once per load and not on every
  // redraw.
  if (ed.TestBufferOptions(kNewFileLoaded)) {
    NoteFileName = Upper(NamePart(ed.FileName));
    ed.SetBufferOptions(kNewFileLoaded, false);
  }
  StatusLine line;
  std::copy(kStatusTemplate.begin(), kStatusTemplate.end(), line.begin());
  PutStatusText(NoteFileName, 2, line);
  PutStatusNumber(ed.CurrentLine, 22, line);
  PutStatusNumber(ed.CursorCol, 33, line);
  PutStatusNumberRight(ed.TextLength, 42, line);
  // Two bytes of the block are not available for text, so a block of 65,521 bytes shows 65519.
  PutStatusNumber(ed.BufferSize - 2, 44, line);
  // The template already holds the words for insert mode, fixed tabs, indent, wrap and a changed
  // text, so only departures from it are written. Each replacement must cover the whole word
  // beneath it.
  if (!ed.TestBufferOptions(kInsertMode)) PutStatusText(" Over ", 51, line);
  if (ed.TestBufferOptions(kSmartTabs)) PutStatusText("Smart ", 58, line);
  if (!ed.TestBufferOptions(kAutoIndent)) PutStatusText("      ", 64, line);
  if (!ed.TestBufferOptions(kWordWrap)) PutStatusText("    ", 71, line);
  if (!ed.TestBufferOptions(kModified)) PutStatusText("    ", 76, line);
  pc::HideMouse();
  pc::TheScreen().Write(kStatusRow, 1, {line.data(), line.size()}, ui::Pick(kNotesColours[3]));
  pc::ShowMouse();
}

void BindNoteKeys() {
  ui::PackedKeyTable& table = EditorKeyTable();
  table.Add(kCmdClinicalNoteStamp, 1, pc::key::kF4, 0);
  table.Add(kCmdSaveAndExit, 1, pc::key::kCtrlF2, 0);
  table.Add(kCmdExit, 1, pc::key::kAltF2, 0);
}

bool PickNoteFile() {
  // Browsing the list can change drive and folder, so both are noted before the list is built.
  const char drive = pc::CurrentDrive();
  std::string folder;
  pc::DosGetCwd(0, folder);
  ui::DirList list(pc::Rect{5, 20, 20, 50}, kNotesColours);
  bool picked = false;
  for (bool done = false; !done;) {
    switch (list.Process()) {
      case ui::kCmdSelect:
        PickedNotePath = list.SelectedPath();
        picked = done = true;
        break;
      case ui::kCmdError: {
        const std::string text = "Error " + std::to_string(list.ErrorCode());
        pc::TheScreen().Write(pc::kScreenRows, 1, text, 0x07);
        done = true;
        break;
      }
      case ui::kCmdQuit:
        done = true;
        break;
      default:
        break;
    }
  }
  list.Erase();
  pc::SetCurrentDrive(drive);
  // An empty folder stands for the root, so drive C gives "C:\" and not a bare "C:", which DOS
  // takes as the current folder of that drive.
  pc::DosChDir(std::string(1, drive) + ":" + (folder.empty() ? "\\" : folder));
  return picked;
}

bool NoteBufferSize(uint32_t max_avail, int32_t& available, uint16_t& size) {
  // The subtraction is done on signed values so that a shortage comes out negative: 9000 gives
  // -1000. `available` is set even when the answer is false, while `size` is then left alone.
  available = static_cast<int32_t>(max_avail) - kKeeperReserve;
  if (available < 3) return false;
  // The cap comes before the narrowing: 75,522 free bytes leave 65,522, which is cut to 65,521 and
  // fits 16 bits.
  size = static_cast<uint16_t>(std::min<int32_t>(available, pc::Heap::kMaxBlock));
  return true;
}

void RunNoteKeeper() {
  pc::Screen& screen = pc::TheScreen();
  // Taken before anything is drawn; each return below has to call `restore`, or the caller's
  // screen is lost.
  const std::vector<pc::Cell> saved = screen.Save(pc::Rect{});
  const pc::CursorShape saved_shape = screen.Shape();
  auto restore = [&] {
    screen.Restore(pc::Rect{}, saved);
    screen.SetShape(saved_shape);
  };

  int32_t available = 0;
  uint16_t size = 0;
  if (!NoteBufferSize(pc::DosHeap().MaxAvail(), available, size)) {
    screen.Clear();
    screen.Write(1, 1, "Insufficient Buffer Size = " + std::to_string(available), 0x07);
    screen.Write(2, 1, "Exiting clinical note keeper...", 0x07);
    pc::Delay(4000);
    restore();
    return;
  }

  std::string name = pc::ParamStr(1);
  if (name.empty()) {
    screen.Clear();
    screen.SetShape(pc::CursorShape{});
    ui::ReadStringEntry(1, 1, "File:", 64, 64, ui::EntryLook{0x07, 0x07}, name);
    screen.SetShape(pc::CursorShape{0x20, 0});
  }
  // Tested again rather than joined to the block above, because an empty answer at the prompt also
  // leads to the list.
  if (name.empty()) {
    screen.Clear();
    screen.Write(1, 1, "  One Moment...", 0x07);
    // Esc in the list, or no name at all, goes back to the menu.
    if (!PickNoteFile() || PickedNotePath.empty()) {
      restore();
      return;
    }
    name = PickedNotePath;
  }
  name = Upper(name);
  // Checked before NoteFileName is assigned, so a refused name leaves the global as it was.
  if (name.size() > kMaxName) {
    screen.Clear();
    NoteFatalMessage("Error reading " + name);
    restore();
    return;
  }
  NoteFileName = name;

  // The window starts below the message and status rows and stops one column short of the right
  // edge, which is kept for the scroll bar set further down.
  auto ed = std::make_unique<NoteEditor>(pc::Rect{3, 1, pc::kScreenRows, pc::kScreenCols - 1},
                                         kNotesColours, size);
  const bool mouse = pc::MousePresent();
  if (mouse) {
    // The pointer is given as a text cell, attribute in the high byte and character in the low
    // one: a colour of 4Fh makes 4F04h.
    pc::SetTextPointer(0x0000, static_cast<uint16_t>((ui::Pick(kNotesColours[30]) << 8) | 0x04));
    ed->SetMouseInput(true);
  }
  BindNoteKeys();
  if (!ed->Init()) {
    NoteFatalMessage("Insufficient memory");
    restore();
    return;
  }
  ed->TextColours = kNoteTextColours;
  ed->SetScrollBarColumn(pc::kScreenCols);
  ed->SetStatusHook(DrawNoteStatusLine);
  // Has to precede the read: a text cut to fit the block could later be saved over the complete
  // file.
  ed->ClearEditorOptions(kTruncateLargeFile);
  uint32_t file_size = 0;
  ed->ReadTextFile(NoteFileName, file_size);
  // A name that does not exist yet is no error here; it opens as an empty text and the file
  // appears on the first save.
  if (ed->TakeError() != 0) {
    NoteFatalMessage("Error reading " + NoteFileName);
    restore();
    return;
  }
  ed->SetPromptHook(NotePromptHook);
  ed->SetErrorHook(NoteErrorHook);
  ed->SetFileNameHook(NoteFileNameHook);
  ed->SetQuestionHook(NoteYesNoHook);
  ed->SetPrefixHook(ShowPrefixKey);

  screen.Clear();
  ClearNoteMessageLine();
  pc::ShowMouse();
  for (bool leave = false; !leave;) {
    const int cmd = ed->NoteEditorProcess();
    // A save that failed (its message was shown) keeps the user here.
    if (cmd == kCmdQuit || cmd == kCmdExit) {
      if (!ed->TestBufferOptions(kModified)) break;
      switch (NoteYesNoHook(0, "File modified. Save it?", true, false)) {
        case 1:
          // The line being edited is put into the text first, so that the write includes its
          // latest changes. Success is then read from kModified, which a failed save leaves set,
          // and the loop goes on.
          ed->StoreCurrentLine(true);
          ed->WriteTextFile();
          leave = !ed->TestBufferOptions(kModified);
          break;
        case 0:
          leave = true;
          break;
        default:
          break;
      }
    } else if (cmd == kCmdSaveAndExit) {
      // The editor has already tried the save before returning this command, so only its outcome
      // is checked here.
      leave = !ed->TestBufferOptions(kModified);
    } else {
      ed->TakeError();  // an error that ended the loop was shown; go on
    }
  }
  // Pairs with the ShowMouse before the loop, so the pointer is off the screen while the saved
  // cells are put back.
  pc::HideMouse();
  ed.reset();
  restore();
}

}  // namespace editor
