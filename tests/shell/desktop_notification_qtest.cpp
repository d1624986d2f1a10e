// Desktop notifications of new hits, offscreen: only while the window is out of sight,
// at most one every five seconds with the count and the first titles, a click brings
// the window back, and the check box "新结果时弹出通知" turns them off and is saved.
#include <QCheckBox>
#include <QtTest>

#include "shell/desktop_notifier.h"
#include "tools/fake_search_engine.h"
#include "window_harness.h"

namespace plexaro {

namespace {

std::vector<HitRecord> Hits(std::initializer_list<const char*> titles) {
  std::vector<HitRecord> hits;
  for (const char* title : titles) hits.push_back({title, "http://h/", ""});
  return hits;
}

// A notifier over a plain widget, on a clock the test moves.
struct NotifierFixture {
  NotifierFixture()
      : notifier(
            window, [this](const QString& s, const QString& b) { shown << s + "\n" + b; },
            [this] { window.show(); }, [this] { return now; }) {}

  QWidget window;
  QStringList shown;
  SteadyClock::time_point now{};
  DesktopNotifier notifier;
};

}  // namespace

class DesktopNotificationTest : public QObject {
  Q_OBJECT

 private slots:
  void onlyWhileOutOfSightAndAtMostOneEveryFiveSeconds() {
    NotifierFixture f;
    f.window.show();
    f.notifier.NewHits(Hits({"seen in the list"}));
    QVERIFY(f.shown.isEmpty());

    f.window.hide();
    f.notifier.NewHits(Hits({"a", "b"}));
    QCOMPARE(f.shown, QStringList{Ui("2 条新结果\na\nb")});

    f.now += std::chrono::milliseconds(4950);
    f.notifier.NewHits(Hits({"c"}));
    f.notifier.NewHits(Hits({"d", "e", "f"}));
    QCOMPARE(f.shown.size(), 1);  // too early: gathered for the next notice
    f.now += std::chrono::milliseconds(50);
    QTRY_COMPARE_WITH_TIMEOUT(f.shown.size(), 2, 5000);
    QCOMPARE(f.shown[1], Ui("4 条新结果\nc\nd\ne\n……另有 1 条"));

    f.window.showMinimized();
    f.now += std::chrono::seconds(5);
    f.notifier.NewHits(Hits({"g"}));
    QCOMPARE(f.shown.size(), 3);  // minimised counts as out of sight

    f.notifier.SetEnabled(false);
    f.now += std::chrono::seconds(5);
    f.notifier.NewHits(Hits({"h"}));
    QCOMPARE(f.shown.size(), 3);
  }

  void aClickBringsTheWindowBack() {
    NotifierFixture f;
    f.notifier.NewHits(Hits({"a"}));
    QCOMPARE(f.shown.size(), 1);
    f.notifier.Clicked();
    QVERIFY(f.window.isVisible());
  }

  // The window's own notifier, fed by a monitoring run while the window is hidden.
  void theWindowNotifiesWhileHiddenAndSavesTheCheckBox() {
    FakeSearchEngine engine;
    Harness h(OneWebConfiguration(engine.Start(), "a"));
    auto* box = h.Find<QCheckBox>("选择框新结果时弹出通知");
    QVERIFY(box);
    QCOMPARE(box->parentWidget()->objectName(), Ui("分组框1"));
    QCOMPARE(box->text(), Ui("新结果时弹出通知"));
    QVERIFY(box->isChecked());

    h.window->hide();
    h.Click("按钮开始监测");
    QTRY_VERIFY_WITH_TIMEOUT(!h.notices.empty(), 10000);
    QVERIFY(h.notices[0].contains(Ui("条新结果")));

    h.window->BringToFront();
    QVERIFY(h.window->isVisible());
    box->setChecked(false);
    h.window->close();
    SettingsStore reread;
    QVERIFY(reread.OpenStore(h.configPath, kFileInMemory));
    QVERIFY(!ReadNotifyOnNewHits(reread));
  }
};

}  // namespace plexaro

QTEST_MAIN(plexaro::DesktopNotificationTest)
#include "desktop_notification_qtest.moc"
