/*
 * Creates one player controller through a replaceable factory and runs its play; a non-null
 * PlayerController marks play as started, so a repeated StartPlay or EndPlay does nothing.
 */
#include "launcher/shell/ZelanLauncherGameModeBase.h"

#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/shell/ZelanLauncherPlayerController.h"

AZelanLauncherGameModeBase::AZelanLauncherGameModeBase() {
  PlayerControllerClass = [](std::weak_ptr<UZelanGameInstance> GameInstance) {
    return std::make_shared<AZelanLauncherPlayerController>(std::move(GameInstance));
  };
}

AZelanLauncherGameModeBase::~AZelanLauncherGameModeBase() {
  EndPlay();
}

void AZelanLauncherGameModeBase::StartPlay(
    const std::shared_ptr<UZelanGameInstance>& GameInstance) {
  if (PlayerController) return;
  PlayerController = PlayerControllerClass(GameInstance);
  // Registration comes before the controller's BeginPlay, so the game instance has been told of it
  // by the time the main widget is created.
  if (GameInstance) GameInstance->SetFirstLocalPlayerController(PlayerController);
  BeginPlay();
  PlayerController->BeginPlay();
}

void AZelanLauncherGameModeBase::EndPlay() {
  if (!PlayerController) return;
  PlayerController->EndPlay();
  PlayerController.reset();
}
