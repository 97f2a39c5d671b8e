// AZelanLauncherGameModeBase: the launcher's game mode. It names the player controller class;
// when play starts it spawns the one local player controller for the game instance, registers it
// as the game instance's first local player controller and begins play (the game mode's, then the
// controller's). EndPlay() ends the controller's play.
//
// Ownership: the program owns the game mode; the game mode owns the controller. Main thread only.
#pragma once

#include <functional>
#include <memory>

namespace eng::ui {
class WidgetClass;
}

class AZelanLauncherPlayerController;
class UZelanGameInstance;

class AZelanLauncherGameModeBase {
 public:
  using PlayerControllerFactory = std::function<std::shared_ptr<AZelanLauncherPlayerController>(
      std::weak_ptr<UZelanGameInstance>)>;

  AZelanLauncherGameModeBase();
  ~AZelanLauncherGameModeBase();

  // Spawns the player controller and begins play.
  void StartPlay(const std::shared_ptr<UZelanGameInstance>& GameInstance);
  void BeginPlay() {}
  void EndPlay();

  const std::shared_ptr<AZelanLauncherPlayerController>& GetPlayerController() const {
    return PlayerController;
  }

  // Makes the player controller; the constructor sets AZelanLauncherPlayerController.
  PlayerControllerFactory PlayerControllerClass;
  // Declared for content; stays empty and is read by nothing.
  const eng::ui::WidgetClass* MainUIClass = nullptr;

 private:
  std::shared_ptr<AZelanLauncherPlayerController> PlayerController;
};
