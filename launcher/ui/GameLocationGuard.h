// When the game folder may change: the one rule of the main window and the settings panel.
//
// Not while downloaded archives wait to be installed, and not while a game check, download,
// extraction or verification runs (they all write into the folder), whether or not the game is
// installed. Without an update subsystem only the archives count. Main thread.
#pragma once

class UUpdateGameInstanceSubsystem;

bool CanChangeGameLocation(const UUpdateGameInstanceSubsystem* Update);
