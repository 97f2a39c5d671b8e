/*
 * Checks the calendar arithmetic behind dates stored as ticks, ten million to the second from the
 * start of year 1, and the clocks that supply the current time. Known dates, a walk through 400
 * years and rejected inputs cover the conversions between parts, ticks, Unix time and text. The
 * clock tests replace the clock used by the whole program, so the fake one has to be removed
 * before its test returns.
 */
#include "engine/core/Time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

// One moment written as date parts, as ticks and as ini text, so each form can be checked against
// the others. The weekday runs from 0 to 6: 1970.01.01, a Thursday, has 3.
struct KnownDate {
  int y, mo, d, h, mi, s;
  int64_t ticks;
  int dayOfWeek;  // 0 = Monday
  const char* ini;
};

// Ticks worked out from `date -u +%s` of each moment: 621355968000000000 + seconds * 10^7.
const KnownDate kKnownDates[] = {
    {1, 1, 1, 0, 0, 0, 0LL, 0, "0001.01.01-00.00.00"},
    {1600, 2, 29, 6, 0, 0, 504646200000000000LL, 1, "1600.02.29-06.00.00"},
    {1900, 3, 1, 0, 0, 0, 599317056000000000LL, 3, "1900.03.01-00.00.00"},
    {1970, 1, 1, 0, 0, 0, 621355968000000000LL, 3, "1970.01.01-00.00.00"},
    {2000, 2, 29, 12, 34, 56, 630874244960000000LL, 1, "2000.02.29-12.34.56"},
    {2023, 3, 1, 0, 0, 0, 638132256000000000LL, 2, "2023.03.01-00.00.00"},
    {2024, 2, 29, 23, 59, 59, 638448479990000000LL, 3, "2024.02.29-23.59.59"},
    {9999, 12, 31, 23, 59, 59, 3155378975990000000LL, 4, "9999.12.31-23.59.59"},
};

TEST(DateTime, KnownDatesMapToTicksPartsAndIniTextBothWays) {
  for (const KnownDate& k : kKnownDates) {
    SCOPED_TRACE(k.ini);
    const eng::DateTime t = eng::DateTime::fromParts(k.y, k.mo, k.d, k.h, k.mi, k.s);
    EXPECT_EQ(t.ticks, k.ticks);
    // Built from the table's ticks and not from `t`, so the getters are tested apart from
    // fromParts.
    const eng::DateTime back{k.ticks};
    EXPECT_EQ(back.year(), k.y);
    EXPECT_EQ(back.month(), k.mo);
    EXPECT_EQ(back.day(), k.d);
    EXPECT_EQ(back.hour(), k.h);
    EXPECT_EQ(back.minute(), k.mi);
    EXPECT_EQ(back.second(), k.s);
    EXPECT_EQ(back.dayOfWeek(), k.dayOfWeek);
    EXPECT_EQ(back.toIniString(), k.ini);
    eng::DateTime parsed;
    ASSERT_TRUE(eng::DateTime::parse(k.ini, parsed));
    EXPECT_EQ(parsed, t);
  }
}

TEST(DateTime, EveryDayOfFourHundredYearsRoundTrips) {
  // One full Gregorian cycle, including the century years 1700..1900 that are not leap years.
  eng::DateTime t = eng::DateTime::fromParts(1601, 1, 1);
  int expectedDays = 0;
  for (int y = 1601; y <= 2000; ++y) expectedDays += eng::DateTime::isLeapYear(y) ? 366 : 365;
  // 400 * 365 = 146000 days plus 97 leap days: 100 years divisible by 4, less the 4 century years,
  // plus 2000 again.
  EXPECT_EQ(expectedDays, 146097);
  for (int i = 0; i < expectedDays; ++i) {
    const eng::DateTime again = eng::DateTime::fromParts(t.year(), t.month(), t.day());
    // ASSERT stops at the first wrong day; a single mistake could otherwise fail for thousands of
    // days.
    ASSERT_EQ(again, t) << t.toIniString();
    // The walk adds plain ticks, so the calendar code is compared with a simple count of days.
    t = t + eng::Timespan{eng::Timespan::kTicksPerDay};
  }
  EXPECT_EQ(t, eng::DateTime::fromParts(2001, 1, 1));
}

TEST(DateTime, MillisecondsAndUnixTimeConvert) {
  const eng::DateTime t = eng::DateTime::fromParts(2024, 2, 29, 23, 59, 59, 999);
  EXPECT_EQ(t.millisecond(), 999);
  EXPECT_EQ(t.toUnixMillis(), 1709251199999LL);
  // The 999 ms are cut off, not rounded up to the next second.
  EXPECT_EQ(t.toUnixSeconds(), 1709251199LL);
  EXPECT_EQ(eng::DateTime::fromUnixMillis(1709251199999LL), t);
  EXPECT_EQ(eng::DateTime::fromUnixSeconds(0).ticks, eng::DateTime::kUnixEpochTicks);
  // Before 1970 the conversions round down, not toward zero.
  EXPECT_EQ(eng::DateTime{eng::DateTime::kUnixEpochTicks - 1}.toUnixMillis(), -1);
  EXPECT_EQ(eng::DateTime::fromUnixMillis(-1).toUnixMillis(), -1);
}

