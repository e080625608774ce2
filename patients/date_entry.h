// The normaliser of typed dates: the treatment pages bring every typed
// treatment date into the form "mm/dd/yy".
#pragma once

#include <string>

namespace patients {

// A typed date of at most 8 characters; NormalizeDate rewrites it in place.
extern std::string DateEntryText;

// Rewrites DateEntryText as "mm/dd/yy":
//  1. The separator is the last of "/", "-", "\" and ":" (in that order) that
//     the text holds. A text with none becomes "  /  /  ", the empty date,
//     which stays as it is.
//  2. A separator at position 2 gets a "0" put in front; one at position 3
//     then ends the month, the first two characters, and the text goes on
//     after it. The same for the day on the rest; what remains is the year.
//  3. Each component is a number (blanks in front are passed over); one that
//     is missing or not a number is 0. Month, day and year are written with
//     two digits each, the last two where a number has more; the month and
//     the day are not checked.
void NormalizeDate();

}  // namespace patients
