/*
 * Converts between tick counts, calendar parts, Unix times and text, and supplies the process
 * clock. Calendar getters split ticks into a day number and a time of day by floor division; the
 * day number then goes through civilFromDays, while fromParts takes the reverse way through
 * daysFromCivil. Text parsing checks the parts before building a value. Current time passes
 * through clock(), which picks the installed clock or falls back to one shared RealClock.
 */
#include "engine/core/Time.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/core/Strings.h"

namespace eng {

namespace {

// Links the two day origins: times kTicksPerDay it equals DateTime::kUnixEpochTicks, so the two
// constants must stay in step.
constexpr int64_t kDaysFrom0001To1970 = 719162;

// Days since 1970-01-01 of a proleptic Gregorian date (valid for every year 1..9999).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the very end; January and February
  // therefore belong to the year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  // Gives the day within the March-based year, from 0. For 1970-01-01 the year is 1969 and this is
  // 306; era 4 and doe 135080 then add up to 719468, so the result is day 0.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

struct Civil {
  int year;
  int month;
  int day;
};

// Inverse of daysFromCivil.
Civil civilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  // Removes the leap days gathered so far within the 400-year era, so the division by 365 gives
  // the year of the era, 0 to 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March as 0, so 10 and 11 are January and February, and the return below
  // adds back the year they borrowed.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return Civil{int(y + (m <= 2)), int(m), int(d)};
}

// Floor division for the negative tick values of dates before 1970 and garbage values.
int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  // C++ division rounds towards zero, so an inexact negative quotient needs one less: -1 / 10000
  // gives 0, but the floor is -1. One tick before 1970 thus lands in the millisecond before it.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// For a positive b the result lies in 0 to b - 1 even when a is negative, which keeps hours and
// minutes from going negative.
int64_t floorMod(int64_t a, int64_t b) {
  return a - floorDiv(a, b) * b;
}

Civil civilOf(int64_t ticks) {
  // Whole days since 0001-01-01 are shifted to days since 1970, the origin civilFromDays expects.
  return civilFromDays(floorDiv(ticks, Timespan::kTicksPerDay) - kDaysFrom0001To1970);
}

int64_t timeOfDay(int64_t ticks) {
  return floorMod(ticks, Timespan::kTicksPerDay);
}

RealClock& realClock() {
  static RealClock c;
  return c;
}

// Null means no clock is installed, so clock() works before setClock() has been called.
std::atomic<Clock*> g_clock{nullptr};

// Reads a run of decimal digits; false when there is none or it is too long.
bool readNumber(std::string_view s, std::size_t& pos, int& out) {
  const std::size_t start = pos;
  int v = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    // Nine digits give at most 999999999, which fits in an int, so v cannot overflow. A tenth
    // digit fails the read and leaves out unchanged.
    if (pos - start >= 9) return false;
    v = v * 10 + (s[pos] - '0');
    ++pos;
  }
  if (pos == start) return false;
  out = v;
  return true;
}

bool expect(std::string_view s, std::size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

Timespan Timespan::fromSeconds(double seconds) {
  // Rounds to the nearest tick instead of cutting off, so a product just below a whole tick is not
  // lost.
  return Timespan{int64_t(std::llround(seconds * double(kTicksPerSecond)))};
}

DateTime DateTime::fromUnixMillis(int64_t ms) {
  return DateTime{kUnixEpochTicks + ms * Timespan::kTicksPerMillisecond};
}

DateTime DateTime::fromUnixSeconds(int64_t seconds) {
  return DateTime{kUnixEpochTicks + seconds * Timespan::kTicksPerSecond};
}

int64_t DateTime::toUnixMillis() const {
  return floorDiv(ticks - kUnixEpochTicks, Timespan::kTicksPerMillisecond);
}

int64_t DateTime::toUnixSeconds() const {
  return floorDiv(ticks - kUnixEpochTicks, Timespan::kTicksPerSecond);
}

bool DateTime::isLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DateTime::daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Guards the table index below; the 0 also means that no day fits such a month.
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool DateTime::isValid(int year, int month, int day, int hour, int minute, int second,
                       int millisecond) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= daysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
         minute <= 59 && second >= 0 && second <= 59 && millisecond >= 0 && millisecond <= 999;
}

