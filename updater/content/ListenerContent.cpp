/*
 * Binds each screen class to the asset path it is created by, and overwrites the displayed title
 * in the shared project settings.
 */
#include "updater/content/ListenerContent.h"

#include "engine/ui/GeneralProjectSettings.h"
#include "engine/ui/WidgetClass.h"
#include "updater/content/WBP_DownLoading.h"
#include "updater/content/WBP_Succeed.h"

namespace updater::content {

void RegisterListenerContent() {
  eng::ui::registerWidgetClass<WBP_DownLoading>(kDownLoadingAsset);
  eng::ui::registerWidgetClass<WBP_Succeed>(kSucceedAsset);
  ::GetGeneralProjectSettings().ProjectDisplayedTitle = kProjectDisplayedTitle;
}

}  // namespace updater::content
