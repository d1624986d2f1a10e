/*
 * Supplies the three help link targets: the guide as an encoded file URL, taken from the install
 * location when that file exists and otherwise from the source tree, and two addresses fixed at
 * build time.
 */
#include "shell/help_links.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "shell/qt_text.h"
#include "web/files.h"

namespace plexaro {

Text GuideAddress() {
  // cleanPath folds the ".." so the existence check and the URL both see a plain path.
  QString installed =
      QDir::cleanPath(ToQString(RunDirectory()) + "../" PLEXARO_INSTALL_DOCDIR "/guide.html");
  QString guide = QFileInfo::exists(installed)
                      ? installed
                      : QString::fromUtf8(PLEXARO_SOURCE_DIR "/docs/guide.html");
  return ToText(QUrl::fromLocalFile(guide).toString(QUrl::FullyEncoded));
}

Text HomePageAddress() {
  return PLEXARO_HOMEPAGE;
}

Text IssueTrackerAddress() {
  return PLEXARO_ISSUES;
}

}  // namespace plexaro
