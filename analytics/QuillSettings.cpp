#include "analytics/QuillSettings.h"

UQuillSettings::UQuillSettings()
    : eng::SettingsObject("TolvaQuillSettings", "/Script/TolvaNewQuillPlugin.QuillSettings") {
  property("quill_app_key", &quill_app_key);
  property("quill_endpoint", &quill_endpoint);
  property("quill_accesskey_id", &quill_accesskey_id);
  property("quill_access_key_secret", &quill_access_key_secret);
  property("quill_project_name", &quill_project_name);
  property("quill_store_name", &quill_store_name);
}
