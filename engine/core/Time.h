// Date, time and clocks.
//
// DateTime counts ticks of 100 ns since 0001-01-01 00:00:00 UTC in the proleptic Gregorian
// calendar; Timespan is a signed tick difference. Both are plain values.
//
// Clock is the seam for the time of the process: code asks eng::clock() for the UTC time and a
// monotonic second count instead of reading the system directly, so tests install a FakeClock
// with setClock() and move time by hand. The installed clock is read through an atomic pointer;
// the caller of setClock() keeps the clock object alive until it is replaced. Both shipped
// clocks may be read from any thread.
#pragma once

#include <compare>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace eng {

struct Timespan {
  static constexpr int64_t kTicksPerMillisecond = 10'000;
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  static constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
  static constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
  static constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;

  int64_t ticks = 0;

  static Timespan fromSeconds(double seconds);
  static Timespan fromMilliseconds(int64_t ms) { return Timespan{ms * kTicksPerMillisecond}; }

  double totalMilliseconds() const { return double(ticks) / double(kTicksPerMillisecond); }
  double totalSeconds() const { return double(ticks) / double(kTicksPerSecond); }
  double totalMinutes() const { return double(ticks) / double(kTicksPerMinute); }
  double totalHours() const { return double(ticks) / double(kTicksPerHour); }
  double totalDays() const { return double(ticks) / double(kTicksPerDay); }

  friend auto operator<=>(const Timespan&, const Timespan&) = default;
  friend Timespan operator+(Timespan a, Timespan b) { return Timespan{a.ticks + b.ticks}; }
  friend Timespan operator-(Timespan a, Timespan b) { return Timespan{a.ticks - b.ticks}; }
  friend Timespan operator-(Timespan a) { return Timespan{-a.ticks}; }
};

struct DateTime {
  // Ticks of 1970-01-01 00:00:00 UTC.
  static constexpr int64_t kUnixEpochTicks = 621355968000000000LL;

  int64_t ticks = 0;

  static DateTime fromUnixMillis(int64_t ms);
  static DateTime fromUnixSeconds(int64_t seconds);
  int64_t toUnixMillis() const;
  // Whole seconds since 1970 (rounded down).
  int64_t toUnixSeconds() const;

  // Year 1..9999, month 1..12, day 1..days in that month, hour 0..23, minute and second 0..59,
  // millisecond 0..999.
  static bool isValid(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                      int millisecond = 0);
  // The date-time of these parts; DateTime{} (ticks 0) when they are not valid.
  static DateTime fromParts(int year, int month, int day, int hour = 0, int minute = 0,
                            int second = 0, int millisecond = 0);
  static bool isLeapYear(int year);
  static int daysInMonth(int year, int month);

  int year() const;
  int month() const;
  int day() const;
  int hour() const;
  int minute() const;
  int second() const;
  int millisecond() const;
  // 0 = Monday .. 6 = Sunday.
  int dayOfWeek() const;
  // Date part only (midnight of the same day).
  DateTime date() const { return DateTime{ticks - ticks % Timespan::kTicksPerDay}; }

  // "yyyy.mm.dd-hh.mm.ss" (how settings files store date-times).
  std::string toIniString() const;
  // "yyyy.mm.dd-hh.mm.ss" (with an optional ".mmm" millisecond part), or the ticks as a
  // decimal number. False (out unchanged) for anything else or an invalid date.
  static bool parse(std::string_view text, DateTime& out);

  // The process clock's current UTC time (eng::clock().utcNow()).
  static DateTime utcNow();

  friend auto operator<=>(const DateTime&, const DateTime&) = default;
  friend Timespan operator-(DateTime a, DateTime b) { return Timespan{a.ticks - b.ticks}; }
  friend DateTime operator+(DateTime a, Timespan b) { return DateTime{a.ticks + b.ticks}; }
  friend DateTime operator-(DateTime a, Timespan b) { return DateTime{a.ticks - b.ticks}; }
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime utcNow() = 0;
  // Seconds from an arbitrary origin that never jump backwards.
  virtual double monotonicSeconds() = 0;
};

// The system's clocks.
class RealClock : public Clock {
 public:
  DateTime utcNow() override;
  double monotonicSeconds() override;
};

// A clock that moves only when told. Thread-safe.
class FakeClock : public Clock {
 public:
  // Starts at 2024-01-01 00:00:00 UTC with a monotonic time of 1000 s.
  FakeClock();
  explicit FakeClock(DateTime start);

  DateTime utcNow() override;
  double monotonicSeconds() override;

  // Sets the wall time; the monotonic time is not changed.
  void set(DateTime now);
  // Moves both the wall time and the monotonic time forward.
  void advance(double seconds);

 private:
  std::mutex mutex_;
  DateTime now_;
  double mono_ = 1000.0;
};

// The process clock (a RealClock unless a test installed another).
Clock& clock();
// Installs `c` as the process clock; nullptr restores the real one.
void setClock(Clock* c);

}  // namespace eng
