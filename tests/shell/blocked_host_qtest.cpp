// The window while the search engine asks for verification: a note without any click,
// one tray message per blocked spell, and the note gone once the host answers again.
#include <QAbstractButton>
#include <QLabel>
#include <QtTest>

#include "shell/qt_text.h"
#include "tools/fake_search_engine.h"
#include "window_harness.h"

namespace plexaro {
namespace {

class BlockedHostTest : public QObject {
  Q_OBJECT

 private slots:
  void aBlockedHostIsNotedUntilItAnswersAgain() {
    FakeSearchEngine::Options options;
    options.verificationPages = true;
    FakeSearchEngine engine(options);
    int port = engine.Start();
    engine.BlockNext(1, "S1");
    std::string ini = OneWebConfiguration(port, "a");
    ini.insert(ini.find("\r\n") + 2, "拦截等待秒=2\r\n");
    Harness h(ini);
    QLabel* note = h.Find<QLabel>("标签问题");
    QAbstractButton* start = h.Find<QAbstractButton>("按钮开始监测");
    QString host = "127.0.0.1:" + QString::number(port);
    h.Click("按钮开始监测");

    QTRY_VERIFY_WITH_TIMEOUT(note->text().contains(Ui("要求验证")), 5000);
    QVERIFY(note->text().contains(host));
    QVERIFY(QRegularExpression("\\d\\d:\\d\\d:\\d\\d").match(note->text()).hasMatch());
    QCOMPARE(h.window->ResultList().RowCount(), 0L);
    QCOMPARE(start->text(), Ui("正在监测(关键词数：1)"));
    QCOMPARE(h.notices.size(), size_t(1));
    QVERIFY(h.notices[0].contains(host));

    QTRY_VERIFY_WITH_TIMEOUT(h.window->ResultList().RowCount() > 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!note->text().contains(Ui("要求验证")), 5000);
    QCOMPARE(h.notices.size(), size_t(1));
    h.window->close();
  }
};

}  // namespace
}  // namespace plexaro

QTEST_MAIN(plexaro::BlockedHostTest)
#include "blocked_host_qtest.moc"
