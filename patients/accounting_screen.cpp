/*
 * Runs the accounting window: a key loop picks the kind of posting, PostFromScreen gathers its
 * inputs field by field, ApplyPosting changes PatientEditCopy, and the balance and dues are drawn
 * again from the new totals. The layout is given in window positions, which Column and Row turn
 * into screen positions for writing and editing. Colour travels through the shared
 * CurrentAttribute: Put sets it and leaves it set, and ShowField takes its colour from it, so
 * callers of the display routines set it first.
 */
#include "patients/accounting_screen.h"

#include "patients/account_posting.h"
#include "patients/date_entry.h"
#include "patients/day_number.h"
#include "patients/field_editor.h"
#include "patients/patient_record.h"
#include "patients/practice_input.h"
#include "patients/practice_screen.h"
#include "patients/sign_on.h"
#include "patients/text_helpers.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "platform/pc/text_window.h"

namespace patients {
namespace {

namespace key = pc::key;

// Both edges belong to the window, so it is 41 columns wide and 21 rows high.
constexpr pc::Rect kWindow{.top = 2, .left = 20, .bottom = 22, .right = 60};

constexpr uint8_t kFrame = 0x1B;  // light cyan on blue
constexpr uint8_t kWhite = 0x1F;
constexpr uint8_t kYellow = 0x1E;
constexpr uint8_t kLightGreen = 0x1A;
constexpr uint8_t kLightRed = 0x1C;

// The field editor writes white on blue here, the edited field highlighted
// as on the other practice screens.
const PracticeColours kFieldColours{{kWhite, 0x5F, kWhite, kWhite, kFrame}};
const FieldStyle kFieldStyle{.colours = &kFieldColours};

// Window position to screen position.
int Column(int column) {
  // Both counts start at 1, hence the minus one: window column 19 is screen column 20 + 19 - 1 =
  // 38, and window row 4 is screen row 5.
  return kWindow.left + column - 1;
}
int Row(int row) {
  return kWindow.top + row - 1;
}

void Put(std::string_view text, int column, int row, uint8_t attr) {
  CurrentAttribute = attr;
  WriteAt(text, Column(column), Row(row));
}

void Blank(int column, int row, int count, uint8_t attr = kWhite) {
  Put(std::string(count, ' '), column, row, attr);
}

// A display field: `blanks` blanks, then `text` at its start, in the
// current attribute.
void ShowField(int column, int row, int blanks, std::string_view text) {
  // Taken before Blank, whose own default colour is white, so that blanks and text both keep the
  // caller's colour.
  const uint8_t attr = CurrentAttribute;
  Blank(column, row, blanks, attr);
  Put(text, column, row, attr);
}

void ShowCursor(bool on) {
  // Bit 5 of the start line, the 0x20 in 0x26, switches the text cursor off; 6 to 7 is the usual
  // underline.
  pc::TheScreen().SetShape(on ? pc::CursorShape{6, 7} : pc::CursorShape{0x26, 7});
}

// The amount field of a posting's row, edited until it holds an amount;
// nullopt when it is left empty or with Esc (the field is blanked again).
std::optional<Cents> ReadAmount(int row, int blanks) {
  Blank(19, row, blanks);
  // Declared outside the loop, so a text that is no amount comes back into the field to be
  // corrected instead of being typed anew.
  std::string text;
  for (;;) {
    pc::KeyWord exit_key = 0;
    EditField(text, Column(19), Row(row), blanks, {key::kEnter, key::kEsc}, exit_key, kFieldStyle);
    const std::optional<Cents> amount = ParseAmount(text);
    // Tested before the amount is used, so Esc gives up even when the field holds a valid amount.
    if (exit_key == key::kEsc || text.empty()) {
      Blank(19, row, blanks);
      return std::nullopt;
    }
    if (amount) {
      Blank(19, row, blanks);
      // The accepted amount is written back in its standard form, which may differ from what was
      // typed.
      Put(AmountText(*amount, 3), 19, row, kWhite);
      return amount;
    }
    ErrorBeep();
  }
}

// The label and the balance of row 12, from the totals.
void ShowBalance() {
  const AccountTotals& t = PatientEditCopy.AccountTotals;
  const Cents credits = t.Credits.ToCents(), debits = t.Debits.ToCents();
  // The label compares the totals because the stored balance is never negative and cannot tell the
  // side.
  const char* label = debits > credits   ? "DEBIT BAL "
                      : credits > debits ? "CREDIT BAL"
                                         : "Zero Bal";
  // Padding to 10 lets the shorter "Zero Bal" wipe out the whole of a longer label shown before
  // it.
  Put(PadCut(label, 10), 29, 12, kLightGreen);
  CurrentAttribute = kLightGreen;
  ShowBalanceAmount(AmountText(t.Balance.ToCents(), 5));
}

// The four due rows: each due amount as stored, or "00.00" in each after a
// posting that left a credit balance (such a balance is not aged).
void ShowDues(bool credit_posting) {
  const AccountTotals& t = PatientEditCopy.AccountTotals;
  const auto text = [&](const SixByteReal& due) {
    // Only the display is replaced; the stored dues are not touched here.
    return credit_posting ? std::string("00.00") : AmountText(due.ToCents(), 5);
  };
  CurrentAttribute = kLightGreen;
  ShowDue30(text(t.Due30));
  ShowDue60(text(t.Due60));
  ShowDue90(text(t.Due90));
  ShowDue120(text(t.Due120));
}

void DrawScreen() {
  CurrentAttribute = kFrame;
  // Drawn in screen positions one cell outside the window, so the clearing of the window below
  // leaves the frame standing.
  DrawBox(kWindow.left - 1, kWindow.top - 1, kWindow.right + 1, kWindow.bottom + 1);
  pc::SetTextWindow(kWindow);
  pc::SetTextAttr(kWhite);
  pc::ClrScr();
  const PatientRecord& p = PatientEditCopy;
  Put("ACCOUNTING ENTRY SCREEN", 11, 1, kYellow);
  Put("Patient:", 4, 2, kYellow);
  Put(p.FirstName.Str() + " " + p.LastName.Str(), 13, 2, kYellow);
  Put("Last Posting :", 4, 3, kWhite);
  const DayNumber last = p.Transactions[0].DayNumber;
  // An empty slot has day 0 and a missing date is -1, so both read as no posting yet.
  Put(last < 2 ? std::string("NONE YET") : DayNumberText(last), 18, 3, kWhite);
  Put("Enter Credit :", 4, 4, kWhite);
  Put("Enter Debit  :", 4, 5, kWhite);
  Put("Cancel Credit:", 4, 6, kWhite);
  Put("Remove Debit :", 4, 7, kWhite);
  Put("Due 30+ Days :", 4, 8, kLightGreen);
  Put("Due 60+ Days :", 4, 9, kLightGreen);
  Put("Due 90+ Days :", 4, 10, kLightGreen);
  Put("Due 120+ Days:", 4, 11, kLightGreen);
  ShowDues(false);
  Put("Current Balance:", 4, 12, kLightGreen);
  ShowBalance();
  Put("Entry Date = ", 4, 13, kLightGreen);
  Put(PostingDateText, 17, 13, kLightGreen);
  Put("      <C>redit  <X>Cancel Credit", 3, 14, kLightRed);
  Put("<D>ebit  <R>emove Debit  <Esc> or <Q>uit", 1, 15, kLightRed);
  Put("Check #:", 4, 17, kWhite);
  Put("Paid By:", 4, 18, kWhite);
  Put("I=nsurance P=atient G=uardian O=ther", 3, 20, kWhite);
}

// The posting of one kind from the screen: its inputs, ApplyPosting, and the
// balance and dues shown again.
void PostFromScreen(PostingKind kind, int row) {
  ShowCursor(true);
  const std::optional<Cents> amount = ReadAmount(row, kind == PostingKind::kCredit ? 9 : 10);
  // Leaves before ApplyPosting and before any other field is asked for, so the account stays as it
  // was.
  if (!amount) {
    ShowCursor(false);
    return;
  }
  Posting posting{.kind = kind, .amount = *amount};
  if (kind == PostingKind::kCredit) {
    posting.check_number = ReadCheckNumber();
    posting.paid_by = ReadPaidBy();
  }
  ReadEntryDate();
  // Read only after ReadEntryDate, which leaves the former day in place when the text is too
  // short; a posting then takes the date of the one before.
  posting.day = EntryDayNumber;
  const uint16_t error = ApplyPosting(posting);
  ShowCursor(false);
  if (error != 0) {
    // The posting has already been applied at this point. The message clears the window, so the
    // whole screen is drawn again, which also shows the new balance and dues.
    ShowArchiveTrouble(error);
    DrawScreen();
    return;
  }
  ShowBalance();
  const AccountTotals& t = PatientEditCopy.AccountTotals;
  // Strictly greater: when credits equal debits, the dues are shown from the stored values.
  ShowDues(t.Credits.ToCents() > t.Debits.ToCents());
}

}  // namespace

void AccountingEntryScreen() {
  // Comes before the drawing, which shows PostingDateText as the entry date.
  SetTodayStrings();
  AccountTotals& t = PatientEditCopy.AccountTotals;
  // Equal totals mean nothing is owed, so a balance left over in the record is zeroed in the
  // working copy before it is shown.
  if (t.Credits.ToCents() == t.Debits.ToCents() && t.Balance.ToCents() != 0) {
    t.Balance = SixByteReal{};
  }
  DrawScreen();
  ShowCursor(false);
  for (;;) {
    const pc::KeyWord k = pc::ReadKey();
    // Function and arrow keys carry no character to compare with the letters below.
    if (pc::IsExtended(k)) continue;
    const char c = UpCaseText(std::string(1, static_cast<char>(pc::KeyChar(k))))[0];
    if (c == 'C') PostCredit();
    if (c == 'X') CancelCredit();
    if (c == 'D') PostDebit();
    if (c == 'R') RemoveDebit();
    if (c == 'Q' || c == '\x1b') break;
  }
  // The key loop runs with the cursor hidden; it is turned on again for whatever screen follows.
  ShowCursor(true);
}

void PostCredit() {
  PostFromScreen(PostingKind::kCredit, 4);
}
void PostDebit() {
  PostFromScreen(PostingKind::kDebit, 5);
}
void CancelCredit() {
  PostFromScreen(PostingKind::kCancelCredit, 6);
}
void RemoveDebit() {
  PostFromScreen(PostingKind::kRemoveDebit, 7);
}

void ReadEntryDate() {
  // Edits a copy, so PostingDateText is unchanged here and prefills the field again at the next
  // posting.
  std::string text = PostingDateText;
  pc::KeyWord exit_key = 0;
  EditField(text, Column(17), Row(13), 8, {key::kEnter, key::kEsc, key::kUp, key::kDown}, exit_key,
            kFieldStyle);
  // Returns before DateEntryText or EntryDayNumber is changed. The way the field was left is not
  // looked at, so Esc is treated like Enter.
  if (text.size() < 6) return;
  DateEntryText = text;
  // Works on the shared DateEntryText, which is why the typed text is put there first and the
  // result is read from there for both display and conversion.
  NormalizeDate();
  Blank(17, 13, 8);
  Put(DateEntryText, 17, 13, kWhite);
  EntryDayNumber = DateFromPicture(kDatePicture, DateEntryText);
}

std::string ReadPaidBy() {
  Blank(13, 18, 13);
  pc::TheScreen().SetCursor(Row(18), Column(13));
  pc::KeyWord k = pc::ReadKey();
  while (pc::IsExtended(k)) {
    ErrorBeep();
    k = pc::ReadKey();
  }
  // The key is not checked against the four letters offered on screen; any key with a character is
  // taken, Enter included.
  const std::string paid_by = UpCaseText(std::string(1, static_cast<char>(pc::KeyChar(k))));
  Put(paid_by, 13, 18, kWhite);
  return paid_by;
}

std::string ReadCheckNumber() {
  Blank(13, 17, 13);
  std::string text;
  pc::KeyWord exit_key = 0;
  EditField(text, Column(13), Row(17), 10, {key::kEnter, key::kEsc}, exit_key, kFieldStyle);
  // An empty check number is allowed, and the exit key is not examined, so Esc here does not
  // cancel the credit.
  return text;
}

// The number of blanks differs from row to row, so a change of width in one of these routines does
// not carry over to the others.
void ShowDue30(std::string_view text) {
  ShowField(19, 8, 9, text);
}
void ShowDue60(std::string_view text) {
  ShowField(19, 9, 10, text);
}
void ShowDue90(std::string_view text) {
  ShowField(19, 10, 11, text);
}
void ShowDue120(std::string_view text) {
  ShowField(19, 11, 10, text);
}
void ShowBalanceAmount(std::string_view text) {
  ShowField(21, 12, 7, text);
}

void ShowArchiveTrouble(uint16_t error) {
  // Clears the current text window, whichever screen set it, and does not restore it; a caller
  // that goes on using its screen has to draw it again.
  pc::ClrScr();
  pc::WriteLine("Error in opening Archive.dat = " + std::to_string(error));
  pc::WriteLine("Error reported in Patients - Call for assistance");
  ReadKeyOrMouse();
}

}  // namespace patients
