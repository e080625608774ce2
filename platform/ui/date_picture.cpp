#include "platform/ui/date_picture.h"

#include <array>
#include <cctype>

namespace ui {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};

std::string Number(int value, size_t width, bool blanks) {
  std::string digits = std::to_string(value);
  if (digits.size() > width) return digits.substr(digits.size() - width);
  return std::string(width - digits.size(), blanks ? ' ' : '0') + digits;
}

std::string Name(std::string_view name, size_t width, bool capitals) {
  std::string out(name.substr(0, width));
  if (capitals)
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out + std::string(width - out.size(), ' ');
}

// Replaces each run of a letter that `value` knows (returning true).
template <typename Value>
std::string Expand(std::string_view picture, Value value) {
  std::string out;
  for (size_t i = 0; i < picture.size();) {
    size_t j = i + 1;
    const char c = picture[i];
    while (j < picture.size() && std::tolower(static_cast<unsigned char>(picture[j])) ==
                                     std::tolower(static_cast<unsigned char>(c)))
      ++j;
    std::string run;
    if (value(c, j - i, run)) {
      out += run;
    } else {
      out.append(picture.substr(i, j - i));
    }
    i = j;
  }
  return out;
}

}  // namespace

std::string TodayString(std::string_view picture, const pc::DateTime& t) {
  return Expand(picture, [&](char c, size_t n, std::string& run) {
    const bool upper = std::isupper(static_cast<unsigned char>(c));
    switch (std::tolower(static_cast<unsigned char>(c))) {
      case 'n':
        run = Name(kMonths[static_cast<size_t>(t.month - 1)], n, upper);
        return true;
      case 'w':
        run = Name(kDays[static_cast<size_t>(t.day_of_week)], n, upper);
        return true;
      case 'd':
        run = Number(t.day, n, upper);
        return true;
      case 'm':
        run = Number(t.month, n, upper);
        return true;
      case 'y':
        run = Number(t.year, n, upper);
        return true;
      default:
        return false;
    }
  });
}

std::string NowString(std::string_view picture, const pc::DateTime& t) {
  return Expand(picture, [&](char c, size_t n, std::string& run) {
    const bool upper = std::isupper(static_cast<unsigned char>(c));
    switch (std::tolower(static_cast<unsigned char>(c))) {
      case 'h': {
        const int h = t.hour % 12;
        run = Number(h == 0 ? 12 : h, n, upper);
        return true;
      }
      case 'm':
        run = Number(t.minute, n, upper);
        return true;
      case 's':
        run = Number(t.second, n, upper);
        return true;
      case 't':
        run = std::string(n, t.hour < 12 ? 'a' : 'p');
        return true;
      case 'e':
        run = std::string(n, 'm');
        return true;
      default:
        return false;
    }
  });
}

}  // namespace ui
