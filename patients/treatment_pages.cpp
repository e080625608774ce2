/*
 * Draws, fills and edits the two pages of treatment lines, four lines to a page, from one table of
 * field descriptions. For a page, drawing comes first because it clears the area, then showing,
 * which also writes the charge texts that editing works on. Editing changes the caller's record in
 * place and leaves the last key in EditExitKey, by which the caller picks the next page. Leaving
 * page II with PgDn can also pass the charges on to the account.
 */
#include "patients/treatment_pages.h"

#include <string_view>

#include "patients/account_posting.h"
#include "patients/amount.h"
#include "patients/date_entry.h"
#include "patients/field_editor.h"
#include "patients/patient_list_position.h"
#include "patients/practice_input.h"
#include "patients/practice_screen.h"
#include "patients/provider_record.h"
#include "patients/text_access.h"

namespace patients {
namespace {

namespace key = pc::key;

constexpr int kLinesPerPage = 4;
constexpr int kFieldsPerLine = 7;
constexpr int kFieldsPerPage = kLinesPerPage * kFieldsPerLine;

// The work area of both pages is yellow on blue on every screen.
constexpr uint8_t kAreaAttribute = 0x1E;

enum class FieldKind { kDate, kText, kCharge };

// A field of a line, at the line's row + offset.
struct LineField {
  // Decides whether the value goes through `text` as it stands, through the date normalizer, or
  // through TreatmentChargeTexts.
  FieldKind kind;
  std::string_view label;  // followed by the line number and ":"
  int blanks;
  int width;
  // Left empty for the charge, which is stored as a number, so code must test `kind` before using
  // it.
  TextAccess<TreatmentLine> text;  // for the date and the texts
};

// clang-format off
constexpr LineField kLineFields[kFieldsPerLine] = {
    {FieldKind::kDate, "Date of Treatment ", 8, 8, TextOf<&TreatmentLine::TreatmentDate>},
    {FieldKind::kText, "Location          ", 8, 8, TextOf<&TreatmentLine::Location>},
    {FieldKind::kText, "Code Type ex:CPT  ", 6, 6, TextOf<&TreatmentLine::CodeType>},
    {FieldKind::kText, "Service Code      ", 8, 8, TextOf<&TreatmentLine::ServiceCode>},
    {FieldKind::kText, "Description       ", 17, 17, TextOf<&TreatmentLine::Description>},
    {FieldKind::kText, "Diagnosis code    ", 1, 1, TextOf<&TreatmentLine::DiagnosisCode>},
    {FieldKind::kCharge, "Charges           ", 8, 8, {}},
};
// clang-format on

// Where line `slot` (0..3) of a page stands: two columns of two blocks.
struct LinePlace {
  int label_column, value_column, first_row;
};

// Slots 0 and 1 fill the left column, 2 and 3 the right. Seven fields from row 3 end at row 9, and
// from row 11 at row 17, which keeps row 10 blank and row 19 free for the help text.
LinePlace PlaceOf(int slot) {
  return {slot < 2 ? 3 : 41, slot < 2 ? 23 : 62, slot % 2 == 0 ? 3 : 11};
}

int FirstLine(int part) {
  return (part - 1) * kLinesPerPage;
}

std::string Blanks(int n) {
  return std::string(n, ' ');
}

const pc::KeyWord kPageOneExits[] = {key::kEnter, key::kEsc, key::kF1,  key::kF2,   key::kF3,
                                     key::kF4,    key::kUp,  key::kEnd, key::kDown, key::kPgDn};
const pc::KeyWord kPageTwoExits[] = {key::kEnter, key::kEsc,  key::kF1,  key::kF2,
                                     key::kF3,    key::kF4,   key::kUp,  key::kEnd,
                                     key::kDown,  key::kPgDn, key::kPgUp};

// The charge is parsed from the macro's text: "45" gives 4500 cents, and a text that is no amount
// gives 0.
void FillFromMacro(TreatmentLine& line, const ProviderMacro& macro) {
  line.Location.Assign(macro.Location.View());
  line.CodeType.Assign(macro.CodeType.View());
  line.ServiceCode.Assign(macro.ServiceCode.View());
  line.Description.Assign(macro.Service.View());
  line.Charges = SixByteReal::FromCents(ChargeFromText(macro.Charges.View()));
}

// Unlike a macro fill, this also resets the date and the diagnosis. The blanks match each field's
// width in kLineFields.
void ClearLine(TreatmentLine& line) {
  line.TreatmentDate.Assign("00/00/00");
  line.Location.Assign(Blanks(8));
  line.CodeType.Assign(Blanks(6));
  line.ServiceCode.Assign(Blanks(8));
  line.Description.Assign(Blanks(17));
  line.DiagnosisCode.Assign(Blanks(1));
  line.Charges = SixByteReal{};
}

// Goes through the lines of both pages, not just the one being left. PostTreatmentCharge takes no
// arguments, so the amount and the day are put into shared variables before each call.
void PostCharges(const PatientRecord& record) {
  for (const TreatmentLine& line : record.Treatments) {
    const Cents charges = line.Charges.ToCents();
    if (charges <= 0) continue;
    ChargesPosted = true;
    DebitAmount = charges;
    EntryDayNumber = DateFromPicture(kDatePicture, line.TreatmentDate.View());
    PostTreatmentCharge();
  }
}

}  // namespace

std::array<std::string, 8> TreatmentChargeTexts;

void DrawTreatmentPage(int part) {
  CurrentAttribute = PatientColours[kMessageColour];
  DrawBox(1, 2, 80, 24);
  CurrentAttribute = kAreaAttribute;
  ClearArea(2, 3, 79, 23);
  WriteAt(part == 1 ? " Patient Treatment Input Screen - Part I "
                    : " Patient Treatment Input Screen - Part II ",
          22, 2);
  for (int slot = 0; slot < kLinesPerPage; ++slot) {
    const LinePlace place = PlaceOf(slot);
    // Slot 2 of page II is numbered 4 + 2 + 1 = 7.
    const std::string number = std::to_string(FirstLine(part) + slot + 1);
    for (int i = 0; i < kFieldsPerLine; ++i) {
      const LineField& f = kLineFields[i];
      WriteAt(std::string(f.label) + number + ":" + Blanks(f.blanks), place.label_column,
              place.first_row + i);
    }
  }
  WriteAt("F1 - F4 \"Defined Keys\" Now Active - F4 to CLEAR Block", 3, 19);
  WriteAt("Place CURSOR on LOCATION Field and Press desired F Key for Macro Entry", 3, 20);
  WriteAt("Record     :" + Blanks(13), 3, 21);
}

void ShowTreatmentPage(int part, const PatientRecord& record) {
  for (int slot = 0; slot < kLinesPerPage; ++slot) {
    const int index = FirstLine(part) + slot;
    const TreatmentLine& line = record.Treatments[index];
    // Cut to the 8 positions of the charge field.
    TreatmentChargeTexts[index] = AmountText(line.Charges.ToCents(), 5).substr(0, 8);
    const LinePlace place = PlaceOf(slot);
    for (int i = 0; i < kFieldsPerLine; ++i) {
      const LineField& f = kLineFields[i];
      const int row = place.first_row + i;
      // Blank the value area first, so that a shorter value shown again
      // after a macro or a clear leaves nothing of the older one.
      CurrentAttribute = kAreaAttribute;
      WriteAt(Blanks(f.width), place.value_column, row);
      CurrentAttribute = PatientColours[kNormalColour];
      WriteAt(f.kind == FieldKind::kCharge ? std::string_view(TreatmentChargeTexts[index])
                                           : f.text.view(line),
              place.value_column, row);
    }
  }
  CurrentAttribute = PatientColours[kNormalColour];
  WriteAt("PATIENT --> " + record.FirstName.Str() + " " + record.LastName.Str(), 20, 22);
  // Column 15 is the first after the 12-character "Record" caption that starts in column 3.
  WriteAt(PatientListRef > 0 ? std::to_string(PatientListRef) : Blanks(12), 15, 21);
}

void EditTreatmentPage(int part, PatientRecord& record) {
  ShowBottomLine(part == 1 ? "<PgDn> exits this page  <End> Aborts Editor"
                           : "<PgUp> or <PgDn> exits this page  <End> Aborts Editor");
  const std::span<const pc::KeyWord> exits = part == 1
                                                 ? std::span<const pc::KeyWord>(kPageOneExits)
                                                 : std::span<const pc::KeyWord>(kPageTwoExits);
  // Runs from 0 to 27 over the page: 9 is slot 1, field 2, the code type of the page's second
  // line, at row 11 + 2 = 13.
  int field = 0;
  do {
    const int slot = field / kFieldsPerLine;
    const int index = FirstLine(part) + slot;
    TreatmentLine& line = record.Treatments[index];
    const LineField& f = kLineFields[field % kFieldsPerLine];
    const LinePlace place = PlaceOf(slot);
    const int row = place.first_row + field % kFieldsPerLine;
    switch (f.kind) {
      case FieldKind::kDate:
        EditField(f.text.edit(line), place.value_column, row, f.width, exits, EditExitKey);
        // NormalizeDate works on the shared DateEntryText, so the date is copied there and back.
        DateEntryText = line.TreatmentDate.Str();
        NormalizeDate();
        line.TreatmentDate.Assign(DateEntryText);
        break;
      case FieldKind::kText:
        EditField(f.text.edit(line), place.value_column, row, f.width, exits, EditExitKey);
        break;
      case FieldKind::kCharge:
        EditField(TreatmentChargeTexts[index], place.value_column, row, f.width, exits,
                  EditExitKey);
        // Done on every exit from the field, before the key is looked at, so F1 to F4 pressed here
        // still override the typed charge.
        line.Charges = SixByteReal::FromCents(ChargeFromText(TreatmentChargeTexts[index]));
        break;
    }
    if (EditExitKey == key::kF1 || EditExitKey == key::kF2 || EditExitKey == key::kF3) {
      // The scan codes of F1 to F3 are consecutive, so the difference gives macro 0, 1 or 2.
      FillFromMacro(line, ActiveProvider.Macros[pc::KeyScan(EditExitKey) - pc::KeyScan(key::kF1)]);
      // Showing again also renews TreatmentChargeTexts; without it, the next pass over the charge
      // field would store the old text over the macro's amount.
      ShowTreatmentPage(part, record);
    } else if (EditExitKey == key::kF4) {
      ClearLine(line);
      ShowTreatmentPage(part, record);
    } else if (EditExitKey == key::kEnter || EditExitKey == key::kDown) {
      // Wraps from 27 to 0. Esc has no branch here, so `field` stays and the same field is edited
      // again.
      field = (field + 1) % kFieldsPerPage;
    } else if (EditExitKey == key::kUp) {
      // Adding 27 rather than subtracting 1 keeps the remainder from going negative: 0 leads to
      // 27.
      field = (field + kFieldsPerPage - 1) % kFieldsPerPage;
    }
  } while (EditExitKey != key::kEnd && EditExitKey != key::kPgDn &&
           !(part == 2 && EditExitKey == key::kPgUp));
  // The question comes up only for PgDn on page II. Answering no skips just the posting; the edits
  // stay in `record`.
  if (part == 2 && EditExitKey == key::kPgDn && AskYesNoLine("Update Patient Financial Record?"))
    PostCharges(record);
  ShowBottomLine("");
}

}  // namespace patients
