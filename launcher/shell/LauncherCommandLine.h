// The launcher's own command-line options: the table of options it understands, the texts of
// "--help" and "--version", and the check for options it does not know.
//
// Options are engine style: a switch "-Name" or a value "-Name=value", names compared ignoring
// case. The store and the self-updater pass options of their own; an unknown option is only
// reported (one warning line), it never stops the start. An argument that carries "code=" is the
// browser's login redirect and counts as known. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct FLauncherOption {
  const char* Name;     // "-ForceOpen", or "-ResX=" for an option with a value
  const char* Meaning;  // one line for "--help"
};

// What main() does before anything else starts.
enum class ELauncherEarlyAction {
  Run,           // start the launcher
  PrintHelp,     // print GetLauncherHelpText() and exit 0
  PrintVersion,  // print GetLauncherVersionText() and exit 0
};

// The options the launcher reads, in the order "--help" lists them.
const std::vector<FLauncherOption>& GetLauncherOptions();

// "--help" or "-h" anywhere: PrintHelp; else "--version" anywhere: PrintVersion; else Run.
ELauncherEarlyAction GetLauncherEarlyAction(int argc, const char* const* argv);

// The usage text with every option of GetLauncherOptions() (ends in a line break).
std::string GetLauncherHelpText();
// "ZelanLauncher <version>\n"; "ZelanLauncher (no version set)\n" for an empty version.
std::string GetLauncherVersionText(std::string_view LauncherVersion);

// The arguments (argv[1..]) that are no option of GetLauncherOptions(), in their order.
std::vector<std::string> FindUnknownLauncherOptions(int argc, const char* const* argv);
