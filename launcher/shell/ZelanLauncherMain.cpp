// The launcher executable: the program boot with the Qt host (headless without a display) and
// the default content.
#include "content/DefaultContent.h"
#include "launcher/shell/LauncherProgram.h"

#ifdef ZL_HAVE_QT_HOST
#include "engine/ui/qt/QtHost.h"
#else
#include "engine/ui/HeadlessHost.h"
#endif

int main(int argc, char** argv) {
  FLauncherProgram Program;
#ifdef ZL_HAVE_QT_HOST
  Program.MakeHost = [](int& Argc, char** Argv, std::string_view CommandLine) {
    return eng::ui::qt::makeUiHost(Argc, Argv, CommandLine);
  };
#else
  Program.MakeHost = [](int&, char**, std::string_view) -> std::unique_ptr<eng::ui::UiHost> {
    return std::make_unique<eng::ui::HeadlessHost>();
  };
#endif
  Program.RegisterContent = [] { content::RegisterDefaultContent(); };
  return RunZelanLauncher(argc, argv, Program);
}
