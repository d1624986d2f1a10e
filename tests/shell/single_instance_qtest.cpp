// One window per data directory, offscreen: a second start hands over to the first and
// brings it to the front; another directory starts on its own; plexaro-cli's probe and
// a crashed window's socket file are told apart from a running window.
#include <QtTest>

#include "core/instance_socket.h"
#include "shell/single_instance.h"
#include "support/instance_listener.h"
#include "support/temp_dir.h"
#include "web/files.h"

namespace plexaro {

class SingleInstanceTest : public QObject {
  Q_OBJECT

 private slots:
  void aSecondStartOnTheSameDirectoryActivatesTheFirst() {
    TempDir dir;
    QVERIFY(CreateOneDirectory(dir.path() + "a"));
    QVERIFY(CreateOneDirectory(dir.path() + "b"));
    int activations = 0;
    SingleInstance first(dir.path() + "a/");
    QVERIFY(!first.HandOverToRunning());
    QVERIFY(first.Listen([&activations] { ++activations; }));
    QVERIFY(InstanceRunning(dir.path() + "a/"));

    SingleInstance second(dir.path() + "a/../a");  // another spelling of the same directory
    QVERIFY(second.HandOverToRunning());
    QTRY_COMPARE_WITH_TIMEOUT(activations, 1, 5000);

    SingleInstance other(dir.path() + "b/");
    QVERIFY(!other.HandOverToRunning());
    QVERIFY(other.Listen([] {}));

    // plexaro-cli only looks: the window stays where it is.
    QVERIFY(InstanceRunning(dir.path() + "a/"));
    QTest::qWait(100);
    QCOMPARE(activations, 1);

    first.StopListening();
    QVERIFY(!InstanceRunning(dir.path() + "a/"));
    SingleInstance third(dir.path() + "a/");
    QVERIFY(!third.HandOverToRunning());
  }

  void theSocketOfACrashedWindowIsTakenOver() {
    TempDir dir;
    InstanceListener crashed(dir.path());
    QVERIFY(crashed.listening());
    crashed.Crash();
    QVERIFY(!InstanceRunning(dir.path()));

    int activations = 0;
    SingleInstance next(dir.path());
    QVERIFY(!next.HandOverToRunning());
    QVERIFY(next.Listen([&activations] { ++activations; }));
    SingleInstance later(dir.path());
    QVERIFY(later.HandOverToRunning());
    QTRY_COMPARE_WITH_TIMEOUT(activations, 1, 5000);
  }
};

}  // namespace plexaro

QTEST_MAIN(plexaro::SingleInstanceTest)
#include "single_instance_qtest.moc"
