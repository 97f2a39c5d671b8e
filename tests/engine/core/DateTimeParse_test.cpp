/*
 * Feeds parseDateTime accepted and refused texts and compares the results with
 * DateTime::fromParts. An accepted text has six numbers, or seven with milliseconds; a refused one
 * must leave the output alone.
 */
#include "engine/core/DateTimeParse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DateTimeParse, AcceptedFormsGiveTheWrittenDateAndTime) {
  struct Row {
    std::string text;
    int y, mo, d, h, mi, s, ms;
  };
  // The separators may vary, even two blanks in a row, and a missing seventh number means 0
  // milliseconds. February 29 is accepted because 2024 is a leap year.
  const std::vector<Row> rows = {
      {"2026.12.31-23.59.58", 2026, 12, 31, 23, 59, 58, 0},
      {"2026-12-31 23:59:58", 2026, 12, 31, 23, 59, 58, 0},
      {"2026-12-31 23:59:58.250", 2026, 12, 31, 23, 59, 58, 250},
      {"2024-02-29  01:02:03", 2024, 2, 29, 1, 2, 3, 0},
      {"1970-01-01 00:00:00", 1970, 1, 1, 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    eng::DateTime parsed;
    ASSERT_TRUE(eng::parseDateTime(row.text, parsed));
    EXPECT_EQ(parsed, eng::DateTime::fromParts(row.y, row.mo, row.d, row.h, row.mi, row.s, row.ms));
  }
}

TEST(DateTimeParse, RefusedTextsLeaveTheValue) {
  const std::vector<std::string> refused = {
      "",                          // nothing
      "2026-12-31",                // three numbers
      "2026-12-31 23:59",          // five numbers
      "2026-12-31 23:59:58.1.2",   // eight numbers
      "2026-02-30 00:00:00",       // no such day
      "2026-12-31 24:00:00",       // hour out of range
      "2026-12-31T23:59:58",       // a letter inside a number
      "2026-12-31 23:59:58.1000",  // millisecond out of range
      "99999999999-1-1 0:0:0",     // too many digits
  };
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    // Set anew for each text, so a partly parsed date written before the refusal would show up as
    // a change.
    eng::DateTime kept = eng::DateTime::fromParts(2000, 1, 1);
    EXPECT_FALSE(eng::parseDateTime(text, kept));
    EXPECT_EQ(kept, eng::DateTime::fromParts(2000, 1, 1));
  }
}

}  // namespace
