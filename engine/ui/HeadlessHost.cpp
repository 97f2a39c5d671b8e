/*
 * Hands control to the App's own loop and reports exit code 0 once that returns.
 */
#include "engine/ui/HeadlessHost.h"

#include "engine/app/App.h"

namespace eng::ui {

int HeadlessHost::run(eng::App& app) {
  app.run();
  return 0;
}

}  // namespace eng::ui
