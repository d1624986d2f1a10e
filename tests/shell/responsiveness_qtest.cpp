// The window never freezes while 200 keywords poll the fake search engine: a 10 ms timer
// on the GUI thread is never held up for a second or more. How short the stalls are (the
// goal is under 50 ms) is measured by scripts/measure-responsiveness, on a quiet machine.
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <algorithm>

#include "tools/fake_search_engine.h"
#include "window_harness.h"

namespace plexaro {
namespace {

// A freeze, not a stall a shared or instrumented machine may cause.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr qint64 kFreezeMs = 3000;
#else
constexpr qint64 kFreezeMs = 1000;
#endif

// The longest wait between two ticks of a 10 ms timer.
class GapMeter {
 public:
  GapMeter() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      longest_ = std::max(longest_, clock_.restart());
      ++ticks_;
    });
    timer_.setTimerType(Qt::PreciseTimer);
    clock_.start();
    timer_.start(10);
  }
  qint64 LongestMs() const { return longest_; }
  int Ticks() const { return ticks_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ = 0;
  int ticks_ = 0;
};

}  // namespace

class ResponsivenessTest : public QObject {
  Q_OBJECT

 private slots:
  void twoHundredKeywordsNeverFreezeTheWindow() {
    qint64 longest = 0;
    MonitorTwoHundredKeywords(longest);
    if (QTest::currentTestFailed()) return;
    QVERIFY2(longest < kFreezeMs, qPrintable(QString::number(longest)));
  }

 private:
  static void MonitorTwoHundredKeywords(qint64& longestGapMs) {
    FakeSearchEngine engine;
    int port = engine.Start();
    QVERIFY(port > 0);
    Harness h(TwoHundredKeywords(port, 5), std::chrono::milliseconds(1000));
    auto* list = h.Find<QTreeView>("超级列表框");
    QTest::qWait(300);  // the window's first paint is not what is measured
    GapMeter meter;
    h.Click("按钮开始监测");
    QTRY_COMPARE_WITH_TIMEOUT(h.window->Control().Caption(), gbk("正在监测(关键词数：200)"), 20000);
    QTest::qWait(15000);  // every keyword polls about three times
    int rows = list->model()->rowCount();
    h.Click("按钮开始监测");
    QTRY_COMPARE_WITH_TIMEOUT(h.window->Control().Caption(), gbk("开始监测"), 20000);
    longestGapMs = meter.LongestMs();
    qInfo("200 keywords, %d hits listed: longest gap of a 10 ms timer %lld ms over %d ticks", rows,
          longestGapMs, meter.Ticks());
    QVERIFY(rows >= 400);
  }
};

}  // namespace plexaro

QTEST_MAIN(plexaro::ResponsivenessTest)
#include "responsiveness_qtest.moc"
