// UUI_Base: the base class of every launcher widget (the main window, the tool bar, the settings
// panel, the update prompt and the small panels).
//
// It is a user widget with one overridable operation, Close(), whose own behaviour takes the
// widget out of its parent (or out of the viewport for a top-level widget). Widgets that close
// differently (the main window hides or quits, the update prompt quits) override it.
//
// Threads: main thread only, like every widget. Ownership as in engine/ui/UserWidget.h.
#pragma once

#include "engine/ui/UserWidget.h"

class UZelanGameInstance;
class UUpdateGameInstanceSubsystem;

class UUI_Base : public eng::ui::UserWidget {
 public:
  // Removes the widget from its parent.
  virtual void Close();

 protected:
  // The launcher's game instance this widget was made for, or null (another kind or none).
  UZelanGameInstance* GetZelanGameInstance() const;
  // The update subsystem of that game instance, or null.
  UUpdateGameInstanceSubsystem* GetUpdateSubsystem() const;
};
