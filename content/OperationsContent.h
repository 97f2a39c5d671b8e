// The default widget classes of the operations panels (announcements, carousel, social links),
// registered under their asset paths. RegisterOperationsContent() runs once at start-up on the
// main thread, from RegisterDefaultContent().
#pragma once

namespace eng::ui {
class CanvasPanel;
class UserWidget;
}  // namespace eng::ui

namespace content {

void RegisterOperationsContent();

// The main window's operations panels, made for Owner's game instance while it builds its tree:
// the announcement panel fills AnnounceGroup (560 x 250), the carousel sits at the top right of
// Root (624 x 270 at 660, 106). A class that is not registered leaves its place empty.
void AddOperationsPanels(eng::ui::UserWidget& Owner, eng::ui::CanvasPanel& Root,
                         eng::ui::CanvasPanel& AnnounceGroup);

}  // namespace content
