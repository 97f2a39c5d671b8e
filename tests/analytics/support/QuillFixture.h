// Shared set-up of the analytics SDK tests: a temporary project as the process's project
// folder, the shipped stand-in library (or a failure build) in its library folder, settings in
// its Default ini, a fixed platform, and a log delegate that records every message.
#pragma once

#include "analytics/QuillImpl.h"
#include "analytics/QuillPlatform.h"
#include "analytics/QuillStateFile.h"
#include "engine/core/Config.h"
#include "engine/core/Paths.h"
#include "tests/analytics/support/TempProject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The project folder's name: the launcher's, or the self-updater's in its profile's tests.
#ifndef QUILL_TEST_PROJECT_NAME
#define QUILL_TEST_PROJECT_NAME "ZelanLauncher"
#endif

namespace quilltest {

// Fixed platform facts. GUIDs count up from 1 ("000...001", "000...002", ...).
class FixedPlatform : public quill::IQuillPlatform {
 public:
  std::atomic<int64_t> seconds{1700000000};
  std::atomic<uint64_t> guidCounter{0};
  std::vector<uint8_t> mac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  std::optional<quill::QuillViewportSize> viewport = quill::QuillViewportSize{1344, 642};

  int64_t unixSeconds() override { return seconds.load(); }
  std::string newGuid() override {
    return eng::format("%032llX", static_cast<unsigned long long>(++guidCounter));
  }
  std::vector<uint8_t> macAddress() override { return mac; }
  std::string cpuVendor() override { return "GenuineIntel"; }
  std::string cpuBrand() override { return "Test CPU @ 3.00GHz"; }
  std::string gpuBrand() override { return "NVIDIA"; }
  std::optional<quill::QuillOsVersion> osVersion() override {
    return quill::QuillOsVersion{10, 0, 19045, 0, 0, true};
  }
  std::string userLocale() override { return "zh-CN"; }
  std::optional<quill::QuillViewportSize> viewportSize() override { return viewport; }
};

inline constexpr const char* kTestSecret = "TEST-SECRET-must-never-appear";

// Settings text of the Default layer; every value set unless the test changes it.
struct QuillSettingsValues {
  std::string appKey = "app-key-1";
  std::string endpoint = "http://127.0.0.1/quill";
  std::string accessKeyId = "test-key-id";
  std::string accessKeySecret = kTestSecret;
  std::string project = "zelan-project";
  std::string store = "zelan-store";
};

class QuillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::paths::setProjectName(QUILL_TEST_PROJECT_NAME);
    eng::paths::setRootOverride(project.root());
    eng::resetAllSettingsDefaults();
    quill::QuillStateFile::forgetAllForTesting();
    QuillImpl::resetProcessStateForTesting();
    quill::setPlatform(&platform);
    writeSettings(QuillSettingsValues{});
    project.installLibrary(QUILL_LOG_SERVICE_SHIPPED);
    impl = std::make_shared<QuillImpl>();
    bindLog(*impl);
  }

  void TearDown() override {
    // Releases the library's handle (joins its delivery thread) before the folder goes.
    impl->QuillExit();
    impl.reset();
    quill::setPlatform(nullptr);
    eng::paths::setRootOverride("");
    eng::resetAllSettingsDefaults();
    quill::QuillStateFile::forgetAllForTesting();
  }

  void writeSettings(const QuillSettingsValues& v) {
    project.writeFile(
        "Config/DefaultTolvaQuillSettings.ini",
        "[/Script/TolvaNewQuillPlugin.QuillSettings]\n"
        "quill_app_key=" +
            v.appKey + "\n" + "quill_endpoint=" + v.endpoint + "\n" + "quill_accesskey_id=" +
            v.accessKeyId + "\n" + "quill_access_key_secret=" + v.accessKeySecret + "\n" +
            "quill_project_name=" + v.project + "\n" + "quill_store_name=" + v.store + "\n");
    eng::resetAllSettingsDefaults();
  }

  void bindLog(IQuillSdk& sdk) {
    OnQuillLogCallback cb;
    cb.bind([this](const FString& text) {
      std::lock_guard lock(logMutex);
      messages.push_back(text);
    });
    sdk.SetLogCallBack(cb);
  }

  std::vector<std::string> takeMessages() {
    std::lock_guard lock(logMutex);
    return std::exchange(messages, {});
  }
  bool posted(const std::string& text) {
    std::lock_guard lock(logMutex);
    return std::find(messages.begin(), messages.end(), text) != messages.end();
  }
  size_t postedCount(const std::string& text) {
    std::lock_guard lock(logMutex);
    return size_t(std::count(messages.begin(), messages.end(), text));
  }

  struct InitResult {
    bool returned = false;
    int calls = 0;
    bool success = false;
    std::string error;
  };
  InitResult init(IQuillSdk& sdk) {
    InitResult r;
    OnQuillInitCallback cb;
    cb.bind([&r](bool ok, const FString& error) {
      ++r.calls;
      r.success = ok;
      r.error = error;
    });
    r.returned = sdk.Init(cb);
    return r;
  }
  // Inits `impl` and fails the test when it does not succeed; clears the messages.
  void initOk() {
    InitResult r = init(*impl);
    ASSERT_TRUE(r.returned && r.success) << r.error;
    takeMessages();
  }
  // Joins the library's delivery, then returns the documents in the spool.
  std::vector<std::string> flushDocuments() {
    impl->QuillExit();
    return project.spooledDocuments();
  }

  TempProject project{QUILL_TEST_PROJECT_NAME};
  FixedPlatform platform;
  std::shared_ptr<QuillImpl> impl;
  std::mutex logMutex;
  std::vector<std::string> messages;
};

}  // namespace quilltest
