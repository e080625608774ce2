/*
 * Runs an edit loop on a fixed-width string: paint it, read one key, then either leave or change
 * the string and go round again. Exit keys are looked up before the editing keys, so a caller can
 * take over End or PgUp. The counted-string overload wraps the `std::string` one and stores its
 * result back into the record.
 */
#include "patients/field_editor.h"

#include <algorithm>

#include "patients/practice_input.h"
#include "patients/text_helpers.h"
#include "platform/pc/screen.h"

namespace patients {
namespace {

namespace key = pc::key;

constexpr uint8_t kBackspace = 0x08, kEnter = 0x0D, kEsc = 0x1B;

// The member of `exit_keys` that the key read matches, or nullptr.
const pc::KeyWord* FindExitKey(std::span<const pc::KeyWord> exit_keys, bool extended, uint8_t k) {
  auto it = std::find_if(exit_keys.begin(), exit_keys.end(), [&](pc::KeyWord member) {
    return pc::IsExtended(member) == extended &&
           (extended ? pc::KeyScan(member) : pc::KeyChar(member)) == k;
  });
  // The pointer is into the caller's key set, so it is valid only as long as that set.
  return it == exit_keys.end() ? nullptr : &*it;
}

}  // namespace

pc::KeyWord EditExitKey = 0;

void EditField(std::string& text, int column, int row, int length,
               std::span<const pc::KeyWord> exit_keys, pc::KeyWord& exit_key,
               const FieldStyle& style) {
  pc::Screen& screen = pc::TheScreen();
  text = PadCut(text, length);
  const int last = length - 1;  // index of the last position
  int at = 0;                   // index of the cursor's position
  auto refuse = [&style] {
    if (style.beep) ErrorBeep();
  };
  for (;;) {
    screen.Write(row, column, text, (*style.colours)[kHighlightColour]);
    screen.SetCursor(row, column + at);
    bool extended = false;
    uint8_t k = 0;
    ReadKeyExt(extended, k);

    // A plain key ends the edit only if it is Enter or Esc; another character listed in
    // `exit_keys` is still typed.
    if (const pc::KeyWord* member = FindExitKey(exit_keys, extended, k);
        member != nullptr && (extended || k == kEnter || k == kEsc)) {
      exit_key = *member;
      break;
    }
    if (!extended) {
      if (k >= 0x20) {
        text[at] = static_cast<char>(k);
        if (at < last) ++at;
      } else if (k == kBackspace) {
        // At position 1 the key is ignored silently, whereas Left there refuses.
        if (at > 0) {
          // Each removal is paired with a blank at the end, which keeps the size at `length` and
          // `at` a valid index.
          text.erase(at - 1, 1);
          text.push_back(' ');
          --at;
        }
      } else {
        refuse();
      }
      continue;
    }
    switch (pc::ExtendedKey(k)) {
      case key::kLeft:
        if (at > 0)
          --at;
        else
          refuse();
        break;
      case key::kRight:
        if (at < last)
          ++at;
        else
          refuse();
        break;
      case key::kHome:
        at = 0;
        break;
      case key::kEnd:
        at = last;
        break;
      case key::kDel:
        text.erase(at, 1);
        text.push_back(' ');
        break;
      case key::kIns:
        // Inserting before dropping the last character also works on the last position: "ABC"
        // becomes "AB C", then "AB ".
        text.insert(at, 1, ' ');
        text.pop_back();
        break;
      case key::kF9:
        std::fill(text.begin() + at, text.end(), ' ');
        break;
      case key::kPgUp:
        std::fill(text.begin(), text.end(), ' ');
        at = 0;
        break;
      default:
        refuse();
    }
  }
  // Painted before the trim, so the trailing blanks lose the highlight too.
  screen.Write(row, column, text, (*style.colours)[kNormalColour]);
  text = TrimRight(text);
}

void EditField(TextRef field, int column, int row, int length,
               std::span<const pc::KeyWord> exit_keys, pc::KeyWord& exit_key,
               const FieldStyle& style) {
  std::string text = field.Str();
  EditField(text, column, row, length, exit_keys, exit_key, style);
  // `text` comes back trimmed: "Li" in 8 positions stores six blanks behind it, with length 2.
  field.Assign(PadCut(text, length));
  field.SetLength(static_cast<int>(text.size()));
}

}  // namespace patients
