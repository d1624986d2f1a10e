// Closing the window, or exiting from the tray, while 200 keywords hand over hits saves
// the configurations exactly as a close without monitoring does, whatever the moment.
#include <QRandomGenerator>
#include <QtTest>

#include "tools/fake_search_engine.h"
#include "window_harness.h"

namespace plexaro {
namespace {

// Sanitized builds start threads and serve pages several times slower; fewer trials keep
// them within their time limit on a shared machine while still closing at varied moments.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kTrialsPerWay = 8;
#else
constexpr int kTrialsPerWay = 20;
#endif
constexpr auto kFastStarts = std::chrono::milliseconds(2);

enum class Way { kCloseBox, kTray };

// The configuration file after a window over `ini` in `directory` has been opened and
// closed `delayMs` after every keyword's worker was running and hits were listed (never
// monitoring when negative).
void FileAfterClosing(const std::string& ini, const Text& directory, Way way, int delayMs,
                      ByteSet& content) {
  Harness h(ini, std::chrono::milliseconds(100), kFastStarts, directory);
  if (delayMs >= 0) {
    h.Click("按钮开始监测");
    QTRY_VERIFY_WITH_TIMEOUT(h.window->Control().Caption() == RunningCaption(200), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(h.window->ResultList().RowCount() > 0, 20000);
    QTest::qWait(delayMs);
  }
  if (way == Way::kCloseBox) {
    h.window->close();
  } else {
    // The exit ends the event loop with status 0 (tested with the window); Qt keeps no
    // loop running after an exit, so the trials leave it out.
    h.questioner.answers = {true};
    h.window->TrayActivated(QSystemTrayIcon::Context);
  }
  QVERIFY(!h.window->Control().IsActive());
  h.window.reset();
  h.store.Close();
  QVERIFY(ReadWholeFile(h.configPath, content));
}

}  // namespace

class ClosingTest : public QObject {
  Q_OBJECT

 private slots:
  void closingWhileHitsArriveSavesEveryConfigurationAndNothingElse() { Trials(Way::kCloseBox); }
  void exitingFromTheTrayWhileHitsArriveSavesEveryConfigurationAndNothingElse() {
    Trials(Way::kTray);
  }

 private:
  static void Trials(Way way) {
    FakeSearchEngine::Options options;
    options.newHitsPerPoll = 2;
    FakeSearchEngine engine(options);
    int port = engine.Start();
    QVERIFY(port > 0);
    std::string ini = TwoHundredKeywords(port, 1);
    ByteSet expected;
    TempDir dir;  // one for every trial: emptying it again and again is slow
    FileAfterClosing(ini, dir.path(), way, -1, expected);
    if (QTest::currentTestFailed()) return;
    QVERIFY(expected.find(Utf8ToGbk("[监测列表]")) != Text::npos);
    QCOMPARE(expected.find(Utf8ToGbk("[更新列表]")), Text::npos);
    QRandomGenerator random(11);
    for (int trial = 0; trial < kTrialsPerWay; ++trial) {
      ByteSet saved;
      FileAfterClosing(ini, dir.path(), way, int(random.bounded(400)), saved);
      if (QTest::currentTestFailed()) return;
      QVERIFY2(
          saved == expected,
          qPrintable(QString("trial %1: %2").arg(trial).arg(QString::fromUtf8(GbkToUtf8(saved)))));
    }
  }
};

}  // namespace plexaro

QTEST_MAIN(plexaro::ClosingTest)
#include "closing_qtest.moc"
