// The command line with which the launcher starts its self-updater.
//
// The self-updater reads nine options, in this order: "PatchVersion=", "LauncherVersion=",
// "Language=", "-Windowed", "-Res=678*485", "-ParamUpdateSize=", "-BaseVersion=", "-IsVARNEL="
// and "-SDKChannel=". They are handed over as an argv vector, one option per argument, so no
// value can split into options of its own or reach a shell. The text form (for the log, and as
// the self-updater rebuilds it from its argv) joins them with single blanks; a value holding a
// blank is put in double quotes behind its "=", so ordinary values give the plain text
// "PatchVersion=7 LauncherVersion=1.2.3 Language=en -Windowed -Res=678*485 ...".
//
// Pure functions, any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Strings.h"

struct FListenerLaunchValues {
  int32_t PatchVersion = 0;
  FString LauncherVersion;
  FString Language;        // the engine's current culture name
  int64_t UpdateSize = 0;  // bytes; a negative size is written as 0
  FString SDKChannel;
};

// The first part of LauncherVersion split at "." (empty parts dropped); empty when none.
FString GetListenerBaseVersion(const FString& LauncherVersion);
// The nine options, one per argument.
std::vector<FString> MakeListenerArguments(const FListenerLaunchValues& Values);
// The arguments as one command-line text (see above).
FString JoinListenerCommandLine(const std::vector<FString>& Arguments);
