// Time as the programs see it: the BIOS tick count, delays, the date and
// time of day. In headless mode all of it runs on the virtual clock, so a
// delay costs no real time.
#pragma once

#include <cstdint>

namespace pc {

struct DateTime {
  int year = 1996, month = 1, day = 2;  // month 1..12, day 1..31
  int day_of_week = 2;                  // 0 = Sunday
  int hour = 9, minute = 0, second = 0, hundredths = 0;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Ticks at 1193182/65536 Hz (about 18.2 a second) since local midnight, as the
// BIOS counts them at 0040:006C; the count wraps to 0 at 1800B0h (midnight).
inline constexpr uint32_t kTicksPerDay = 0x1800B0;
uint32_t BiosTicks();
// Ticks for a time of day in milliseconds since midnight.
uint32_t TicksAt(uint64_t ms_since_midnight);

// Milliseconds that never go back, for measuring intervals across midnight.
uint64_t MonotonicMs();

// Shows the screen, then waits `ms` milliseconds (keys typed meanwhile wait in
// the buffer).
void Delay(int ms);

// The DOS date and time (GetDate/GetTime).
DateTime Now();

// A DateTime with its day of week computed, for a date of the Gregorian calendar.
DateTime MakeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// `t` moved on by `ms` milliseconds, across midnight and month ends.
DateTime AddMilliseconds(const DateTime& t, uint64_t ms);

}  // namespace pc
