// The one-line field editor of the practice modules.
//
// The editor always overwrites; there is no insert mode. The caller's exit
// keys end the edit; they are whole keys: a plain key matches a member by its
// character, an extended key by its scan code, so Alt-] (scan 1Bh) is never
// Esc and typing "H" (48h) is never Up.
//
// Keys inside the field (unless they are exit keys):
//   20h..FFh   overwrite the character at the cursor; the cursor moves right
//              unless it is on the last position
//   Backspace  past position 1: deletes the character left of the cursor
//              (the rest moves left, the last position becomes a blank)
//   Left Right one position; at the edge a refusal
//   Home End   the first and the last position
//   Del        deletes the character at the cursor (the rest moves left)
//   Ins        opens a blank at the cursor (the last character is lost)
//   F9         blanks from the cursor to the end
//   PgUp       blanks the whole field, cursor to position 1
//   other      a refusal: the error beep, or nothing in the silent style
#pragma once

#include <initializer_list>
#include <span>
#include <string>

#include "patients/counted_string.h"
#include "patients/practice_screen.h"
#include "platform/pc/keys.h"

namespace patients {

// How a module's field editor looks and refuses: the patient module's beeps,
// the therapist module's is silent.
struct FieldStyle {
  const PracticeColours* colours = &PatientColours;
  bool beep = true;
};

using ExitKeys = std::initializer_list<pc::KeyWord>;

// The exit key (the member of the set) that ended the last EditField.
extern pc::KeyWord EditExitKey;

// Edits `text` at (column, row): the text is padded or cut to `length` (1 or
// more) and
// shown in the highlight colour, the cursor on position 1. On an exit key:
// `exit_key` := that key, the field is written again in the normal colour,
// `text` loses its trailing blanks and the cursor stays where it was.
void EditField(std::string& text, int column, int row, int length,
               std::span<const pc::KeyWord> exit_keys, pc::KeyWord& exit_key,
               const FieldStyle& style = {});
inline void EditField(std::string& text, int column, int row, int length, ExitKeys exit_keys,
                      pc::KeyWord& exit_key, const FieldStyle& style = {}) {
  EditField(text, column, row, length, std::span(exit_keys.begin(), exit_keys.size()), exit_key,
            style);
}

// A record's counted string edited in place: the positions 1 to `length`
// receive the edited field with its blanks, the length the text without them.
void EditField(TextRef field, int column, int row, int length,
               std::span<const pc::KeyWord> exit_keys, pc::KeyWord& exit_key,
               const FieldStyle& style = {});

}  // namespace patients
