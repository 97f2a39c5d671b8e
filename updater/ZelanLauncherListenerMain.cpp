// The self-updater executable: the program boot with the Qt host (headless without a display)
// and the self-updater's default content.
#include "updater/ListenerProgram.h"
#include "updater/content/ListenerContent.h"

#ifdef ZL_HAVE_QT_HOST
#include "engine/ui/qt/QtHost.h"
#else
#include "engine/ui/HeadlessHost.h"
#endif

int main(int argc, char** argv) {
  updater::FListenerProgram Program;
#ifdef ZL_HAVE_QT_HOST
  Program.MakeHost = [](int& Argc, char** Argv, std::string_view CommandLine) {
    return eng::ui::qt::makeUiHost(Argc, Argv, CommandLine);
  };
#else
  Program.MakeHost = [](int&, char**, std::string_view) -> std::unique_ptr<eng::ui::UiHost> {
    return std::make_unique<eng::ui::HeadlessHost>();
  };
#endif
  Program.RegisterContent = [] { updater::content::RegisterListenerContent(); };
  return updater::RunZelanLauncherListener(argc, argv, Program);
}
