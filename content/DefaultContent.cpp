/*
 * Fills the shared registries at start-up: widget classes go in under their asset paths, where
 * loadWidgetClass later finds them, and the title and icon go into the project settings.
 */
#include "content/DefaultContent.h"

#include "content/OperationsContent.h"
#include "content/WBP_MainUI.h"
#include "content/WBP_Settings.h"
#include "content/WBP_ToolBar.h"
#include "content/WBP_UpdateTips.h"
#include "engine/ui/GeneralProjectSettings.h"
#include "engine/ui/ImageDecoder.h"
#include "engine/ui/Texture2D.h"
#include "engine/ui/WidgetClass.h"

namespace content {

void RegisterDefaultContent() {
  eng::ui::registerWidgetClass<WBP_MainUI_C>(WBP_MainUI_C::kAssetPath);
  eng::ui::registerWidgetClass<WBP_ToolBar_C>(WBP_ToolBar_C::kAssetPath);
  eng::ui::registerWidgetClass<WBP_Settings_C>(WBP_Settings_C::kAssetPath);
  eng::ui::registerWidgetClass<WBP_UpdateTips_C>(WBP_UpdateTips_C::kAssetPath);
  RegisterOperationsContent();
  // Taken by reference, so the writes below change the shared settings object and not a copy.
  FGeneralProjectSettings& Project = GetGeneralProjectSettings();
  Project.ProjectDisplayedTitle = kProjectDisplayedTitle;
  if (eng::ui::imageDecoder())
    Project.ApplicationIcon = eng::ui::loadTexture(kApplicationIconAsset);
}

}  // namespace content
