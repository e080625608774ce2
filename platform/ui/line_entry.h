// One-line entries: a prompted string field and a prompted choice, drawn on
// one screen row.
//
// The string entry shows the prompt, then a field of `width` cells holding
// the answer (scrolled sideways when longer), and edits it: characters are
// inserted at the cursor, Backspace and Del delete, Left, Right, Home and
// End move, Ctrl-Y empties the field. Enter accepts, Esc refuses and leaves
// the answer as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

struct EntryLook {
  uint8_t prompt_attr = 0x07;
  uint8_t field_attr = 0x70;
};

// True when the entry ended with Enter; `answer` (at most `max_length`
// characters) then holds what was typed.
bool ReadStringEntry(int row, int col, std::string_view prompt, int width, int max_length,
                     const EntryLook& look, std::string& answer);

// Shows the prompt and `preset`, and waits for one of the upper-case
// letters of `allowed` (typed in either case) or Enter (the preset).
// Returns the letter, or 0 for Esc.
char ReadChoiceEntry(int row, int col, std::string_view prompt, std::string_view allowed,
                     char preset, const EntryLook& look);

}  // namespace ui
