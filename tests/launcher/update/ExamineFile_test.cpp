// The examine file's version: a number that fits 64 bits, found by name ignoring case.
#include "launcher/update/ExamineFile.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"

namespace {

TEST(ExamineFile, ReadsTheVersionOnlyWhenItIsANumberInTheSixtyFourBitRange) {
  // Fractions are cut toward zero, so -3.9 reads as -3, and the first key that matches without
  // regard to case wins. 9223372036854775808 is one above INT64_MAX and refused, while its
  // negative is exactly INT64_MIN and fits.
  const struct {
    const char* body;
    EExamineFile result;
    int64_t version;  // when read
    // Separates the two kinds of NoVersion: a missing or null version is silent, a wrong type or
    // an out-of-range number is logged.
    bool refusalLine;
  } cases[] = {
      {R"({"LauncherVersion":3})", EExamineFile::Version, 3, false},
      {R"({"launcherVERSION":3,"LauncherVersion":4})", EExamineFile::Version, 3, false},
      {R"({"LauncherVersion":3.9})", EExamineFile::Version, 3, false},
      {R"({"LauncherVersion":-3.9})", EExamineFile::Version, -3, false},
      {R"({"LauncherVersion":-1})", EExamineFile::Version, -1, false},
      {R"({"LauncherVersion":9223372036854775807})", EExamineFile::Version, INT64_MAX, false},
      {R"({"LauncherVersion":-9223372036854775808})", EExamineFile::Version, INT64_MIN, false},
      {R"({"LauncherVersion":-9223372036854775808.0})", EExamineFile::Version, INT64_MIN, false},
      {R"({"LauncherVersion":9223372036854775808})", EExamineFile::NoVersion, 0, true},
      {R"({"LauncherVersion":9223372036854775808.0})", EExamineFile::NoVersion, 0, true},
      {R"({"LauncherVersion":-9.3e18})", EExamineFile::NoVersion, 0, true},
      {R"({"LauncherVersion":1e308})", EExamineFile::NoVersion, 0, true},
      {R"({"LauncherVersion":"3"})", EExamineFile::NoVersion, 0, true},
      {R"({"LauncherVersion":false})", EExamineFile::NoVersion, 0, true},
      {R"({"LauncherVersion":null})", EExamineFile::NoVersion, 0, false},
      {R"({"Other":3})", EExamineFile::NoVersion, 0, false},
      {R"([3])", EExamineFile::NotJson, 0, true},
      {R"({"LauncherVersion":3)", EExamineFile::NotJson, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // Created per row, so the count below covers this body alone.
    eng::LogCapture cap;
    int64_t version = 0;
    EXPECT_EQ(ReadExamineFile(c.body, version), c.result);
    // The output is compared only after a successful read; for the other results the test makes no
    // demand on it.
    if (c.result == EExamineFile::Version) {
      EXPECT_EQ(version, c.version);
    }
    EXPECT_EQ(cap.count("Refused LauncherExamineFile.json: "), c.refusalLine ? 1u : 0u);
  }
}

TEST(ExamineFile, ACallerThatLogsItselfGetsNoLineForABodyThatIsNotJson) {
  eng::LogCapture cap;
  int64_t version = 0;
  // ERefusalLog::Caller leaves reporting a non-JSON body to the caller, who can tell from the
  // NotJson result.
  EXPECT_EQ(ReadExamineFile("<html>", version, ERefusalLog::Caller), EExamineFile::NotJson);
  EXPECT_TRUE(cap.lines().empty());
  // A wrongly typed version is not a failure the caller sees, so the reader still says it.
  EXPECT_EQ(ReadExamineFile(R"({"LauncherVersion":[]})", version, ERefusalLog::Caller),
            EExamineFile::NoVersion);
  // The capture spans both calls, so exactly one line also confirms that the first stayed silent.
  EXPECT_EQ(cap.count("Refused LauncherExamineFile.json: "), 1u);
}

}  // namespace
