// The entry pages as data: what each page draws and which record fields it
// edits where.
#pragma once

#include <span>
#include <string_view>

#include "patients/counted_string.h"
#include "patients/patient_record.h"
#include "patients/text_access.h"

namespace patients {

inline constexpr int kEntryPageCount = 8;

// One field of a page: its row, its label (written at column 3 and followed
// by `blanks` blanks, which clear the value area), its editing width and the
// record field it edits.
struct PageField {
  int row;
  std::string_view label;
  int blanks;
  int width;
  TextAccess<PatientRecord> field;
};

// A text written at column 3 of its row like a label.
struct PageLegend {
  int row;
  std::string_view text;
};

struct EntryPageTable {
  std::string_view title;
  int title_column;
  int value_column;
  int record_row;  // of the "Record     :" label and the record number
  std::span<const PageField> fields;
  std::span<const PageLegend> legend;
  // Page 3 and page 4: the page whose fields "SAME" copies, field for field.
  const EntryPageTable* same_source;
};

// Page 1..8.
const EntryPageTable& EntryPageTableOf(int page);

}  // namespace patients
