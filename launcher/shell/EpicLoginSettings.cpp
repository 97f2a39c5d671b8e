#include "launcher/shell/EpicLoginSettings.h"

namespace {

bool IsHttpsHost(const FString& Host) {
  static constexpr std::string_view kScheme = "https://";
  return Host.size() > kScheme.size() && eng::istartsWith(Host, kScheme) &&
         Host[kScheme.size()] != '/';
}

}  // namespace

UEpicLoginSettings::UEpicLoginSettings()
    : eng::SettingsObject("EpicLoginSettings", "/Script/ZelanLauncher.EpicLoginSettings") {
  property("ClientId", &ClientId);
  property("ClientCredential", &ClientCredential);
  property("ApiHost", &ApiHost);
  property("WebHost", &WebHost);
}

bool UEpicLoginSettings::IsComplete() const {
  return !ClientId.empty() && !ClientCredential.empty() && IsHttpsHost(ApiHost) &&
         IsHttpsHost(WebHost);
}

UEpicLoginSettings* GetEpicLoginSettings() {
  return &eng::getMutableDefault<UEpicLoginSettings>();
}
