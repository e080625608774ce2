// The clinical note keeper, the menu item "Patient Case Notes": it finds
// the notes file (ZEB4's first argument, a typed name, or a pick from the
// directory list), edits it in the notes editor over the whole screen with
// a message line (row 1) and a status line (row 2), and asks whether to
// save a changed text when the user leaves. A save that fails keeps the
// user in the editor, so notes are never lost on the way out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "editor/note_editor.h"
#include "platform/ui/colours.h"

namespace editor {

// The notes colour set of the keeper and the picker.
extern const ui::ColourSet kNotesColours;

// The file being edited (upper-cased, at most 79 characters) and the path
// last picked from the directory list; both keep their values for the run.
extern std::string NoteFileName;
extern std::string PickedNotePath;

// The notes-file picker: sets PickedNotePath to the file picked, or leaves
// it when the user leaves the list with Esc. Returns whether a file was
// picked. The current drive and folder are as they were afterwards.
bool PickNoteFile();

void RunNoteKeeper();

// The keeper's keys on the notes editor's table: F4 the stamp, Ctrl-F2 save
// and exit, Alt-F2 exit. Binding again changes nothing.
void BindNoteKeys();

// The status line of `editor` on row 2.
void DrawNoteStatusLine(EditBuffer& editor);

// The largest heap block the keeper leaves to the rest of the program.
inline constexpr int kKeeperReserve = 10000;

// The notes block for a largest free heap block of `max_avail` bytes: what
// the reserve leaves (`available`, signed: the figure the refusal shows),
// at most 65,521 bytes. False when that is no block a text fits in: the
// block holds the text and its ^Z with two bytes spare, so one or two bytes
// count as none.
bool NoteBufferSize(uint32_t max_avail, int32_t& available, uint16_t& size);

}  // namespace editor
