// The screens of the practice modules (patients, therapists, accounts, forms)
// are drawn with plain writes at screen positions, not with toolkit windows:
// a current attribute, a five-colour scheme, single-line boxes, the title row
// and the message line on row 25.
//
// Coordinates are (column, row), both from 1. Every write goes into the
// screen's cells (CP437 bytes), so record text reaches the terminal only as
// glyphs, never as control bytes.
//
// The therapist module has a colour set of its own with the same values; the
// routines that use colours take the set as a parameter, the patient
// module's by default.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace patients {

// Slots 1 to 5 of a practice colour scheme.
enum ColourSlot : int {
  kNormalColour = 1,      // normal text, a field after editing
  kHighlightColour = 2,   // a field while it is edited
  kListHeaderColour = 3,  // the list header
  kLabelColour = 4,       // page labels
  kMessageColour = 5,     // the title row, frames and the message line
};

struct PracticeColours {
  std::array<uint8_t, 5> slots{};
  uint8_t operator[](ColourSlot slot) const { return slots[slot - 1]; }
};

// Video mode 3: 1Eh 5Fh 0Fh 1Fh 1Bh; any other mode: 07h 70h 0Fh 07h 0Fh.
PracticeColours ColoursForVideoMode(int video_mode);

extern PracticeColours PatientColours;
// Fills PatientColours by the machine's video mode.
void SetPatientColours();

// The attribute of WriteAt, DrawBox and ClearArea.
extern uint8_t CurrentAttribute;

void WriteAt(std::string_view text, int column, int row);
// A single-line box on those corners; the inside is not touched.
void DrawBox(int left, int top, int right, int bottom);
// Fills the area with blanks.
void ClearArea(int left, int top, int right, int bottom);

// The message line: `text` at column 1 of row 25 in the message colour, the
// rest of the row cleared.
void ShowBottomLine(std::string_view text, const PracticeColours& colours = PatientColours);
// " " + text on row 25; with `wait`, " " + text + ".  Press any key." and a
// wait for one whole key or a mouse click. The text stays on the row.
void ShowMessageWait(std::string_view text, bool wait,
                     const PracticeColours& colours = PatientColours);
// The text on row 25 for `ms` milliseconds, then row 25 blank.
void ShowMessageFor(std::string_view text, int ms, const PracticeColours& colours = PatientColours);

// The title row and frame of a module's screens: the box (1, 2)-(80, 24) and
// the row " Oxbrook - Ver 4.0" with `mode` centred in it, "Controls ON"
// while a browse filter is installed, and the list's key by `list_key_number`
// (1 the name key, else the provider-number key).
void DrawScreenHeader(std::string_view mode, int list_key_number, const PracticeColours& colours);
// The patient screens' header: the list key is PatientListKeyNumber.
void DrawPatientHeader(std::string_view mode);

}  // namespace patients
