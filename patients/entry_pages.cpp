/*
 * Takes a patient record through its entry pages: each is drawn as a frame, filled with the
 * record's values, then edited field by field in the record itself. Drawing must come first,
 * because showing repaints only the values and the record and provider numbers, not the labels.
 * The key that ended the last field, kept in the shared EditExitKey, steers both the walk within a
 * page and the step between pages.
 */
#include "patients/entry_pages.h"

#include <algorithm>
#include <string>

#include "patients/field_editor.h"
#include "patients/patient_list_position.h"
#include "patients/practice_screen.h"
#include "patients/text_helpers.h"

namespace patients {
namespace {

namespace key = pc::key;

constexpr int kLabelColumn = 3;
constexpr std::string_view kRecordLabel = "Record     :";
constexpr std::string_view kProviderLabel = "Provider ID:";
constexpr int kProviderRow = 22;
// Both labels have 12 characters and start at column 3, so their values start at 15.
constexpr int kRecordColumn = 15;  // of the record number and the provider number

constexpr pc::KeyWord kFirstPageExits[] = {key::kEnter, key::kEsc,  key::kUp,
                                           key::kEnd,   key::kDown, key::kPgDn};
constexpr pc::KeyWord kOtherPageExits[] = {key::kEnter, key::kEsc,  key::kUp,  key::kEnd,
                                           key::kDown,  key::kPgDn, key::kPgUp};

std::string Blanks(int n) {
  return std::string(n, ' ');
}

// "SAME" in the first field copies the source page's fields, field for field.
void CopySame(const EntryPageTable& page, PatientRecord& record) {
  // The bound is the insured's page: page 3 has 15 fields, so the last two of page 1's 17 are not
  // copied.
  for (size_t i = 0; i < page.fields.size(); ++i)
    page.fields[i].field.edit(record).Assign(page.same_source->fields[i].field.view(record));
}

bool LeavesPage(pc::KeyWord k) {
  return k == key::kEnd || k == key::kPgDn || k == key::kPgUp;
}

}  // namespace

void DrawEntryPage(int page) {
  const EntryPageTable& t = EntryPageTableOf(page);
  CurrentAttribute = PatientColours[kMessageColour];
  DrawBox(1, 2, 80, 24);
  CurrentAttribute = PatientColours[kLabelColour];
  // Clearing starts at row 3, below the box's top edge on row 2, which then takes the title.
  ClearArea(2, 3, 79, 23);
  WriteAt(t.title, t.title_column, 2);
  for (const PageField& f : t.fields)
    WriteAt(std::string(f.label) + Blanks(f.blanks), kLabelColumn, f.row);
  for (const PageLegend& l : t.legend) WriteAt(l.text, kLabelColumn, l.row);
  WriteAt(std::string(kRecordLabel) + Blanks(13), kLabelColumn, t.record_row);
  if (page == 1) WriteAt(std::string(kProviderLabel) + Blanks(3), kLabelColumn, kProviderRow);
}

void ShowEntryPage(int page, const PatientRecord& record) {
  const EntryPageTable& t = EntryPageTableOf(page);
  // The value area is blanked first, as the frame left it, so that a value
  // shown again after a change never stands over the rest of an older one.
  for (const PageField& f : t.fields) {
    CurrentAttribute = PatientColours[kLabelColour];
    // The wider of the two counts: "Health Care Mgr." has 28 blanks but a width of 30, so 30 are
    // cleared.
    WriteAt(Blanks(std::max(f.blanks, f.width)), t.value_column, f.row);
    CurrentAttribute = PatientColours[kNormalColour];
    WriteAt(f.field.view(record), t.value_column, f.row);
  }
  CurrentAttribute = PatientColours[kNormalColour];
  if (page == 1) WriteAt(record.ProvNum.View(), kRecordColumn, kProviderRow);
  WriteAt(PatientListRef > 0 ? std::to_string(PatientListRef) : Blanks(12), kRecordColumn,
          t.record_row);
}

void EditEntryPage(int page, PatientRecord& record) {
  const EntryPageTable& t = EntryPageTableOf(page);
  const bool first = page == 1;
  ShowBottomLine(first ? "<PgDn> exits this page   <End> aborts editor"
                       : "<PgUp> or <PgDn> exits this page  <End> Aborts Editor");
  const std::span<const pc::KeyWord> exits = first ? std::span<const pc::KeyWord>(kFirstPageExits)
                                                   : std::span<const pc::KeyWord>(kOtherPageExits);
  const int count = static_cast<int>(t.fields.size());
  int field = 0;
  do {
    const PageField& f = t.fields[field];
    EditField(f.field.edit(record), t.value_column, f.row, f.width, exits, EditExitKey);
    if (EditExitKey == key::kEnter || EditExitKey == key::kDown) {
      // Up does not trigger the copy. The copy also replaces the word "SAME" itself, so the page
      // is shown again.
      if (field == 0 && t.same_source != nullptr && UpCaseText(f.field.view(record)) == "SAME") {
        CopySame(t, record);
        ShowEntryPage(page, record);
      }
      field = (field + 1) % count;
    } else if (EditExitKey == key::kUp) {
      // Adding count - 1 avoids a negative index: from field 0 of 15 it gives 14.
      field = (field + count - 1) % count;
    }
  } while (!LeavesPage(EditExitKey));
  ShowBottomLine("");
}

bool EditEntryPages(PatientRecord& record) {
  for (int page = 1; page <= kEntryPageCount;) {
    DrawEntryPage(page);
    ShowEntryPage(page, record);
    EditEntryPage(page, record);
    // Edits made so far are already in `record`; the caller must drop them.
    if (EditExitKey == key::kEnd) return false;
    // PgDn on page 8 makes 9, which ends the loop; page 1 has no PgUp among its exits.
    page += EditExitKey == key::kPgDn ? 1 : -1;
  }
  return true;
}

}  // namespace patients
