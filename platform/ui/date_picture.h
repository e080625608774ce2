// The toolkit's date and time pictures.
//
// A run of one picture letter is replaced by its value, right-aligned in the
// run's width (a longer value keeps its last digits). Lower-case letters fill
// numbers with zeros; a run whose first letter is upper case fills with
// blanks instead. N and W give the English month and weekday names cut to
// the run, in capitals when the letters are capitals. Other characters stay.
//
// Date pictures: N month name, W weekday, d day, M/m month number, y year.
// Time pictures: h hour (12-hour clock: 0 is 12), m minutes, s seconds,
// t "a" before noon and "p" after, e "m".
#pragma once

#include <string>
#include <string_view>

#include "platform/pc/clock.h"

namespace ui {

std::string TodayString(std::string_view picture, const pc::DateTime& t);
std::string NowString(std::string_view picture, const pc::DateTime& t);

}  // namespace ui
