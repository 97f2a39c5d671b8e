#include "launcher/ui/ListenerCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

FString Line(const FListenerLaunchValues& Values) {
  return JoinListenerCommandLine(MakeListenerArguments(Values));
}

TEST(ListenerCommandLine, TheNineOptionsInOrderWithNoOtherSeparators) {
  struct Row {
    const char* name;
    FListenerLaunchValues values;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"the documented example",
       {7, "1.2.3", "en", 52428800, "Epic"},
       "PatchVersion=7 LauncherVersion=1.2.3 Language=en -Windowed -Res=678*485 "
       "-ParamUpdateSize=52428800 -BaseVersion=1 -IsVARNEL=true -SDKChannel=Epic"},
      {"a size above 2^31 is written in full",
       {12, "3.0.1", "ja", 5368709120, "Google"},
       "PatchVersion=12 LauncherVersion=3.0.1 Language=ja -Windowed -Res=678*485 "
       "-ParamUpdateSize=5368709120 -BaseVersion=3 -IsVARNEL=true -SDKChannel=Google"},
      {"empty launcher version and channel",
       {-4, "", "fr", 0, ""},
       "PatchVersion=-4 LauncherVersion= Language=fr -Windowed -Res=678*485 "
       "-ParamUpdateSize=0 -BaseVersion= -IsVARNEL=true -SDKChannel="},
      {"a negative size is never written",
       {7, ".2.3", "en", -1, "Epic"},
       "PatchVersion=7 LauncherVersion=.2.3 Language=en -Windowed -Res=678*485 "
       "-ParamUpdateSize=0 -BaseVersion=2 -IsVARNEL=true -SDKChannel=Epic"},
      {"a value with a blank stays one option",
       {7, "1.2 beta", "en", 5, "Epic Store"},
       "PatchVersion=7 LauncherVersion=\"1.2 beta\" Language=en -Windowed -Res=678*485 "
       "-ParamUpdateSize=5 -BaseVersion=1 -IsVARNEL=true -SDKChannel=\"Epic Store\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Line(row.values), row.expected);
  }
  // One argument per option: a blank inside a value cannot make a tenth.
  const auto Arguments = MakeListenerArguments({7, "1.2 -ForceOpen", "en", 5, "Epic"});
  ASSERT_EQ(Arguments.size(), 9u);
  EXPECT_EQ(Arguments[1], "LauncherVersion=1.2 -ForceOpen");
}

}  // namespace
