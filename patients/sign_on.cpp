/*
 * Runs the start-up dialogue on a framed text screen, with the date and archive chores beside it.
 * Both sign-on entry points hand their wording to one shared loop, which leaves the typed digit in
 * CurrentProvNum and looks nothing up. The welcome takes its name from ActiveProvider, so that
 * record must be filled between the sign-on and the welcome.
 */
#include "patients/sign_on.h"

#include <initializer_list>
#include <string_view>

#include "patients/account_posting.h"
#include "patients/day_number.h"
#include "patients/practice_screen.h"
#include "patients/practice_state.h"
#include "patients/provider_record.h"
#include "platform/pc/clock.h"
#include "platform/pc/dos_error.h"
#include "platform/pc/dos_file.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/runtime.h"
#include "platform/pc/screen.h"

namespace patients {
namespace {

constexpr uint8_t kFrameAttr = 0x1B;   // light cyan on blue
constexpr uint8_t kYellowAttr = 0x1E;  // foreground 14
constexpr uint8_t kWhiteAttr = 0x1F;   // foreground 15
constexpr std::string_view kBanner = "ZEB 4.0 - practice office system";
constexpr std::string_view kArchiveName = "ARCHIVE.DAT";

// WriteAt is given no colour, so CurrentAttribute is set first; it keeps that colour after the
// call.
void Write(std::string_view text, int column, int row, uint8_t attr) {
  CurrentAttribute = attr;
  WriteAt(text, column, row);
}

void DrawFrame() {
  pc::Screen& s = pc::TheScreen();
  s.Clear(kFrameAttr);
  CurrentAttribute = kFrameAttr;
  DrawBox(2, 2, 79, 24);
  Write(kBanner, 7, 23, kWhiteAttr);
}

// The sign-on screen, drawn again after every refused key, until a digit
// 1..8 is typed. Extended keys are keys like any other: they have no digit.
void SignOn(std::string_view welcome, std::initializer_list<std::string_view> lines,
            int prompt_row) {
  constexpr std::string_view kPrompt = "Enter Provider #: ";
  for (;;) {
    DrawFrame();
    Write(welcome, 20, 8, kYellowAttr);
    int row = 10;
    // Text starts at row 10: three lines end at row 12 and five at row 14, so prompts at 14 and 16
    // leave one blank row. A longer text needs a lower prompt_row.
    for (std::string_view line : lines) Write(line, 20, row++, kWhiteAttr);
    Write(kPrompt, 28, prompt_row, kWhiteAttr);
    // The prompt is 18 characters long, so the key is echoed at column 46.
    const int echo_column = 28 + static_cast<int>(kPrompt.size());
    pc::TheScreen().SetCursor(prompt_row, echo_column);
    const pc::KeyWord k = pc::ReadKey();
    if (pc::IsExtended(k)) continue;
    const char c = static_cast<char>(pc::KeyChar(k));
    Write(std::string(1, c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c),
          echo_column, prompt_row, kWhiteAttr);
    if (c >= '1' && c <= '8') {
      // The blank pads the number to two characters, so key 3 gives "3 ".
      CurrentProvNum = std::string(1, c) + " ";
      return;
    }
  }
}

}  // namespace

std::string TodayText;
std::string PostingDateText;

void SignOnUnitInit() {
  CurrentProvNum = "  ";
  MenuAction = 7;
  MenuActionDetail = 0;
}

void EnsureArchiveFile() {
  int handle = -1;
  // Opening for reading only tests that the file exists; an archive already there keeps its
  // records.
  const uint16_t error = pc::DosOpen(kArchiveName, pc::kOpenRead, handle);
  if (error == 0) {
    if (const uint16_t closed = pc::DosClose(handle); closed != 0) pc::RunError(closed);
    return;
  }
  // Any other open error returns quietly without creating, since the file may exist and a create
  // would empty it.
  if (error != pc::kDosFileNotFound) return;
  if (const uint16_t created = pc::DosCreate(kArchiveName, 0, handle); created != 0) {
    pc::RunError(created);
  }
  if (const uint16_t closed = pc::DosClose(handle); closed != 0) pc::RunError(closed);
}

void SetTodayStrings() {
  // The clock is read once, so both texts and both day numbers agree even around midnight.
  const pc::DateTime now = pc::Now();
  TodayText = FillDatePicture(kDatePicture, now.month, now.day, now.year);
  TodayDayNumber = DayNumberOf(now.year, now.month, now.day);
  EntryDayNumber = TodayDayNumber;
  PostingDateText = FillDatePicture(kDatePicture, now.month, now.day, now.year);
}

void ProviderSignOn() {
  SignOn("  Welcome To Z.E.B. -*- Version 4.0 ",
         {"Please enter your provider number at this",
          "time.  Remember it must be a number between",
          "1 and 8.  Account verification to follow..."},
         14);
}

void FirstUserSignOn() {
  SignOn("  Welcome To Z.E.B. -*- Version 4.0 !",
         {"You are the 1st system user and must now", "choose a provider # [between 1 and 8].",
          "Remember your provider #, since you will", "be required to enter it each time you",
          "initiate Oxbrook."},
         16);
}

void WelcomeUser() {
  DrawFrame();
  Write("User Verification - Oxbrook", 18, 9, kYellowAttr);
  const ProviderRecord& p = ActiveProvider;
  Write("Welcome " + p.FirstName.Str() + " " + p.LastName.Str() + ", " + p.Title.Str(), 25, 11,
        kFrameAttr);
  Write("to ZEB Version 4.0, Press Any Key to Begin...", 18, 13, kFrameAttr);
  pc::ReadKey();
}

}  // namespace patients
