// Shared pieces of the operations panel tests.
//
// OperationsFixture: a temporary launcher root (ShellTestRoot), a loopback file server
// (FileServer: the files below a temp folder, 404 for others, a status or a delay per path; one
// request per connection, so the process-wide HTTP client never holds up its end) that serves
// the operations files and images, download settings that point the operations
// base at it, a fake clock at a fixed UTC time, the Qt image decoder (when built), the default
// operations widget classes and a launcher game instance for the widgets. pump() ticks the
// launcher's download service, the HTTP layer and the main-thread queue until a condition holds.
//
// Images: png(), jpeg(), bmp() and ico() encode a small picture of the given size with Qt.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "content/OperationsContent.h"
#include "engine/app/MainThread.h"
#include "engine/core/Time.h"
#include "engine/http/Http.h"
#include "engine/ui/WidgetClass.h"
#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/HttpService.h"
#include "launcher/update/LauncherDownloadSettings.h"
#include "tests/launcher/shell/ShellTestSupport.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TempDir.h"

#ifdef ZL_HAVE_QT_HOST
#include <QBuffer>
#include <QImage>

#include "engine/ui/qt/QtImageDecoder.h"
#endif

namespace opstest {

class FileServer {
 public:
  explicit FileServer(std::string root) : root_(std::move(root)) {
    server_.setHandler([this](const test::SeenRequest& r) { return answer(r); });
  }
  std::string baseUrl() const { return server_.baseUrl(); }
  std::string url(const std::string& path) const { return server_.url(path); }
  // Answers `path` with `status` (0: the file) after `delay`.
  void setFault(const std::string& path, int status, std::chrono::milliseconds delay = {}) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_[path] = {status, delay};
  }
  std::size_t requestsFor(const std::string& path) const {
    std::size_t n = 0;
    for (const test::SeenRequest& r : server_.requests()) n += r.path == path;
    return n;
  }
  std::size_t requestCount() const { return server_.requests().size(); }

 private:
  test::Answer answer(const test::SeenRequest& r) {
    std::pair<int, std::chrono::milliseconds> fault{0, {}};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (auto it = faults_.find(r.path); it != faults_.end()) fault = it->second;
    }
    if (fault.second.count() > 0) std::this_thread::sleep_for(fault.second);
    if (fault.first != 0) return test::Answer{fault.first, "fault", "text/plain"};
    const std::string file = root_ + r.path;
    struct stat st {};
    if (r.path.find("..") != std::string::npos || ::stat(file.c_str(), &st) != 0) {
      return test::Answer{404, "missing", "text/plain"};
    }
    return test::Answer{200, test::readFile(file), "application/octet-stream"};
  }

  std::string root_;
  mutable std::mutex mutex_;
  std::map<std::string, std::pair<int, std::chrono::milliseconds>> faults_;
  // Last, so it stops (and its threads stop calling answer()) before the members above go.
  test::ScriptedServer server_;
};

// 2026-06-01 00:00:00 UTC in milliseconds.
inline constexpr int64_t kNow = 1780272000000;

inline std::string encodeImage(int w, int h, const char* format) {
#ifdef ZL_HAVE_QT_HOST
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      img.setPixelColor(x, y, QColor((x * 37) % 256, (y * 53) % 256, 160));
  }
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  EXPECT_TRUE(img.save(&buf, format)) << format;
  return bytes.toStdString();
#else
  (void)w;
  (void)h;
  (void)format;
  return {};
#endif
}

class OperationsFixture : public ::testing::Test {
 protected:
  OperationsFixture() : clock_(eng::DateTime::fromUnixMillis(kNow)), cdn_(files_.path()) {}

  void SetUp() override {
#ifndef ZL_HAVE_QT_HOST
    GTEST_SKIP() << "images need the Qt decoders";
#else
    eng::ui::setImageDecoder(&decoder_);
#endif
    eng::setClock(&clock_);
    eng::openMainThreadTasks();
    UHttpService::ResetInstance();
    ULauncherDownloadSettings* s = GetDownloadSettings();
    s->DomesticOperationsUrl = cdn_.baseUrl() + "/ops";
    s->GlobalOperationsUrl = cdn_.baseUrl() + "/global";
    s->LauncherName = "Zelan";
    s->LauncherFlag = "Live";
    eng::ui::Localization::get().setCurrentLanguage("en", false);
    content::RegisterOperationsContent();
    instance_ = std::make_shared<UZelanGameInstance>();
  }

  void TearDown() override {
    UHttpService::ResetInstance();
    eng::setClock(nullptr);
    eng::ui::setImageDecoder(nullptr);
  }

  // Path below the CDN folder of an operations file (its remote path below the base).
  std::string opsFile(const std::string& remotePath, bool global = false) const {
    return std::string(global ? "global/" : "ops/") + remotePath;
  }
  void publish(const std::string& remotePath, const std::string& text, bool global = false) {
    files_.write(opsFile(remotePath, global), text);
  }
  std::string image(const std::string& name, const std::string& bytes) {
    files_.write("img/" + name, bytes);
    return cdn_.url("/img/" + name);
  }

  template <class T>
  std::shared_ptr<T> create(const char* assetPath) {
    const eng::ui::WidgetClass* cls = eng::ui::loadWidgetClass(assetPath);
    EXPECT_NE(cls, nullptr) << assetPath;
    if (!cls) return nullptr;
    auto widget = eng::ui::createWidget<T>(*cls, instance_.get());
    EXPECT_NE(widget, nullptr) << assetPath;
    return widget;
  }

  // Runs the service, the HTTP layer and the main-thread queue until `done` holds.
  bool pump(const std::function<bool()>& done, double seconds = 20.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      UHttpService::Get()->TickService(0.f);
      eng::http::Manager::get().tick();
      eng::runMainThreadTasks();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Runs everything until the HTTP layer has nothing in flight and the queue is empty.
  void settle() {
    pump([] {
      return UHttpService::Get()->IsIdle() && eng::http::Manager::get().pendingCount() == 0 &&
             eng::pendingMainThreadTasks() == 0;
    });
  }

  shelltest::ShellTestRoot root_;
  eng::FakeClock clock_;
  test::TempDir files_;
  FileServer cdn_;
#ifdef ZL_HAVE_QT_HOST
  eng::ui::qt::QtImageDecoder decoder_;
#endif
  std::shared_ptr<UZelanGameInstance> instance_;
};

}  // namespace opstest
