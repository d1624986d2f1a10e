// What ties the window to the desktop: the configuration page's links lead to pages
// that exist (the user guide on this machine, the project's home page, its issue
// tracker), and the window and tray show the icon the menu entry shows.
#include <QFileInfo>
#include <QtTest>

#include "shell/hyperlink_label.h"
#include "window_harness.h"

namespace plexaro {

class DesktopIntegrationTest : public QObject {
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

  // The PNGs rendered from packaging/plexaro.svg, from the tray's size to the largest.
  void theWindowShowsTheRenderedIcon() {
    Harness h("");
    QList<QSize> sizes = h.window->windowIcon().availableSizes();
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
      QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
    }
    QImage small = h.window->windowIcon().pixmap(16, 16).toImage();
    QVERIFY(small.pixelColor(8, 8).alpha() > 0);  // painted, not an empty picture
  }
};

}  // namespace plexaro

QTEST_MAIN(plexaro::DesktopIntegrationTest)
#include "desktop_integration_qtest.moc"
