/*
 * Tests for a downloaded archive before looking at Update, so a null Update can still get false as
 * the answer.
 */
#include "launcher/ui/GameLocationGuard.h"

#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/UpdateGameInstanceSubsystem.h"

bool CanChangeGameLocation(const UUpdateGameInstanceSubsystem* Update) {
  if (UCommonFunctionLibrary::IsGameZipExisted()) return false;
  if (!Update) return true;
  return !Update->bGameChecking && !Update->bUnZiping && !Update->IsVertifying();
}