TEST(DateTime, InvalidPartsGiveZeroTicks) {
  const struct {
    int y, mo, d, h, mi, s;
  } bad[] = {{2023, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2024, 13, 1, 0, 0, 0},
             {2024, 4, 31, 0, 0, 0}, {2024, 1, 1, 24, 0, 0}, {0, 1, 1, 0, 0, 0},
             {2024, 1, 1, 0, 60, 0}, {2024, 1, 0, 0, 0, 0}};
  for (const auto& b : bad) {
    EXPECT_FALSE(eng::DateTime::isValid(b.y, b.mo, b.d, b.h, b.mi, b.s));
    // Zero ticks is also the valid date 0001.01.01, so the result alone does not reveal bad parts;
    // isValid does.
    EXPECT_EQ(eng::DateTime::fromParts(b.y, b.mo, b.d, b.h, b.mi, b.s).ticks, 0);
  }
}

TEST(DateTime, ParseAcceptsIniFormAndTicksAndRejectsTheRest) {
  const struct {
    const char* text;
    bool ok;
    int64_t ticks;
  } cases[] = {
      {"2024.02.29-23.59.59", true, 638448479990000000LL},
      {"  2024.02.29-23.59.59 ", true, 638448479990000000LL},
      {"2024.2.29-23.59.59", true, 638448479990000000LL},
      {"2024.02.29-23.59.59.500", true, 638448479995000000LL},
      {"638448479990000000", true, 638448479990000000LL},
      {"0", true, 0},
      {"", false, 0},
      {"2023.02.29-00.00.00", false, 0},
      {"2024.02.29", false, 0},
      {"2024-02-29 23:59:59", false, 0},
      {"2024.02.29-23.59.59x", false, 0},
      {"2024.02.29-23.59.", false, 0},
      {"-5", false, 0},
      {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // No accepted case yields 42, so finding it afterwards shows that a failed parse leaves the
    // output untouched.
    eng::DateTime out{42};
    EXPECT_EQ(eng::DateTime::parse(c.text, out), c.ok);
    EXPECT_EQ(out.ticks, c.ok ? c.ticks : 42);
  }
}

TEST(Timespan, DifferenceOfDateTimesInUnits) {
  const eng::DateTime a = eng::DateTime::fromParts(2024, 2, 28, 12);
  const eng::DateTime b = eng::DateTime::fromParts(2024, 3, 1, 18);
  const eng::Timespan d = b - a;
  // 2024 is a leap year, so noon on 28 February to 18:00 on 1 March is 2 days and 6 hours, or 54
  // hours.
  EXPECT_DOUBLE_EQ(d.totalDays(), 2.25);
  EXPECT_DOUBLE_EQ(d.totalHours(), 54.0);
  EXPECT_DOUBLE_EQ(d.totalSeconds(), 54.0 * 3600);
  EXPECT_DOUBLE_EQ((a - b).totalHours(), -54.0);
  EXPECT_LT(a, b);
  EXPECT_EQ(a + d, b);
  EXPECT_EQ(eng::Timespan::fromSeconds(1.5).ticks, 15'000'000);
}

TEST(Clock, FakeClockInstalledAndRemoved) {
  eng::FakeClock fake(eng::DateTime::fromParts(2030, 6, 1, 8));
  // The clock is passed by address and `fake` is a local, so it must be uninstalled before this
  // test ends.
  eng::setClock(&fake);
  EXPECT_EQ(eng::clock().utcNow(), eng::DateTime::fromParts(2030, 6, 1, 8));
  EXPECT_EQ(eng::DateTime::utcNow(), eng::DateTime::fromParts(2030, 6, 1, 8));
  // The starting value of monotonic time is not assumed; only the differences from it are checked.
  const double mono = eng::clock().monotonicSeconds();
  fake.advance(90.5);
  // 90.5 s is 1 minute, 30 seconds and 500 ms.
  EXPECT_EQ(eng::clock().utcNow(), eng::DateTime::fromParts(2030, 6, 1, 8, 1, 30, 500));
  EXPECT_DOUBLE_EQ(eng::clock().monotonicSeconds(), mono + 90.5);
  // Setting the wall time does not move monotonic time.
  fake.set(eng::DateTime::fromParts(2020, 1, 1));
  EXPECT_EQ(eng::clock().utcNow(), eng::DateTime::fromParts(2020, 1, 1));
  EXPECT_DOUBLE_EQ(eng::clock().monotonicSeconds(), mono + 90.5);

  eng::setClock(nullptr);
  // The fake clock was last set to 2020, so a time after 2024 shows that the real one is back.
  EXPECT_GT(eng::clock().utcNow(), eng::DateTime::fromParts(2024, 1, 1));
}

TEST(Clock, RealClockAgreesWithSystemTimeAndIsMonotonic) {
  eng::RealClock real;
  const int64_t sys = int64_t(std::time(nullptr));
  const int64_t ours = real.utcNow().toUnixSeconds();
  // The two clocks are read one after the other and cut to whole seconds, so they may differ
  // slightly.
  EXPECT_LE(std::llabs(ours - sys), 2);
  const double m1 = real.monotonicSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const double m2 = real.monotonicSeconds();
  // There is no upper bound, since a sleep may last longer than asked on a busy machine.
  EXPECT_GE(m2 - m1, 0.015);
}

}  // namespace
