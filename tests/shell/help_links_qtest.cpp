// The configuration page's links lead to pages that exist: the user guide on this
// machine, the project's home page and its issue tracker.
#include <QFileInfo>
#include <QtTest>

#include "shell/hyperlink_label.h"
#include "window_harness.h"

namespace plexaro {

class HelpLinksTest : public QObject {
  Q_OBJECT

 private slots:
  void theLinksOpenTheGuideTheHomePageAndTheTracker() {
    Harness h("");
    for (const char* name : {"链接视频教程", "链接软件主页", "链接联系作者"}) {
      auto* link = h.Find<HyperlinkLabel>(name);
      QVERIFY2(link, name);
      link->Activate();
    }
    QCOMPARE(h.opener.opened.size(), size_t(3));
    QUrl guide = UrlOfAddress(h.opener.opened[0]);
    QVERIFY(guide.isLocalFile());
    QVERIFY2(QFileInfo(guide.toLocalFile()).isFile(), qPrintable(guide.toString()));
    QVERIFY(guide.toLocalFile().endsWith("/guide.html"));
    QCOMPARE(h.opener.opened[1], Text("https://github.com/zavrin/plexaro"));
    QCOMPARE(h.opener.opened[2], Text("https://github.com/zavrin/plexaro/issues"));
  }
};

}  // namespace plexaro

QTEST_MAIN(plexaro::HelpLinksTest)
#include "help_links_qtest.moc"
