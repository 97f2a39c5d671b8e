// The demo game's executable ("Zelan.exe"); see DemoGame.h for what it does.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/ui/WindowControl.h"
#include "engine/ui/WindowSystem.h"
#include "tools/demo-game/DemoGame.h"

#ifdef ZL_DEMO_GAME_QT
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#endif

namespace {

std::atomic<bool> gStop{false};

// Only stores the flag; the loops in main() notice it at their next turn, about 20 ms later at
// most when idle.
void onSignal(int) {
  gStop.store(true);
}

using Clock = std::chrono::steady_clock;

bool timeIsUp(const demogame::Options& o, Clock::time_point start) {
  // Without a run time the game is never stopped by the clock.
  if (!o.seconds) return false;
  return Clock::now() - start >= std::chrono::duration<double>(*o.seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const Clock::time_point start = Clock::now();
  std::vector<std::string> all(argv, argv + argc);
  std::vector<std::string> args(all.begin() + 1, all.end());
  const demogame::Options options = demogame::parseOptions(args);

  // The handlers are in place before the start is recorded, so whoever reacts to the record by
  // sending SIGTERM gets the orderly exit below.
  struct sigaction sa = {};
  sa.sa_handler = onSignal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);

  bool headless = demogame::runsHeadless(options);
#ifndef ZL_DEMO_GAME_QT
  // A build without Qt has no window to open. This must be settled before recordStart(), which
  // writes the mode into the record.
  headless = true;
#endif

  for (std::size_t i = 0; i < all.size(); ++i) std::printf("argv[%zu]=%s\n", i, all[i].c_str());
  const int starts = demogame::recordStart(all, !headless);
  std::printf("Zelan demo game: start %d, %s, record %s\n", starts,
              headless ? "headless" : "window", demogame::recordPath().c_str());
  std::fflush(stdout);

  // The launcher finds a running game by its top-level window through the control socket.
  eng::ui::WindowSystem windows;
  eng::ui::WindowDesc desc;
  desc.title = "Zelan";
  desc.width = 480;
  desc.height = 270;
  // Created in headless mode too, since this is the window the control socket reports; the Qt
  // window below is separate.
  eng::ui::WindowHandle handle = windows.createWindow(desc);
  windows.showWindow(handle, eng::ui::win::SW_SHOW);
  // Holds on to `windows`, which is declared earlier and so outlives it.
  eng::ui::windowcontrol::Server control(windows);
  if (!control.start()) std::fprintf(stderr, "Zelan demo game: no window control socket\n");

  int code = 0;
  if (headless) {
    while (!gStop.load() && !timeIsUp(options, start)) {
      control.poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  } else {
#ifdef ZL_DEMO_GAME_QT
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Zelan");
    window.resize(desc.width, desc.height);
    // The layout belongs to the window, and the labels added to it become the window's children,
    // so none of them is deleted by hand.
    auto* layout = new QVBoxLayout(&window);
    auto* title = new QLabel("Zelan demo game");
    QFont big = title->font();
    big.setPointSize(big.pointSize() * 2);
    title->setFont(big);
    layout->addWidget(title);
    QString text;
    for (std::size_t i = 1; i < all.size(); ++i) text += QString::fromStdString(all[i]) + "\n";
    auto* argsLabel = new QLabel(text.isEmpty() ? QString("(no arguments)") : text);
    argsLabel->setWordWrap(true);
    argsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(argsLabel, 1);
    window.show();
    QTimer tick;
    // Does in window mode what the loop above does when headless. The captured locals outlive the
    // timer, which is declared after them.
    QObject::connect(&tick, &QTimer::timeout, [&] {
      control.poll();
      if (gStop.load() || timeIsUp(options, start)) app.quit();
    });
    tick.start(20);
    // Returns after quit() or, by Qt's default, when the last window is closed.
    code = app.exec();
#endif
  }

  // The socket stops answering before the restart request is left, so the file does not appear
  // while this process still reports a window.
  control.stop();
  if (demogame::maybeRequestRestart(options, starts)) {
    std::printf("Zelan demo game: left %s\n", demogame::restartRequestPath().c_str());
  }
  std::printf("Zelan demo game: exit\n");
  return code;
}
