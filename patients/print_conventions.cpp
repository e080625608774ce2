/*
 * Builds the text that printed forms send to the print job and checks the printer beforehand. The
 * check polls the status byte in a loop and talks to the user through a screen window, while the
 * output helpers only pass bytes to PrnWrite and so need an open job. Column positioning relies on
 * the job's own record of whether a line has been started. The letterhead functions read the
 * shared ActiveProvider at the moment they are called.
 */
#include "patients/print_conventions.h"

#include "patients/practice_screen.h"
#include "patients/prn_file.h"
#include "patients/provider_record.h"
#include "patients/text_helpers.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/printer.h"
#include "platform/pc/screen.h"
#include "platform/pc/text_window.h"

namespace patients {
namespace {

constexpr int kPageColumns = 80;
constexpr uint8_t kReady = 0x90;
constexpr uint8_t kWarningAttr = 0x4F;      // white on red
constexpr uint8_t kPatientScreenAttr = 0x1B;  // light cyan on blue

void WriteWarningLines(std::initializer_list<std::string_view> lines) {
  pc::ClrScr();
  int row = 2;
  for (std::string_view line : lines) {
    pc::GotoXY(5, row++);
    pc::WriteText(line);
  }
}

}  // namespace

std::string_view PrinterStatusMessage(uint8_t status) {
  switch (status) {
    case kReady:
      return {};
    case 0x02:
    case 0x4A:
      return "Printer is not connected";
    case 0x00:
    case 0x08:
    case 0x10:
    case 0x18:
    case 0x58:
      return "Printer is OFF Line";
    case 0x28:
    case 0x38:
      return "Printer is OUT of Paper";
    case 0x88:
    case 0xC8:
      return "Printer OR Buffer is turned OFF";
    default:
      return "Output device is NOT ready";
  }
}

bool CheckPrinterPort(int port) {
  if (port < 1 || port > 3) return false;
  bool result = true;
  for (;;) {
    const uint8_t status = pc::PrinterStatus(port);
    if (status == kReady) break;
    pc::SetTextWindow(pc::Rect{.top = 1, .left = 1, .bottom = 6, .right = 80});
    pc::SetTextAttr(kWarningAttr);
    // The views point into a temporary string that lives only until this call returns, so the
    // callee must not keep them.
    WriteWarningLines({std::string("Error Detected: ").append(PrinterStatusMessage(status)),
                       "Once you have corrected this error, press any key or",
                       "press the ESC key to ABORT the Printer Error Safety Net."});
    const pc::KeyWord k = pc::ReadKey();
    // Esc is tested before the typed-ahead check, so it overrides even when another key is
    // waiting; that key then answers the second prompt.
    if (k == pc::key::kEsc) {
      WriteWarningLines({"You have selected to over ride the printer safety routine",
                         "which means that the printing you're about to attempt may",
                         "result in a \"run time error\" of the software.  ",
                         "Press Any Key to Continue...."});
      pc::ReadKey();
      break;
    }
    // An extended key is two codes to a DOS program: its second one is still
    // waiting, like a key typed ahead.
    if (pc::IsExtended(k) || pc::KeyPressed()) {
      result = false;
      break;
    }
  }
  pc::SetTextWindow(pc::Rect{});
  pc::SetTextAttr(kPatientScreenAttr);
  return result;
}

void ShowPrinterError() {
  ShowMessageWait("Printer error", true);
}

void CheckPrinter() {
  CheckPrinterPort(1);
}

void PrintSpaces(int n) {
  if (n > 0) PrnWrite(std::string(static_cast<size_t>(n), ' '));
}

void PrintLineEnd() {
  PrnWrite("\r\n");
}

void PrintFormFeed() {
  PrnWrite("\f");
}

void PrintCentered(std::string_view text) {
  // 40 - length / 2 rounded half away from zero, for 80 - length >= 0.
  const int spare = kPageColumns - static_cast<int>(text.size());
  // Adding 1 before halving rounds an odd remainder up: 29 characters leave 51, giving 26 blanks.
  // Text over 80 characters is written whole from the current position.
  if (spare >= 0) PrintSpaces((spare + 1) / 2);
  PrnWrite(text);
  PrintLineEnd();
}

void PrintAt(int column, std::string_view text, int room) {
  // Returning first lets fields be printed in any column order, since blanks move the head without
  // erasing what is already on the paper.
  if (!PrnAtLineStart()) PrnWrite("\r");
  PrintSpaces(column - 1);
  int fits = kPageColumns - column + 1;
  if (room > 0 && room < fits) fits = room;
  // At column 82 the count would be -1, which the cast to size_t would turn into a huge length and
  // print the whole text.
  if (fits < 0) fits = 0;
  PrnWrite(text.substr(0, static_cast<size_t>(fits)));
}

std::string MoneyText(Cents cents) {
  return AmountText(cents, 3);
}

std::string ProviderNameLine() {
  const ProviderRecord& p = ActiveProvider;
  return p.FirstName.Str() + " " + p.LastName.Str() + ", " + p.Title.Str();
}

void PrintLetterhead() {
  const ProviderRecord& p = ActiveProvider;
  PrintCentered(UpCaseText(ProviderNameLine()));
  PrintCentered(p.Address.View());
  PrintCentered(p.City.Str() + " ," + p.State.Str() + " " + p.ZipCode.Str());
}

void PrintRule() {
  // The line is left started, so a following PrintAt sends a carriage return first and prints over
  // the rule.
  PrnWrite(std::string(kPageColumns, '_'));
}

void PrintReleaseLetterhead() {
  PrintLetterhead();
  PrintCentered("Telephone  " + ActiveProvider.Telephone.Str());
}

}  // namespace patients