DateTime DateTime::fromParts(int year, int month, int day, int hour, int minute, int second,
                             int millisecond) {
  if (!isValid(year, month, day, hour, minute, second, millisecond)) return DateTime{};
  // daysFromCivil counts from 1970, so the offset moves the result back to the tick origin. The
  // tick constants are 64-bit, which keeps the products below from overflowing int.
  const int64_t days = daysFromCivil(year, unsigned(month), unsigned(day)) + kDaysFrom0001To1970;
  return DateTime{days * Timespan::kTicksPerDay + hour * Timespan::kTicksPerHour +
                  minute * Timespan::kTicksPerMinute + second * Timespan::kTicksPerSecond +
                  millisecond * Timespan::kTicksPerMillisecond};
}

int DateTime::year() const {
  return civilOf(ticks).year;
}
int DateTime::month() const {
  return civilOf(ticks).month;
}
int DateTime::day() const {
  return civilOf(ticks).day;
}
int DateTime::hour() const {
  return int(timeOfDay(ticks) / Timespan::kTicksPerHour);
}
int DateTime::minute() const {
  // The division gives minutes since midnight and the remainder drops full hours: 01:02 is 62
  // minutes, giving 2.
  return int(timeOfDay(ticks) / Timespan::kTicksPerMinute % 60);
}
int DateTime::second() const {
  return int(timeOfDay(ticks) / Timespan::kTicksPerSecond % 60);
}
int DateTime::millisecond() const {
  return int(timeOfDay(ticks) / Timespan::kTicksPerMillisecond % 1000);
}
int DateTime::dayOfWeek() const {
  // 0001-01-01 was a Monday.
  return int(floorMod(floorDiv(ticks, Timespan::kTicksPerDay), 7));
}

std::string DateTime::toIniString() const {
  const Civil c = civilOf(ticks);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d.%02d.%02d-%02d.%02d.%02d", c.year, c.month, c.day, hour(),
                minute(), second());
  return buf;
}

bool DateTime::parse(std::string_view text, DateTime& out) {
  const std::string t = trim(text);
  const std::string_view s(t);
  if (s.empty()) return false;
  // Text made of digits alone is a tick count, so "2024" means 2024 ticks and not a year.
  if (s.find_first_not_of("0123456789") == std::string_view::npos) {
    int64_t v = 0;
    if (!parseInt64(s, v)) return false;
    out = DateTime{v};
    return true;
  }
  std::size_t pos = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
  // The reads share pos and must run in this order; the first mismatch stops the chain. Digit
  // counts are not fixed, so "2024.1.5-3.4.5" is accepted too.
  if (!readNumber(s, pos, y) || !expect(s, pos, '.') || !readNumber(s, pos, mo) ||
      !expect(s, pos, '.') || !readNumber(s, pos, d) || !expect(s, pos, '-') ||
      !readNumber(s, pos, h) || !expect(s, pos, '.') || !readNumber(s, pos, mi) ||
      !expect(s, pos, '.') || !readNumber(s, pos, sec)) {
    return false;
  }
  if (pos < s.size() && !(expect(s, pos, '.') && readNumber(s, pos, ms))) return false;
  // Leftover text is refused. Validity is checked before fromParts because its ticks 0 for bad
  // parts would look the same as the real date 0001-01-01.
  if (pos != s.size() || !isValid(y, mo, d, h, mi, sec, ms)) return false;
  out = fromParts(y, mo, d, h, mi, sec, ms);
  return true;
}

DateTime DateTime::utcNow() {
  return clock().utcNow();
}

DateTime RealClock::utcNow() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
  // One microsecond is ten ticks of 100 ns.
  return DateTime{DateTime::kUnixEpochTicks + us * 10};
}

double RealClock::monotonicSeconds() {
  // steady_clock is not moved by changes to the system time, so differences between two readings
  // stay usable as durations.
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(now).count();
}

FakeClock::FakeClock() : now_(DateTime::fromParts(2024, 1, 1)) {}

FakeClock::FakeClock(DateTime start) : now_(start) {}

DateTime FakeClock::utcNow() {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

double FakeClock::monotonicSeconds() {
  std::lock_guard<std::mutex> lock(mutex_);
  return mono_;
}

void FakeClock::set(DateTime now) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_ = now;
}

void FakeClock::advance(double seconds) {
  // One lock covers both updates, so no reader runs between them. The wall time moves by whole
  // ticks, while the monotonic time adds the seconds as given.
  std::lock_guard<std::mutex> lock(mutex_);
  now_ = now_ + Timespan::fromSeconds(seconds);
  mono_ += seconds;
}

Clock& clock() {
  // The acquire load pairs with the release store in setClock(), so a thread that sees the new
  // pointer also sees the clock's construction.
  Clock* c = g_clock.load(std::memory_order_acquire);
  return c ? *c : realClock();
}

void setClock(Clock* c) {
  g_clock.store(c, std::memory_order_release);
}

}  // namespace eng
