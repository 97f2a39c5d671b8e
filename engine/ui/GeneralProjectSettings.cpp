/*
 * One function-local static, built on the first call, serves every caller.
 */
#include "engine/ui/GeneralProjectSettings.h"

FGeneralProjectSettings& GetGeneralProjectSettings() {
  static FGeneralProjectSettings Settings;
  return Settings;
}
