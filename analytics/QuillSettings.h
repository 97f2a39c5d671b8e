// UQuillSettings: the analytics SDK's deployment settings (config name "TolvaQuillSettings",
// section "/Script/TolvaNewQuillPlugin.QuillSettings").
//
// The program only reads it, through its class default object (eng::getMutableDefault), when
// Init is called; nothing saves it, logs its values or copies its keys elsewhere. The code
// defaults are empty: every value comes from the deployment's configuration, and an empty one
// makes Init fail.
#pragma once

#include "engine/core/Config.h"
#include "engine/core/Strings.h"

class UQuillSettings : public eng::SettingsObject {
 public:
  UQuillSettings();

  FString quill_app_key;            // "#appkey" of every document; not given to the library
  FString quill_endpoint;           // log-service endpoint
  FString quill_accesskey_id;       // access key id for the library
  FString quill_access_key_secret;  // access key secret for the library
  FString quill_project_name;       // log-service project
  FString quill_store_name;         // log-service logstore ("_test" appended in debug mode)

  // Where the settings editor would list the class.
  FString GetContainerName() const { return "Project"; }
  FString GetCategoryName() const { return "Quill"; }
};
