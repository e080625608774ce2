// Dates as the practice files keep them: day numbers counted from 1 January
// 1600 (day 0) on the Gregorian calendar, -1 for no date; and the date
// pictures ("mm/dd/yy") through which texts become day numbers.
//
// Two-digit years: a date text keeps the two digits it was typed with, but
// wherever one becomes a day number its century is the one that puts the
// year in [current year - 79, current year + 20]. A file of the 1990s keeps
// its meaning, and a charge typed today ages from today.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace patients {

using DayNumber = int32_t;
inline constexpr DayNumber kNoDay = -1;

// The picture of every date text of the practice files.
inline constexpr std::string_view kDatePicture = "mm/dd/yy";

// The day number of a date, or kNoDay unless 1600 <= year <= 9999, the month
// is 1..12 and the day exists in that month.
DayNumber DayNumberOf(int year, int month, int day);

// The date of a day number (the inverse of DayNumberOf); false for a day
// number below 0 (kNoDay) or past 31 December 9999.
bool DateOfDayNumber(DayNumber day, int& year, int& month, int& day_of_month);

// The day number as "mm/dd/yy"; blanks in place of the digits for one that
// is no date.
std::string DayNumberText(DayNumber day);

// The full year of a two-digit year (0..99) by the window above.
int FullYear(int two_digit_year, int current_year);

// The day number of `text` read by `picture`, in which runs of m, d and y
// stand for the month, the day and the year and any other character is
// passed over. A component is digits, with blanks allowed only in front; a
// two-letter year takes its century from the window (the year of the
// machine's clock). kNoDay when a component is not a number or the date does
// not exist.
DayNumber DateFromPicture(std::string_view picture, std::string_view text);

// `picture` with its runs of m, d and y replaced by the month, the day and
// the year, zero-filled, each cut to its last digits where the run is
// shorter (1991 in yy gives 91).
std::string FillDatePicture(std::string_view picture, int month, int day, int year);

}  // namespace patients
