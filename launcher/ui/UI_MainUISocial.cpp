// Social links and test status of the main window: the requests of the two remote documents.
#include "launcher/ui/UI_MainUI.h"

void UUI_MainUI::RequestSNSInfo() {
  // The social-link document is requested by the social-link step of the window.
}

void UUI_MainUI::RequestTestCompletionStatus() {
  // The test-status document is requested by the test-status step of the window.
}
