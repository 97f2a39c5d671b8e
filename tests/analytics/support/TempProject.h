// A temporary project folder for the analytics tests: "<root>/<ProjectName>/" with the
// log-service library copied into "Binaries/Win64/aliyun/" when asked. Removed when the object
// dies.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace quilltest {

namespace fs = std::filesystem;

class TempProject {
 public:
  explicit TempProject(const std::string& projectName = "ZelanLauncher") {
    std::string pattern = (fs::temp_directory_path() / "quill-test-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    root_ = mkdtemp(buf.data());
    project_ = root_ / projectName;
    fs::create_directories(project_);
  }
  ~TempProject() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  TempProject(const TempProject&) = delete;
  TempProject& operator=(const TempProject&) = delete;

  // The folder that plays the launcher's root (holds the project folder).
  std::string root() const { return root_.string(); }
  std::string project() const { return project_.string(); }
  fs::path libraryDir() const { return project_ / "Binaries/Win64/aliyun"; }
  fs::path libraryPath() const { return libraryDir() / "aliyun-log-c-wrapper.dll"; }
  fs::path spoolPath() const { return project_ / "Saved/Logs/QuillSpool.jsonl"; }

  // Copies a built library file into the library folder under the name the SDK loads.
  void installLibrary(const std::string& builtFile) const {
    fs::create_directories(libraryDir());
    fs::copy_file(builtFile, libraryPath(), fs::copy_options::overwrite_existing);
  }

  void writeFile(const std::string& relative, const std::string& text) const {
    fs::path p = project_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

  std::string readFile(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::vector<std::string> spoolLines() const {
    std::vector<std::string> lines;
    std::ifstream in(spoolPath(), std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The documents of the spool: the "data" member of each line's log, as its text.
  std::vector<std::string> spooledDocuments() const {
    std::vector<std::string> docs;
    for (const std::string& line : spoolLines()) {
      auto j = nlohmann::ordered_json::parse(line, nullptr, false);
      if (j.is_discarded() || !j.contains("log") || !j["log"].contains("data")) {
        docs.push_back("<unreadable spool line: " + line + ">");
        continue;
      }
      docs.push_back(j["log"]["data"].get<std::string>());
    }
    return docs;
  }

  // Every byte of every file the program wrote (below "Saved/"), for leak checks.
  std::string savedFileBytes() const {
    std::string all;
    if (!fs::exists(project_ / "Saved")) return all;
    for (const auto& e : fs::recursive_directory_iterator(project_ / "Saved")) {
      if (e.is_regular_file()) all += readFile(e.path());
    }
    return all;
  }

  // Every byte of every file below the root folder, for leak checks.
  std::string allFileBytes() const {
    std::string all;
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      if (e.is_regular_file()) all += readFile(e.path());
    }
    return all;
  }

 private:
  fs::path root_;
  fs::path project_;
};

}  // namespace quilltest
