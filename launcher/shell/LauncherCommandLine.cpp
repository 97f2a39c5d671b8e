#include "launcher/shell/LauncherCommandLine.h"

#include "engine/core/Strings.h"

namespace {

// True when `Argument` is the option `Name` ("-X" exactly, or "-X=" followed by a value).
bool MatchesOption(std::string_view Argument, std::string_view Name) {
  if (!Name.empty() && Name.back() == '=') {
    return Argument.size() >= Name.size() && eng::iequals(Argument.substr(0, Name.size()), Name);
  }
  return eng::iequals(Argument, Name);
}

std::size_t FindIgnoringCase(std::string_view Text, std::string_view Needle, std::size_t From) {
  for (std::size_t I = From; I + Needle.size() <= Text.size(); ++I) {
    if (eng::iequals(Text.substr(I, Needle.size()), Needle)) return I;
  }
  return std::string_view::npos;
}

}  // namespace

const std::vector<FLauncherOption>& GetLauncherOptions() {
  static const std::vector<FLauncherOption> Options = {
      {"--help", "print this text and exit"},
      {"--version", "print the launcher's version and exit"},
      {"-nullrhi", "run without a window (no display needed)"},
      {"-ForceOpen", "start even while the self-updater runs"},
      {"-Windowed", "show the launcher in a window (the default)"},
      {"-Fullscreen", "store the fullscreen mode (the launcher is still shown in a window)"},
      {"-ResX=", "window width in pixels for this run"},
      {"-ResY=", "window height in pixels for this run"},
      {"-TargetLauncherVersion=", "the version the self-updater has just installed"},
      {"-AUTH_LOGIN=", "store login: the account name (passed by the store)"},
      {"-AUTH_PASSWORD=", "store login: the exchange code (passed by the store)"},
      {"-AUTH_TYPE=", "store login: the kind of code (passed by the store)"},
  };
  return Options;
}

ELauncherEarlyAction GetLauncherEarlyAction(int argc, const char* const* argv) {
  bool bVersion = false;
  for (int I = 1; I < argc && argv[I]; ++I) {
    const std::string_view Argument = argv[I];
    if (Argument == "--help" || Argument == "-h") return ELauncherEarlyAction::PrintHelp;
    if (Argument == "--version") bVersion = true;
  }
  return bVersion ? ELauncherEarlyAction::PrintVersion : ELauncherEarlyAction::Run;
}

std::string GetLauncherHelpText() {
  std::string Text =
      "Usage: ZelanLauncher.exe [options]\n"
      "\n"
      "Starts the launcher of the game: it keeps the game up to date and starts it.\n"
      "\n"
      "Options:\n";
  for (const FLauncherOption& Option : GetLauncherOptions()) {
    std::string Name = Option.Name;
    if (Name.back() == '=') Name += "<value>";
    Text += "  " + Name;
    Text += std::string(Name.size() < 32 ? 32 - Name.size() : 1, ' ');
    Text += Option.Meaning;
    Text += '\n';
  }
  Text +=
      "\n"
      "Other options are ignored with a warning in the log.\n"
      "The log is ZelanLauncher/Saved/Logs/ZelanLauncher.log beside the program.\n";
  return Text;
}

std::string GetLauncherVersionText(std::string_view LauncherVersion) {
  const std::string Version = eng::trim(LauncherVersion);
  return Version.empty() ? std::string("ZelanLauncher (no version set)\n")
                         : "ZelanLauncher " + Version + "\n";
}

std::vector<std::string> FindUnknownLauncherOptions(int argc, const char* const* argv) {
  std::vector<std::string> Unknown;
  for (int I = 1; I < argc && argv[I]; ++I) {
    const std::string_view Argument = argv[I];
    if (Argument.empty()) continue;
    bool bKnown = FindIgnoringCase(Argument, "code=", 0) != std::string_view::npos;
    for (const FLauncherOption& Option : GetLauncherOptions()) {
      if (bKnown) break;
      bKnown = MatchesOption(Argument, Option.Name);
    }
    if (!bKnown) Unknown.emplace_back(Argument);
  }
  return Unknown;
}
