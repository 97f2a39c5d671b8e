// Checks for names that arrive from outside (remote lists, archive entries) and become paths on
// disk or in a mounted view.
//
// A safe file name is one plain path component; a safe relative path is one or more safe file
// names joined by "/". Neither can be absolute, climb out of the folder it is joined to, or carry
// a drive letter, a backslash, a double quote or a control character. Pure functions, callable
// from any thread.
#pragma once

#include <string_view>

namespace eng::paths {

// True when `name` may be used as one file name below a local folder: it is not empty, not "."
// or "..", and holds no "/", "\", ":", double quote or control character (0x00-0x1F, 0x7F).
bool isSafeFileName(std::string_view name);

// True when every "/"-separated segment of `path` is a safe file name: so the path is not
// empty, not absolute, has no empty, "." or ".." segment and no trailing "/".
bool isSafeRelativePath(std::string_view path);

}  // namespace eng::paths
