/*
 * Takes a widget out of its parent on request and looks up the launcher's game instance and update
 * subsystem for derived widgets, giving null where either is absent.
 */
#include "launcher/ui/UI_Base.h"

#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/update/UpdateGameInstanceSubsystem.h"

void UUI_Base::Close() {
  removeFromParent();
}

UZelanGameInstance* UUI_Base::GetZelanGameInstance() const {
  return dynamic_cast<UZelanGameInstance*>(getGameInstance());
}

UUpdateGameInstanceSubsystem* UUI_Base::GetUpdateSubsystem() const {
  eng::GameInstance* Instance = getGameInstance();
  return Instance ? Instance->getSubsystem<UUpdateGameInstanceSubsystem>() : nullptr;
}
