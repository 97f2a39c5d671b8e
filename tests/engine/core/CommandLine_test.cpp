#include "engine/core/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ParseParam, SwitchMustBeAWholeArgumentIgnoringCase) {
  const struct {
    const char* cmd;
    const char* name;
    bool found;
  } cases[] = {
      {"-ForceOpen", "ForceOpen", true},
      {"-TargetLauncherVersion=1.2.4 -ForceOpen", "ForceOpen", true},
      {"-forceopen -x", "ForceOpen", true},
      {"/FORCEOPEN", "ForceOpen", true},
      {"a\t-ForceOpen\r\n", "ForceOpen", true},
      {"-ForceOpenNow", "ForceOpen", false},       // longer word
      {"-ForceOpen=1", "ForceOpen", false},        // a value, not a switch
      {"x-ForceOpen", "ForceOpen", false},         // dash inside an argument
      {"ForceOpen", "ForceOpen", false},           // no dash
      {"--ForceOpen", "ForceOpen", false},         // the dash is not followed by the name
      {"\"-ForceOpen\"", "ForceOpen", false},      // quoted text is not a switch
      {"\"a b\" -ForceOpen", "ForceOpen", true},   // after a quoted argument
      {"\"a -ForceOpen\" b", "ForceOpen", false},  // inside a quoted argument
      {"-Windowed -Res=678*485", "Windowed", true},
      {"", "ForceOpen", false},
      {"-", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(eng::parseParam(c.cmd, c.name), c.found) << "[" << c.cmd << "] " << c.name;
  }
}

TEST(ParseValue, TextValueFoundAndCutLikeTheEngine) {
  const struct {
    const char* cmd;
    const char* key;
    bool found;
    const char* value;
  } cases[] = {
      // The command line the launcher writes for the self-updater.
      {"PatchVersion=7 LauncherVersion=1.2.3 Language=en -Windowed -Res=678*485 "
       "-ParamUpdateSize=52428800 -BaseVersion=1 -IsVARNEL=true -SDKChannel=Epic",
       "LauncherVersion=", true, "1.2.3"},
      {"PatchVersion=7 LauncherVersion=1.2.3 -SDKChannel=Epic", "SDKChannel=", true, "Epic"},
      {"-TargetLauncherVersion=1.2.4 -ForceOpen", "TargetLauncherVersion=", true, "1.2.4"},
      {"-targetlauncherversion=1.2.4", "TargetLauncherVersion=", true, "1.2.4"},
      // Not directly behind a letter or digit: "Version=" inside "PatchVersion=" is no match.
      {"PatchVersion=7", "Version=", false, ""},
      {"PatchVersion=7 Version=9", "Version=", true, "9"},
      {"x-AUTH_PASSWORD=abc", "-AUTH_PASSWORD=", false, ""},
      {"-AUTH_PASSWORD=abc -AUTH_TYPE=exchangecode", "-AUTH_PASSWORD=", true, "abc"},
      // White space after the key is skipped.
      {"Language=   en -x", "Language=", true, "en"},
      // Quoted values run to the next quote; a missing closing quote runs to the end.
      {"Path=\"C:/Marl Game/x\" -y", "Path=", true, "C:/Marl Game/x"},
      {"Path=\"open ended", "Path=", true, "open ended"},
      // Unquoted values end at blank, tab, line break, comma or ")".
      {"A=1,B=2", "A=", true, "1"},
      {"f(A=1)", "A=", true, "1"},
      {"A=x\ty", "A=", true, "x"},
      {"A=x\ny", "A=", true, "x"},
      // Keys inside quoted text are not found; the first valid one wins.
      {"\"A=in quotes\" A=out", "A=", true, "out"},
      {"A=first A=second", "A=", true, "first"},
      // Present but empty.
      {"-BaseVersion=", "BaseVersion=", true, ""},
      {"", "A=", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("[") + c.cmd + "] " + c.key);
    std::string out = "unchanged";
    EXPECT_EQ(eng::parseValue(c.cmd, c.key, out), c.found);
    EXPECT_EQ(out, c.found ? c.value : "unchanged");
  }
}

TEST(ParseValue, NumbersReadFromLeadingDigits) {
  const struct {
    const char* cmd;
    bool found;
    int64_t value;
  } cases[] = {
      {"N=42", true, 42},  {"N=42abc", true, 42}, {"N=-7", true, -7}, {"N=+7", true, 7},
      {"N=abc", false, 0}, {"N=", false, 0},      {"M=1", false, 0},  {"N=\"12\"", true, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    int32_t i32 = 99;
    int64_t i64 = 99;
    EXPECT_EQ(eng::parseValue(c.cmd, "N=", i32), c.found);
    EXPECT_EQ(eng::parseValue(c.cmd, "N=", i64), c.found);
    EXPECT_EQ(i32, c.found ? int32_t(c.value) : 99);
    EXPECT_EQ(i64, c.found ? c.value : 99);
  }

  // Sizes above 32 bits are read in full; out-of-range values are clamped.
  uint64_t size = 0;
  ASSERT_TRUE(
      eng::parseValue("-ParamUpdateSize=52428800000 -BaseVersion=1", "ParamUpdateSize=", size));
  EXPECT_EQ(size, 52428800000ULL);
  ASSERT_TRUE(eng::parseValue("S=99999999999999999999999", "S=", size));
  EXPECT_EQ(size, UINT64_MAX);
  EXPECT_FALSE(eng::parseValue("S=-1", "S=", size));  // unsigned: no sign
  int32_t small = 0;
  ASSERT_TRUE(eng::parseValue("P=3000000000", "P=", small));
  EXPECT_EQ(small, INT32_MAX);
  ASSERT_TRUE(eng::parseValue("P=-3000000000", "P=", small));
  EXPECT_EQ(small, INT32_MIN);
}

TEST(ParseValue, BooleanWords) {
  const struct {
    const char* cmd;
    bool found;
    bool value;
  } cases[] = {
      {"-IsVARNEL=true", true, true},   {"-IsVARNEL=TRUE", true, true},
      {"-IsVARNEL=1", true, true},      {"-IsVARNEL=yes", true, true},
      {"-IsVARNEL=false", true, false}, {"-IsVARNEL=0", true, false},
      {"-IsVARNEL=off", true, false},   {"-IsVARNEL=maybe", false, false},
      {"-Other=true", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    bool out = !c.value;
    const bool before = out;
    EXPECT_EQ(eng::parseValue(c.cmd, "IsVARNEL=", out), c.found);
    EXPECT_EQ(out, c.found ? c.value : before);
  }
}

TEST(CommandLine, FromArgvJoinsArgumentsAndQuotesOnesWithBlanks) {
  const char* argv[] = {"/opt/launcher/ZelanLauncher", "-TargetLauncherVersion=1.2.4",
                        "Path=/a b/c", "two words", "-ForceOpen"};
  const std::string text = eng::CommandLine::fromArgv(5, argv);
  EXPECT_EQ(text, "-TargetLauncherVersion=1.2.4 Path=\"/a b/c\" \"two words\" -ForceOpen");
  EXPECT_EQ(eng::CommandLine::get(), text);
  EXPECT_TRUE(eng::parseParam(eng::CommandLine::get(), "ForceOpen"));
  std::string path;
  EXPECT_TRUE(eng::parseValue(eng::CommandLine::get(), "Path=", path));
  EXPECT_EQ(path, "/a b/c");

  EXPECT_EQ(eng::CommandLine::fromArgv(1, argv), "");
  eng::CommandLine::set("-x");
  EXPECT_EQ(eng::CommandLine::get(), "-x");
  eng::CommandLine::set("");
}

}  // namespace
