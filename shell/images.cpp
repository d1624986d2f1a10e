/*
 * Paints the shell's 16-pixel images with QPainter and hands them out as icons. ShellImage builds
 * all five once, on its first call, into a function-local static array that it indexes. IconOf
 * registers the same pixmap for every icon mode, so Qt shows disabled or selected items with the
 * unchanged picture. ProgramIcon instead gathers every file found under the ":/icons" resource
 * folder.
 */
#include "shell/images.h"

#include <QDirIterator>

#include <QPainter>
#include <QPixmap>

namespace plexaro {
namespace {
constexpr int kSize = 16;

QIcon IconOf(const QPixmap& pixmap) {
  QIcon icon;
  for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
    icon.addPixmap(pixmap, mode);
  }
  return icon;
}

QPixmap Blank() {
  QPixmap pixmap(kSize, kSize);
  // A new QPixmap's contents are undefined, so each image starts from a transparent fill and shows
  // only what is drawn on it.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

QPixmap Root() {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(30, 80, 160), 1.2));
  p.setBrush(QColor(120, 170, 230));
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  // The horizontal line and the narrower second ellipse draw an equator and a meridian over the
  // first circle.
  p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
  p.drawEllipse(QRectF(5, 1.5, 6, 13));
  return pixmap;
}

QPixmap Configuration() {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setPen(QColor(40, 110, 40));
  p.setBrush(QColor(150, 210, 120));
  p.drawRect(2, 2, 11, 11);
  p.drawLine(5, 6, 10, 6);
  p.drawLine(5, 9, 10, 9);
  return pixmap;
}

QPixmap Keyword() {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(170, 90, 0));
  p.setBrush(QColor(250, 180, 60));
  const QPointF diamond[] = {{8, 2}, {14, 8}, {8, 14}, {2, 8}};
  p.drawPolygon(diamond, 4);
  return pixmap;
}

// The outline is a darker shade of the fill colour, so grey and red dots each keep a visible edge.
QPixmap Dot(QColor color) {
  QPixmap pixmap = Blank();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(color.darker(140));
  p.setBrush(color);
  p.drawEllipse(QRectF(4, 4, 8, 8));
  return pixmap;
}
}  // namespace

QIcon ShellImage(int index) {
  // Built on the first call only; that call has to come after the application object exists, since
  // pixmaps cannot be made before it.
  static const QIcon kImages[] = {IconOf(Root()), IconOf(Configuration()), IconOf(Keyword()),
                                  IconOf(Dot(QColor(160, 160, 160))),
                                  IconOf(Dot(QColor(220, 40, 40)))};
  // The bound 5 matches the number of entries in kImages.
  return (index >= 0 && index < 5) ? kImages[index] : QIcon();
}

QIcon ProgramIcon() {
  // The sizes the build rendered from the project's SVG (":/icons/plexaro-<size>.png").
  QIcon icon;
  // Every file in the folder is added as one size of the icon; Qt then picks the closest size when
  // it draws.
  for (QDirIterator it(":/icons"); it.hasNext();) icon.addFile(it.next());
  return icon;
}

}  // namespace plexaro
