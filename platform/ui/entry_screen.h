// The entry screen: a window of prompted string fields, each with a picture
// that says which characters its places take, edited one field at a time
// until Esc or the accept command.
//
// Each field edits a copy of its variable. Leaving the field (to another
// field, or with the accept command) stores the copy into the variable; Esc
// ends at once and drops the copy, so the field being edited keeps the value
// it had when the cursor entered it, while the fields already left keep what
// was typed into them.
//
// Keys: Enter, Tab and Down go to the next field, Shift-Tab and Up to the
// previous one, Ctrl-PgUp and Ctrl-PgDn to the first and the last; past the
// last or the first field the cursor wraps round when wrapping is on and
// stays otherwise. In a field: Left, Right, Home and End move, Backspace and
// Del delete, Ins switches between overtyping (at start) and inserting, and a
// character is taken when the picture's place under the cursor takes it. F1
// calls the help hook. Ctrl-Enter, Ctrl-K Ctrl-D and Ctrl-K Ctrl-Q accept the
// form. Other keys do nothing; there is no mouse.
//
// A refused character, an attempt to leave a required field empty and an
// accept while a required field is empty call the error hook and change
// nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/colours.h"
#include "platform/ui/window.h"

namespace ui {

// Colour slots of the entry screen (beside the window's own, colours.h).
inline constexpr ColourSlot kPromptColour = static_cast<ColourSlot>(23);
inline constexpr ColourSlot kFieldColour = static_cast<ColourSlot>(19);
inline constexpr ColourSlot kEditFieldColour =
    static_cast<ColourSlot>(25);  // the field being edited

// Field option bits, given to the fields added after they are set. Bits not
// named here are kept but have no effect.
enum FieldOption : uint32_t {
  kFieldClearFirst = 0x00000020,  // a character typed first in the field replaces its text
  kFieldNumLock = 0x00080000,     // Num Lock is on while the field is edited, then as before
  kFieldRequired = 0x00400000,    // the field may not be left or accepted empty
};

// Construction statuses beside the window's.
inline constexpr int kErrorBadField = 20003;  // a field outside the window, or a bad picture

// The character stored for `ch` typed at a place whose picture character is
// `picture`, or nullopt when the place refuses it. Picture characters:
//   'A'  a letter (A to Z, a to z, or a code-page-437 letter 80h to 9Ah or
//        A0h to A7h), a blank, a comma, a hyphen or a period; a letter is
//        stored upper-cased.
// Any other picture character refuses everything.
std::optional<uint8_t> PictureAccepts(char picture, uint8_t ch);

class EntryScreen : public Window {
 public:
  using Hook = std::function<void()>;
  enum class Edge { kTop, kBottom };

  // As Window; the entry screen's colour slots come from the same set.
  EntryScreen(const pc::Rect& area, const ColourSet& colours, uint32_t window_options);

  // 0, or the first construction status or field error; once set, nothing
  // more is added and Process returns kCmdError.
  int Error() const { return Status() != 0 ? Status() : error_; }

  // A header centred on the top or bottom frame line, in `pair`.
  void AddHeader(std::string_view text, Edge edge, ColourPair pair);

  void FieldOptionsOn(uint32_t bits) { field_options_ |= bits; }
  void FieldOptionsOff(uint32_t bits) { field_options_ &= ~bits; }
  uint32_t FieldOptions() const { return field_options_; }

  // A field of width picture.size() at (field_row, field_col) of the area,
  // its prompt at (prompt_row, prompt_col), editing `*value` (which must
  // outlive the screen and is cut to the width). Sets Error() to
  // kErrorBadField when prompt or field leave the area or the picture is
  // empty. Returns Error().
  int AddStringField(std::string_view prompt, int prompt_row, int prompt_col,
                     std::string_view picture, int field_row, int field_col, std::string* value);

  void SetWrap(bool on) { wrap_ = on; }
  void SetPreEditHook(Hook hook) { pre_edit_ = std::move(hook); }
  void SetPostEditHook(Hook hook) { post_edit_ = std::move(hook); }
  void SetErrorHook(Hook hook) { error_hook_ = std::move(hook); }
  void SetHelpHook(Hook hook) { help_ = std::move(hook); }

  // Draws the screen when it is not drawn and edits from the first field:
  // kCmdQuit after Esc, kCmdSelect after an accept, kCmdError when the
  // screen holds an error (nothing is drawn then). The screen stays drawn.
  int Process();

 protected:
  void DrawContents() override;

 private:
  struct Header {
    std::string text;
    Edge edge;
    ColourPair pair;
  };
  struct Field {
    std::string prompt;
    int prompt_row, prompt_col;
    std::string picture;
    int row, col;
    std::string* value;
    uint32_t options;
  };

  void DrawField(size_t index, bool editing);
  void Enter(size_t index);
  // Stores the edit into the current field and ends its editing; false
  // (with the error hook) when the field is required and the edit is empty.
  bool Leave();
  // Ends the editing of the current field without storing.
  void EndEdit();
  void MoveTo(size_t index);
  void Step(int by);
  // Takes a typed character into the edit; false (with the error hook) when refused.
  bool Type(uint8_t ch);
  bool RequiredFieldEmpty() const;
  void Refuse();
  void PlaceCursor();

  std::vector<Header> headers_;
  std::vector<Field> fields_;
  uint32_t field_options_ = 0;
  int error_ = 0;
  bool wrap_ = false;
  Hook pre_edit_, post_edit_, error_hook_, help_;

  // While Process runs: the field being edited, its copy and cursor.
  size_t current_ = 0;
  std::string edit_;
  size_t cursor_ = 0;
  bool inserting_ = false;
  bool typed_ = false;  // a key has been acted on since the field was entered
  uint8_t shift_flags_on_entry_ = 0;
};

}  // namespace ui
