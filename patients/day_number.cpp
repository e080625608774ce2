#include "patients/day_number.h"

#include "platform/pc/clock.h"

namespace patients {
namespace {

// Days from 1 March of year 0 of the proleptic Gregorian calendar: 400-year
// eras of 146097 days, each year starting in March so that the leap day ends it.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = y / 400;
  const int64_t year_of_era = y - era * 400;
  const int64_t day_of_year = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The run of `letter` in the picture: where it starts and how long it is.
struct Run {
  size_t start = std::string_view::npos;
  size_t length = 0;
};

Run FindRun(std::string_view picture, char letter) {
  Run run;
  run.start = picture.find(letter);
  if (run.start == std::string_view::npos) return run;
  while (run.start + run.length < picture.size() && picture[run.start + run.length] == letter)
    ++run.length;
  return run;
}

// The number in the text's positions of `run`: blanks, then at least one
// digit, nothing else; -1 otherwise (a position past the text is a blank).
int RunNumber(std::string_view text, const Run& run) {
  if (run.start == std::string_view::npos) return -1;
  int value = 0;
  bool digits = false;
  for (size_t i = run.start; i < run.start + run.length; ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    if (c == ' ' && !digits) continue;
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    digits = true;
  }
  return digits ? value : -1;
}

}  // namespace

DayNumber DayNumberOf(int year, int month, int day) {
  if (year < 1600 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return kNoDay;
  return static_cast<DayNumber>(DaysFromCivil(year, month, day) - DaysFromCivil(1600, 1, 1));
}

bool DateOfDayNumber(DayNumber day, int& year, int& month, int& day_of_month) {
  if (day < 0 || day > DayNumberOf(9999, 12, 31)) return false;
  // The inverse of DaysFromCivil, on days from 1 March of year 0.
  const int64_t z = day + DaysFromCivil(1600, 1, 1);
  const int64_t era = z / 146097;
  const int64_t day_of_era = z - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t mp = (5 * day_of_year + 2) / 153;
  day_of_month = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(year_of_era + era * 400 + (month <= 2));
  return true;
}

std::string DayNumberText(DayNumber day) {
  int year = 0, month = 0, day_of_month = 0;
  if (!DateOfDayNumber(day, year, month, day_of_month)) return "  /  /  ";
  return FillDatePicture(kDatePicture, month, day_of_month, year);
}

int FullYear(int two_digit_year, int current_year) {
  const int lowest = current_year - 79;
  int year = lowest - lowest % 100 + two_digit_year;
  if (year < lowest) year += 100;
  return year;
}

DayNumber DateFromPicture(std::string_view picture, std::string_view text) {
  const Run month_run = FindRun(picture, 'm'), day_run = FindRun(picture, 'd'),
            year_run = FindRun(picture, 'y');
  const int month = RunNumber(text, month_run), day = RunNumber(text, day_run);
  int year = RunNumber(text, year_run);
  if (month < 0 || day < 0 || year < 0) return kNoDay;
  if (year_run.length == 2) year = FullYear(year, pc::Now().year);
  return DayNumberOf(year, month, day);
}

std::string FillDatePicture(std::string_view picture, int month, int day, int year) {
  std::string text(picture);
  for (auto [letter, value] : {std::pair{'m', month}, {'d', day}, {'y', year}}) {
    const Run run = FindRun(picture, letter);
    if (run.start == std::string_view::npos) continue;
    int rest = value < 0 ? -value : value;
    for (size_t i = run.length; i-- > 0; rest /= 10)
      text[run.start + i] = static_cast<char>('0' + rest % 10);
  }
  return text;
}

}  // namespace patients
