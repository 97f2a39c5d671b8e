// FakeDesktopPlatform: the directory dialog of tests. Each call takes the next answer of a table
// (a folder, or empty for "cancelled"; no answers left means cancelled) and records the request.
// Main thread only.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/ui/DesktopPlatform.h"

namespace eng::ui {

class FakeDesktopPlatform : public DesktopPlatform {
 public:
  struct Request {
    WindowHandle parent;
    std::string title;
    std::string defaultPath;
  };

  explicit FakeDesktopPlatform(std::vector<std::string> answers = {})
      : answers_(answers.begin(), answers.end()) {}

  bool openDirectoryDialog(WindowHandle parent, const std::string& title,
                           const std::string& defaultPath, std::string& outFolder) override {
    requests_.push_back(Request{parent, title, defaultPath});
    outFolder.clear();
    if (answers_.empty()) return false;
    outFolder = answers_.front();
    answers_.pop_front();
    return !outFolder.empty();
  }

  const std::vector<Request>& requests() const { return requests_; }

 private:
  std::deque<std::string> answers_;
  std::vector<Request> requests_;
};

}  // namespace eng::ui
