// AZelanPlayerController: the self-updater's player controller. BeginPlay shows the mouse
// cursor; the world is never rendered and the widget model moves no focus between widgets with
// Tab, arrow keys or game pads, so both screens keep the focus where the pointer puts it.
// Owned by the game mode; main thread only.
#pragma once

namespace updater {

class AZelanPlayerController {
 public:
  void BeginPlay();
  void EndPlay() { bPlaying = false; }

  bool bShowMouseCursor = false;
  bool bPlaying = false;
};

}  // namespace updater
