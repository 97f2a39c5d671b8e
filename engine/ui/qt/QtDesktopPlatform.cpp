/*
 * Blocks until the folder chooser closes, then hands the choice back as a UTF-8 string with a
 * success flag.
 */
#include "engine/ui/qt/QtDesktopPlatform.h"

#include <QFileDialog>

#include "engine/ui/qt/QtWindowSystem.h"

namespace eng::ui::qt {

bool QtDesktopPlatform::openDirectoryDialog(WindowHandle parent, const std::string& title,
                                            const std::string& defaultPath,
                                            std::string& outFolder) {
  QString dir = QFileDialog::getExistingDirectory(
      windows_.widget(parent), QString::fromStdString(title), QString::fromStdString(defaultPath),
      QFileDialog::ShowDirsOnly);
  // Cancelling gives an empty string, so outFolder is overwritten even when the result is false.
  outFolder = dir.toStdString();
  return !outFolder.empty();
}

}  // namespace eng::ui::qt
