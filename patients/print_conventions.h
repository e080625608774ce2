// What every printed form shares: the printer readiness check that runs
// before each form, and the byte conventions of the forms' output to the
// print job (prn_file.h).
//
// A printed line is built left to right. A field at column c (1..80) is
// reached by a carriage return and c - 1 blanks, so the head goes back to the
// start of the same line and out again; the first field written on a line
// uses the blanks alone. A field that prints nothing writes nothing; a field
// with an empty text is still positioned. A line ends with CR LF, a form with
// a form feed. Amounts print with two decimals in at least 3 characters.
//
// The letterhead is the signed-on provider's (ActiveProvider): the upper-cased
// name line, the address and the city line, each centred on the 80-column
// page; the statement and the standard claim follow it with their own
// number line and the 80-underscore rule, the release letter with the
// telephone line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "patients/amount.h"

namespace patients {

// The readiness check of LPT1, whose answer the forms do not need: they print
// in any case.
void CheckPrinter();
// While printer `port` (1..3) reports anything but 90h, a warning window on
// rows 1 to 6 names the fault and waits for a key: any key looks again, Esc
// overrides the check. True when the printer is ready or the check was
// overridden; false for a port outside 1..3, or when the key that answered
// the warning was followed by another one already waiting (typed ahead, or
// an extended key). The full-screen window in the patient screens'
// attributes (light cyan on blue) is set again on every way out.
bool CheckPrinterPort(int port);
// The warning for a BIOS printer status byte; empty for 90h (ready).
std::string_view PrinterStatusMessage(uint8_t status);
// "Printer error" on the message line until a key: a print job that could not
// be started, or whose bytes did not all reach the printer.
void ShowPrinterError();

// Round(40 - length / 2) blanks (half away from zero; none below 1), the text
// and a line end.
void PrintCentered(std::string_view text);
// n blanks; nothing for n <= 0.
void PrintSpaces(int n);
// `text` at `column` by the column rule above, cut to `room` characters when
// room > 0 and always to what fits up to column 80.
void PrintAt(int column, std::string_view text, int room = 0);
// CR LF.
void PrintLineEnd();
// A form feed, without a line end.
void PrintFormFeed();

// The amount with two decimals in at least 3 characters: 0.00, 12.50, -3.25.
std::string MoneyText(Cents cents);

// FirstName + " " + LastName + ", " + Title of ActiveProvider, as stored.
std::string ProviderNameLine();
// The three centred lines of the letterhead: the upper-cased name line,
// Address, and City + " ," + State + " " + ZipCode.
void PrintLetterhead();
// 80 underscores without a line end: the next text continues that line.
void PrintRule();
// The release letter's letterhead: PrintLetterhead, then "Telephone  " +
// Telephone centred; no rule.
void PrintReleaseLetterhead();

}  // namespace patients
