#include "patients/date_entry.h"

#include <string_view>

#include "patients/day_number.h"

namespace patients {
namespace {

constexpr std::string_view kEmptyDate = "  /  /  ";

// The value of a component: blanks, then digits to its end; 0 otherwise.
// Only the last two digits are kept, which is all the picture shows.
int ComponentValue(std::string_view text) {
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return 0;
  int value = 0;
  for (char c : text.substr(start)) {
    if (c < '0' || c > '9') return 0;
    value = (value * 10 + (c - '0')) % 100;
  }
  return value;
}

// Takes the leading two-digit component ended by `separator` off `rest`: a
// separator at position 2 first gets a "0" in front. 0 when the separator
// does not then stand at position 3 (the rest is left as it was).
int TakeComponent(std::string& rest, char separator) {
  if (rest.find(separator) == 1) rest.insert(0, "0");
  if (rest.find(separator) != 2) return 0;
  const int value = ComponentValue(std::string_view(rest).substr(0, 2));
  rest.erase(0, 3);
  return value;
}

}  // namespace

std::string DateEntryText;

void NormalizeDate() {
  char separator = '+';
  for (char c : {'/', '-', '\\', ':'})
    if (DateEntryText.find(c) != std::string::npos) separator = c;
  if (separator == '+') DateEntryText = kEmptyDate;
  if (DateEntryText == kEmptyDate) return;

  std::string rest = DateEntryText;
  const int month = TakeComponent(rest, separator);
  const int day = TakeComponent(rest, separator);
  DateEntryText = FillDatePicture(kDatePicture, month, day, ComponentValue(rest));
}

}  // namespace patients
