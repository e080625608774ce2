// The scrolling list of a practice module (the patient list, the therapist
// list): one key of its keyed file on the index browser, rows 4 to 23 below
// a column header on row 3, with the mode of the module's next Enter on the
// message line. Enter on a row runs the module's operation; Esc leaves.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "keyfile/browser/browse.h"
#include "keyfile/keyfile.h"
#include "patients/practice_file.h"
#include "patients/practice_screen.h"

namespace patients {

// What each of the 20 rows shows now, so that an unchanged row is not drawn
// again.
class ListRowCache {
 public:
  // Every row drawn once more.
  void Reset();
  // True when row n (1..20) already shows this; otherwise it is recorded.
  bool Unchanged(int n, keyfile::RecordRef ref, int offset, bool highlighted);

 private:
  struct Entry {
    keyfile::RecordRef ref = -2;  // a ref no row can have
    int offset = 0;
    bool highlighted = false;
  };
  std::array<Entry, 20> entries_;
};

// Draws one row of a list from column 2, 78 wide, from its line's position
// offset + 1 (the offset capped at 17); with row 1 also the column header on
// row 3.
void DrawListRow(ListRowCache& cache, std::string_view header, const PracticeColours& colours,
                 const keyfile::BrowserRow& row, int n, int first_row, bool highlight,
                 int& offset);

// The line of a row whose record met a lock: "**   " across the row.
std::string LockedRowLine();

// Clicks on row 25 give the commands of the function-key zones (columns 3-8
// 30, 10-15 31, 17-23 32, 25-30 33, 32-40 34, 42-49 36, 51-57 37, 59-69 28)
// and of quit (71-78); other clicks change nothing.
void MapBottomLineClick(uint8_t column, uint8_t row, uint8_t& command);

// True when the template field is empty or the field, upper-cased, begins
// with it upper-cased.
bool PrefixMatch(std::string_view template_field, std::string_view field);

// What the list does after its module ran an operation.
enum class AfterSelect : uint8_t {
  kStay,       // the list again, on the entry last highlighted
  kStayAtTop,  // the list again, the current entry on its top row
  kLeave,      // back to the menu
};

struct PracticeList {
  PracticeFile& file;
  int32_t reserve;  // heap the page cache leaves free
  const PracticeColours& colours;
  void (*draw_header)(std::string_view mode);
  std::string_view title;   // of the list's title row
  std::string_view header;  // the column header
  bool bind_f6;
  std::span<uint8_t> record;  // the browser's record buffer
  keyfile::RecordRef& ref;
  int16_t& key_number;
  keyfile::KeyString& key;
  // The message line of the current mode (empty: the row is left as it is).
  std::function<std::string_view()> mode_line;
  keyfile::BrowseLineProc line;
  std::string_view none_for_provider;  // the filtered list is empty
  std::string_view adding;             // shown as that empty list turns into an add
  // Switches the provider filter.
  std::function<void(bool on)> set_filter;
  // Enter on a row (the record in `record`), or the add an empty list forces
  // (`forced_add`, MenuAction then 2).
  std::function<AfterSelect(bool forced_add)> select;
};

// The list from the engine's start to the file's close: the page cache, the
// file opened, the browser set up, the list shown until Esc. Fatal file and
// disk failures end the program.
void RunPracticeList(PracticeList& list);

}  // namespace patients
