/*
 * Builds the self-updater's options as separate arguments, and joins such a list into one line of
 * text when asked.
 */
#include "launcher/ui/ListenerCommandLine.h"

#include <algorithm>

// "1.2.3" gives "1"; a leading dot is skipped, so ".4.5" gives "4".
FString GetListenerBaseVersion(const FString& LauncherVersion) {
  const std::vector<std::string> Parts = eng::split(LauncherVersion, ".", false);
  return Parts.empty() ? FString() : Parts.front();
}

std::vector<FString> MakeListenerArguments(const FListenerLaunchValues& Values) {
  return {
      "PatchVersion=" + eng::format("%d", Values.PatchVersion),
      "LauncherVersion=" + Values.LauncherVersion,
      "Language=" + Values.Language,
      "-Windowed",
      "-Res=678*485",
      "-ParamUpdateSize=" +
          eng::format("%lld", static_cast<long long>(std::max<int64_t>(Values.UpdateSize, 0))),
      "-BaseVersion=" + GetListenerBaseVersion(Values.LauncherVersion),
      "-IsVARNEL=true",
      "-SDKChannel=" + Values.SDKChannel,
  };
}

FString JoinListenerCommandLine(const std::vector<FString>& Arguments) {
  FString Line;
  for (const FString& Argument : Arguments) {
    if (!Line.empty()) Line += ' ';
    if (Argument.find_first_of(" \t") == FString::npos) {
      Line += Argument;
      continue;
    }
    // The quote opens behind the first "=", so the option name stays bare: -SDKChannel=my shop
    // becomes -SDKChannel="my shop". An argument without "=" is quoted whole.
    const std::size_t Equals = Argument.find('=');
    if (Equals == FString::npos) {
      Line += '"' + Argument + '"';
    } else {
      Line += Argument.substr(0, Equals + 1) + '"' + Argument.substr(Equals + 1) + '"';
    }
  }
  return Line;
}
