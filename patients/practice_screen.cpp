/*
 * Draws the fixed parts of the practice screens directly into the screen's cells. WriteAt, DrawBox
 * and ClearArea use the shared CurrentAttribute, which the caller sets first; the message line
 * takes its colour from the scheme passed in and leaves that attribute alone. DrawScreenHeader
 * changes it and leaves the message colour set.
 */
#include "patients/practice_screen.h"

#include <algorithm>
#include <string>

#include "keyfile/browser/browse.h"
#include "patients/patient_list_position.h"
#include "patients/practice_input.h"
#include "platform/pc/clock.h"
#include "platform/pc/screen.h"
#include "platform/ui/frame.h"

namespace patients {
namespace {

constexpr ui::FrameChars kSingleBox{0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xB3};
constexpr std::string_view kTitleRow = " Oxbrook - Ver 4.0";

}  // namespace

// Every slot is 0, black on black, until the scheme is filled, so that must happen before anything
// is drawn with the default colours.
PracticeColours PatientColours;
uint8_t CurrentAttribute = 0x07;

PracticeColours ColoursForVideoMode(int video_mode) {
  // The high digit is the background and the low one the text: 1Eh is yellow on blue.
  if (video_mode == 3) return {{0x1E, 0x5F, 0x0F, 0x1F, 0x1B}};
  return {{0x07, 0x70, 0x0F, 0x07, 0x0F}};
}

void SetPatientColours() {
  PatientColours = ColoursForVideoMode(pc::VideoMode());
}

void WriteAt(std::string_view text, int column, int row) {
  pc::TheScreen().Write(row, column, text, CurrentAttribute);
}

void DrawBox(int left, int top, int right, int bottom) {
  ui::DrawFrame(pc::TheScreen(), ui::Area(left, top, right, bottom), kSingleBox, CurrentAttribute);
}

void ClearArea(int left, int top, int right, int bottom) {
  pc::TheScreen().Fill(ui::Area(left, top, right, bottom), pc::Cell{' ', CurrentAttribute});
}

void ShowBottomLine(std::string_view text, const PracticeColours& colours) {
  std::string row(text.substr(0, pc::kScreenCols));
  row.resize(pc::kScreenCols, ' ');
  pc::TheScreen().Write(pc::kScreenRows, 1, row, colours[kMessageColour]);
}

void ShowMessageWait(std::string_view text, bool wait, const PracticeColours& colours) {
  std::string line = " " + std::string(text);
  if (wait) line += ".  Press any key.";
  ShowBottomLine(line, colours);
  if (wait) ReadKeyOrMouse();
}

void ShowMessageFor(std::string_view text, int ms, const PracticeColours& colours) {
  ShowBottomLine(text, colours);
  pc::Delay(ms);
  ShowBottomLine("", colours);
}

void DrawScreenHeader(std::string_view mode, int list_key_number, const PracticeColours& colours) {
  CurrentAttribute = colours[kMessageColour];
  DrawBox(1, 2, 80, 24);
  std::string row(kTitleRow);
  row.resize(pc::kScreenCols, ' ');
  // The cut to 80 keeps the copy inside the row: length 80 starts at index 0, and the 11
  // characters of " New Entry " at index 35.
  const int length = std::min<int>(mode.size(), pc::kScreenCols);
  // Character i (from 1) of the mode goes to column 40 - length div 2 + i.
  std::copy_n(mode.begin(), length, row.begin() + (40 - length / 2));
  WriteAt(row, 1, 1);
  // Written after the title row, so these texts cover a long mode from column 50 and from column
  // 62.
  if (keyfile::BrowseFilterOn()) WriteAt("Controls ON", 50, 1);
  WriteAt(list_key_number == 1 ? " Key: Last Name " : " Key: ProvNum Code ", 62, 1);
}

void DrawPatientHeader(std::string_view mode) {
  DrawScreenHeader(mode, PatientListKeyNumber, PatientColours);
}

}  // namespace patients
