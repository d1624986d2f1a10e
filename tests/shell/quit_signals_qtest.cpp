// The stop requests of the system end the window as its own exit does: each of SIGTERM,
// SIGHUP and SIGINT runs the quit function on the event loop, the handlers found before
// come back afterwards, and a window stopped by SIGTERM has saved its options.
#include <QCheckBox>
#include <QtTest>
#include <csignal>

#include "core/config_file.h"
#include "shell/quit_signals.h"
#include "window_harness.h"

namespace plexaro {
namespace {

volatile std::sig_atomic_t gEarlierHandlerRan = 0;
void EarlierHandler(int) {
  gEarlierHandlerRan = 1;
}

}  // namespace

class QuitSignalsTest : public QObject {
  Q_OBJECT

 private slots:
  void eachStopSignalRunsTheQuitFunctionOnTheEventLoop() {
    for (int signal : QuitSignals::kSignals) {
      int quits = 0;
      QuitSignals stop([&quits] { ++quits; });
      QVERIFY(std::raise(signal) == 0);
      QCOMPARE(quits, 0);  // not from inside the handler
      QTRY_COMPARE_WITH_TIMEOUT(quits, 1, 5000);
      QVERIFY(std::raise(signal) == 0);
      QTRY_COMPARE_WITH_TIMEOUT(quits, 2, 5000);
    }
  }

  void theEarlierHandlersComeBack() {
    for (int signal : QuitSignals::kSignals) {
      struct sigaction earlier = {}, original = {};
      earlier.sa_handler = EarlierHandler;
      sigemptyset(&earlier.sa_mask);
      QVERIFY(sigaction(signal, &earlier, &original) == 0);
      int quits = 0;
      {
        QuitSignals stop([&quits] { ++quits; });
      }
      gEarlierHandlerRan = 0;
      QVERIFY(std::raise(signal) == 0);
      QCOMPARE(int(gEarlierHandlerRan), 1);
      QCoreApplication::processEvents();
      QCOMPARE(quits, 0);
      QVERIFY(sigaction(signal, &original, nullptr) == 0);
    }
  }

  void aWindowStoppedBySigtermSavesItsOptions() {
    Harness h("");
    auto* box = h.Find<QCheckBox>("选择框新结果时弹出通知");
    QVERIFY(box && box->isChecked());
    box->setChecked(false);
    QuitSignals stop([&h] { h.window->ExitFromTray(); });
    QVERIFY(std::raise(SIGTERM) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&h] {
          SettingsStore reread;
          return reread.OpenStore(h.configPath, kFileInMemory) && !ReadNotifyOnNewHits(reread);
        }(),
        5000);
  }
};

}  // namespace plexaro

QTEST_MAIN(plexaro::QuitSignalsTest)
#include "quit_signals_qtest.moc"
