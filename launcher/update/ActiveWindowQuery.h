// The window-system question of the periodic update check: is the launcher's window the active
// window, and is it minimised?
//
// The window layer installs its own query at start-up (SetActiveWindowQuery); until then, and in
// headless runs, FHeadlessWindowQuery answers "no active window". Tests install a query built
// from a table of answers. The installed query is read and replaced on the main thread only; the
// caller keeps it alive until it is replaced (nullptr restores the headless one).
#pragma once

class IActiveWindowQuery {
 public:
  virtual ~IActiveWindowQuery() = default;
  // True when one of the process's windows is the system's active window.
  virtual bool HasActiveWindow() = 0;
  // True when that active window is minimised (iconic).
  virtual bool IsActiveWindowMinimized() = 0;
};

// No window at all.
class FHeadlessWindowQuery : public IActiveWindowQuery {
 public:
  bool HasActiveWindow() override { return false; }
  bool IsActiveWindowMinimized() override { return false; }
};

IActiveWindowQuery& GetActiveWindowQuery();
void SetActiveWindowQuery(IActiveWindowQuery* query);
