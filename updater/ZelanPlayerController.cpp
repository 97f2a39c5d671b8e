/*
 * Sets two flags at play start; EndPlay clears only bPlaying.
 */
#include "updater/ZelanPlayerController.h"

namespace updater {

void AZelanPlayerController::BeginPlay() {
  bPlaying = true;
  bShowMouseCursor = true;
}

}  // namespace updater
