// The demo game: a tiny stand-in for the game that the launcher installs as "Zelan.exe" in the
// game folder and starts like the real one.
//
// What it does when started:
//  - prints its argv (one argument per line, "argv[i]=<text>") on stdout and appends one JSON line
//    {"pid":..,"argv":[..],"cwd":..,"window":true|false} to its record file, by default
//    "<folder of the executable>/Zelan/Saved/DemoGameArgs.jsonl" (the game's saved folder), or
//    the file named by the environment variable ZL_DEMO_GAME_RECORD. One line per start, so a
//    restart shows as a second line.
//  - opens a small window titled "Zelan" (Qt) showing its arguments, or runs headless: with
//    "--headless" / "-nullrhi", with QT_QPA_PLATFORM=offscreen, or when there is no display.
//    Either way it answers the engine's window control socket as a process with a top-level
//    window, so the launcher's "game is running" check finds it.
//  - stays up until its window is closed, SIGTERM/SIGINT arrives, or for "--seconds N"
//    (also "--seconds=N", "-seconds=N"; or the environment variable ZL_DEMO_GAME_SECONDS;
//    fractions allowed).
//  - before it exits it leaves "<folder of the executable>/Zelan/Saved/AutoRestart.tmp" (a
//    restart request to the launcher) while its record holds at most N starts, with
//    "--restarts N" (also "--restarts=N", "-restarts=N", or ZL_DEMO_GAME_RESTARTS). So N=1 asks
//    for one restart: the first run leaves the file, the second does not.
// The options are matched ignoring case; every other argument is only recorded.
//
// Threads: main thread only; the signal handler only sets a flag.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace demogame {

struct Options {
  std::optional<double> seconds;  // run time; none: until closed or signalled
  bool headless = false;          // no window even when a display is there
  int restarts = 0;               // starts (counted in the record) that leave AutoRestart.tmp
};

// Reads the options from argv (argv[0] excluded) and the environment (argv wins).
Options parseOptions(const std::vector<std::string>& args);

// The game folder: the folder of the running executable, with a trailing "/".
std::string gameDir();
// "<gameDir>Zelan/Saved/".
std::string savedDir();
// The record file (see above).
std::string recordPath();
std::string restartRequestPath();

// True when no window can be opened: headless asked for, offscreen Qt, or no display at all.
bool runsHeadless(const Options& options);

// Appends this start's line to the record; returns the number of lines (starts) now recorded,
// 0 when the record cannot be written.
int recordStart(const std::vector<std::string>& argv, bool window);

// Leaves the restart request when `startsSoFar` <= options.restarts. True when it left one.
bool maybeRequestRestart(const Options& options, int startsSoFar);

}  // namespace demogame
