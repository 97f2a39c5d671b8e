// Ends the first running process of a given executable name (the game, before it is replaced).
//
// The processes are listed by the engine's process layer (names from argv[0], compared ignoring
// case); each candidate is opened through a pidfd that is checked to still carry the name, so a
// recycled pid is never signalled. The first one that can be ended is killed (SIGKILL) and the
// function returns true at once; failures are logged and the walk goes on. Any thread.
#pragma once

#include "engine/core/Strings.h"

bool KillProcessByName(const FString& ExecutableName);
