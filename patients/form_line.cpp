/*
 * Gathers the items of a line in a vector and, on printing, works out each one's room from the
 * column of its successor. Printing leaves the vector as it is, so a line can be printed again.
 */
#include "patients/form_line.h"

#include <algorithm>

#include "patients/print_conventions.h"
#include "patients/prn_file.h"

namespace patients {
namespace {

constexpr int kLastColumn = 80;

}  // namespace

FormLine& FormLine::Text(int column, std::string_view text, int box) {
  items_.push_back({column, std::string(text), box, false, true});
  return *this;
}

FormLine& FormLine::TextIf(bool when, int column, std::string_view text, int box) {
  items_.push_back({column, when ? std::string(text) : std::string(), box, false, when});
  return *this;
}

FormLine& FormLine::Mark(int column, bool when) {
  return TextIf(when, column, "X");
}

FormLine& FormLine::Amount(int column, Cents cents) {
  items_.push_back({column, MoneyText(cents), 0, true, true});
  return *this;
}

void FormLine::Print() const {
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    if (!item.printed) continue;
    // An item at column 10 followed by one at 15 has 5 columns; a last item at 75 has 6, up to
    // column 80.
    const int end = i + 1 < items_.size() ? items_[i + 1].column : kLastColumn + 1;
    // Items out of order would give a negative room, which as a string length would be huge.
    int room = std::max(0, end - item.column);
    if (item.box > 0) room = std::min(room, item.box);
    const bool fits = static_cast<int>(item.text.size()) <= room;
    PrintAt(item.column, item.amount && !fits ? std::string(room, '*') : item.text, room);
  }
}

void FormLine::PrintEnd() const {
  Print();
  PrintLineEnd();
}

void FormLine::PrintClosed(std::string_view blanks) const {
  Print();
  // The return is needed only when the head has left column 1.
  if (!PrnAtLineStart()) PrnWrite("\r");
  PrnWrite(blanks);
  PrintLineEnd();
}

void PrintBlankLine() {
  PrnWrite("  ");
  PrintLineEnd();
}

void PrintTextLine(std::string_view text) {
  PrnWrite(text);
  PrintLineEnd();
}

}  // namespace patients
