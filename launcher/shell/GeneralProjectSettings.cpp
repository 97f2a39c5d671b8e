/*
 * Builds the settings object on first use and returns that one.
 */
#include "launcher/shell/GeneralProjectSettings.h"

FGeneralProjectSettings& GetGeneralProjectSettings() {
  static FGeneralProjectSettings Settings;
  return Settings;
}
