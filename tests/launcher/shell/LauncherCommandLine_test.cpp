#include "launcher/shell/LauncherCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<const char*> Argv(std::initializer_list<const char*> Args) {
  std::vector<const char*> Out = {"ZelanLauncher.exe"};
  Out.insert(Out.end(), Args);
  Out.push_back(nullptr);
  return Out;
}

}  // namespace

TEST(LauncherCommandLine, HelpWinsOverVersionAndBothOnlyAsWholeArguments) {
  struct Row {
    std::vector<const char*> Args;
    ELauncherEarlyAction Action;
  } Rows[] = {
      {Argv({}), ELauncherEarlyAction::Run},
      {Argv({"--version"}), ELauncherEarlyAction::PrintVersion},
      {Argv({"--version", "--help"}), ELauncherEarlyAction::PrintHelp},
      {Argv({"-ForceOpen", "-h"}), ELauncherEarlyAction::PrintHelp},
      {Argv({"--helpme", "-version"}), ELauncherEarlyAction::Run},
  };
  for (const Row& R : Rows) {
    EXPECT_EQ(GetLauncherEarlyAction(static_cast<int>(R.Args.size()) - 1, R.Args.data()), R.Action)
        << (R.Args.size() > 2 ? R.Args[1] : "(none)");
  }
  const std::string Help = GetLauncherHelpText();
  for (const FLauncherOption& Option : GetLauncherOptions()) {
    EXPECT_NE(Help.find(Option.Name), std::string::npos) << Option.Name;
  }
  EXPECT_EQ(GetLauncherVersionText(" 1.2.4 "), "ZelanLauncher 1.2.4\n");
  EXPECT_EQ(GetLauncherVersionText(""), "ZelanLauncher (no version set)\n");
}

TEST(LauncherCommandLine, OptionsOfTheStoreAndTheSelfUpdaterAreKnownOthersAreNamed) {
  const auto Args = Argv({"-forceopen", "-TargetLauncherVersion=1.2.4", "-ResX=800",
                          "-AUTH_LOGIN=u", "-AUTH_PASSWORD=secret", "-AUTH_TYPE=exchangecode",
                          "zelanlauncher://epic/auth?code=abc", "-ResXY=3", "-nullrhi=1",
                          "-epicenv=Prod", "stray"});
  EXPECT_EQ(FindUnknownLauncherOptions(static_cast<int>(Args.size()) - 1, Args.data()),
            (std::vector<std::string>{"-ResXY=3", "-nullrhi=1", "-epicenv=Prod", "stray"}));
}
