#include "platform/pc/clock.h"

#include "platform/pc/backend.h"

namespace pc {
namespace {

// Days from 1970-01-01 to a date of the Gregorian calendar, and back.
int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

DateTime MakeDateTime(int year, int month, int day, int hour, int minute, int second) {
  DateTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.hundredths = 0;
  int64_t days = DaysFromCivil(year, month, day);
  t.day_of_week = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  return t;
}

DateTime AddMilliseconds(const DateTime& t, uint64_t ms) {
  uint64_t day_ms = ((t.hour * 60ull + t.minute) * 60 + t.second) * 1000 + t.hundredths * 10ull;
  uint64_t total = day_ms + ms;
  int64_t days = DaysFromCivil(t.year, t.month, t.day) + static_cast<int64_t>(total / 86400000);
  uint64_t rest = total % 86400000;
  DateTime out;
  CivilFromDays(days, out.year, out.month, out.day);
  out.day_of_week = static_cast<int>(((days % 7) + 11) % 7);
  out.hour = static_cast<int>(rest / 3600000);
  out.minute = static_cast<int>(rest / 60000 % 60);
  out.second = static_cast<int>(rest / 1000 % 60);
  out.hundredths = static_cast<int>(rest / 10 % 100);
  return out;
}

uint32_t TicksAt(uint64_t ms_since_midnight) {
  // The timer runs at 1193182 / 65536 Hz, which would make a day two ticks
  // longer than the BIOS counts before it wraps at 1800B0h; the day is
  // spread over exactly 1800B0h ticks, so the count rises to midnight and
  // wraps there.
  uint64_t ticks = (ms_since_midnight % 86400000) * kTicksPerDay / 86400000;
  return static_cast<uint32_t>(ticks);
}

uint32_t BiosTicks() {
  DateTime t = TheBackend().LocalTime();
  uint64_t ms = ((t.hour * 60ull + t.minute) * 60 + t.second) * 1000 + t.hundredths * 10ull;
  return TicksAt(ms);
}

uint64_t MonotonicMs() {
  return TheBackend().MonotonicMs();
}

void Delay(int ms) {
  if (ms <= 0) return;
  TheBackend().Present();
  TheBackend().Sleep(ms);
}

DateTime Now() {
  return TheBackend().LocalTime();
}

}  // namespace pc
