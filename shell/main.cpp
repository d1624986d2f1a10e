// plexaro: the desktop program. Opens the configuration file in its data directory
// (--dir DIR, or the one core/data_directory.h chooses), shows the main window and runs
// until it is closed or asked to stop (SIGTERM, SIGHUP, SIGINT; it saves as on closing).
// A second start on the same directory brings the first to the front.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "core/config_file.h"
#include "core/data_directory.h"
#include "core/thread_caches.h"
#include "shell/dialogs.h"
#include "shell/images.h"
#include "shell/main_window.h"
#include "shell/qt_text.h"
#include "shell/quit_signals.h"
#include "shell/single_instance.h"
#include "shell/startup_report.h"
#include "web/files.h"

namespace {

struct ProgramOptions {
  plexaro::Text directory;  // --dir's value; empty when not given
  bool exitWhenShown = false;
};

constexpr const char* kUsage =
    "Usage: plexaro [--dir DIR] [--exit-when-shown]\n"
    "  --dir DIR          keep the configuration, lists and cache in DIR instead of the\n"
    "                     program's directory (when writable and not installed) or\n"
    "                     $XDG_DATA_HOME/plexaro (~/.local/share/plexaro)\n"
    "  --exit-when-shown  print when the window was first shown and the peak memory, then\n"
    "                     exit (for measuring start-up)\n";

// The arguments Qt left; false (with a message) for anything unknown.
bool ParseArguments(const QStringList& arguments, ProgramOptions& options) {
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == "--dir" && i + 1 < arguments.size()) {
      options.directory = plexaro::ToText(arguments[++i]);
    } else if (argument == "--exit-when-shown") {
      options.exitWhenShown = true;
    } else {
      std::fprintf(stderr, "plexaro: unknown or incomplete argument: %s\n%s", qPrintable(argument),
                   kUsage);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  using namespace plexaro;
  // Answered before Qt starts, so it works without a display.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  RestartWithoutThreadCaches(argv);
  QApplication app(argc, argv);
  // Desktops match the window to its menu entry and icon by these.
  QGuiApplication::setDesktopFileName(PLEXARO_APP_ID);
  QApplication::setWindowIcon(ProgramIcon());
  ProgramOptions programOptions;
  if (!ParseArguments(QCoreApplication::arguments(), programOptions)) return 2;
  Text directory;
  if (!ResolveDataDirectory(programOptions.directory, PLEXARO_INSTALL_BINDIR "/", directory) ||
      !MakeDirectories(directory)) {
    std::fprintf(stderr, "plexaro: cannot use the directory %s\n", GbkToUtf8(directory).c_str());
    return 1;
  }
  SingleInstance instance(directory);
  if (instance.HandOverToRunning()) return 0;

  MessageBoxes notices;
  SettingsStore store(notices);
  store.OpenStore(directory + ConfigFileName(), kFileOnDisk);

  ShellOptions options;
  options.runDirectory = directory;
  int status = 0;
  {
    MainWindow window(store, options);
    notices.SetParent(&window);
    if (programOptions.exitWhenShown) ExitWhenFirstPainted(window);
    instance.Listen([&window] { window.BringToFront(); });
    QuitSignals quitSignals([&window] { window.ExitFromTray(); });  // saves as the tray's exit
    window.show();
    status = app.exec();
    instance.StopListening();
    notices.SetParent(nullptr);
  }
  return status;
}
