// Paths of the program: the engine path join, the launcher's folders and file-name helpers.
//
// Paths are UTF-8 text with "/" separators. The folders hang off the launcher root, which is the
// folder of the running executable (/proc/self/exe) unless a test set a root override; the root
// override and the project name are guarded by a mutex, so worker threads may call every
// function here while the main thread (or a test) changes them. Folder results end in "/".
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace eng::paths {

namespace detail {
// Appends one further segment by the join rule below.
void appendSegment(std::string& out, std::string_view segment);
}  // namespace detail

// The engine path join. The first segment is taken as it is; each further segment is appended:
// a non-empty segment gets one "/" in front when the text so far is not empty, does not end in
// "/" or "\" and the segment does not begin with "/"; an empty segment appends one "/" when the
// text so far is not empty and does not end in "/" or "\". So an empty middle segment adds
// nothing and an empty last segment leaves a trailing "/".
template <class First, class... Rest>
requires(std::is_convertible_v<const First&, std::string_view> &&
         (std::is_convertible_v<const Rest&, std::string_view> && ...)) std::string
    join(const First& first, const Rest&... rest) {
  std::string out{std::string_view(first)};
  (detail::appendSegment(out, std::string_view(rest)), ...);
  return out;
}
std::string joinList(const std::vector<std::string>& segments);

// Folder of the running executable, or the root override; ends in "/".
std::string executableDir();
// Tests: `dir` plays the launcher root ("/" is added when missing). Empty: back to the real one.
void setRootOverride(const std::string& dir);

// The engine project name (default "ZelanLauncher").
std::string projectName();
void setProjectName(const std::string& name);

std::string projectDir();             // executableDir() + projectName() + "/"
std::string projectConfigDir();       // projectDir() + "Config/"
std::string projectContentDir();      // projectDir() + "Content/"
std::string projectSavedDir();        // projectDir() + "Saved/"
std::string projectLogDir();          // projectSavedDir() + "Logs/"
std::string persistentDownloadDir();  // join(projectSavedDir(), "PersistentDownloadDir")
std::string userConfigDir();          // projectSavedDir() + "Config/Linux/"

// True unless the path begins with "/" or "\".
bool isRelative(std::string_view path);
// An absolute path: an absolute `path` stays, a relative one is joined to `base` (default
// executableDir()); "\" becomes "/", repeated "/" are merged, "." segments dropped and ".."
// segments remove the segment before them (never going above the root). A trailing "/" stays.
std::string convertRelativeToFull(std::string_view path);
std::string convertRelativeToFull(std::string_view path, std::string_view base);

// The text after the last "/" or "\" (the whole text when there is none).
std::string getCleanFilename(std::string_view path);
// The text before the last "/" or "\" (empty when there is none).
std::string getPath(std::string_view path);
// The file name without its folder and without its extension.
std::string getBaseFilename(std::string_view path);
// The extension of the file name (the text after its last "."), with the dot when includeDot;
// empty when the file name has no ".".
std::string getExtension(std::string_view path, bool includeDot = false);

}  // namespace eng::paths
