/*
 * Translates the widget model's drawing calls to a borrowed QPainter and measures text for the
 * layout. Measuring and drawing both take their font from uiFont(), which keeps the laid-out and
 * the painted widths in step. Drawing calls that change the painter's state restore it afterwards,
 * so only clips carry over from one call to the next; they share the painter's save stack and must
 * be popped in reverse order.
 */
#include "engine/ui/qt/QtPainter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPen>
#include <QString>

#include "engine/ui/Texture2D.h"

namespace eng::ui::qt {

namespace {
QColor qc(Color c) {
  return QColor(c.r, c.g, c.b, c.a);
}
QRectF qr(const Rect& r) {
  return QRectF(r.x, r.y, r.w, r.h);
}
QString qs(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

QFont uiFont(float pixelSize) {
  QFont f;
  // Rounds to whole pixels: 12.5 becomes 13, and 0.2 becomes 0 and is lifted to 1, because Qt
  // requires a pixel size above zero.
  f.setPixelSize(std::max(1, static_cast<int>(pixelSize + 0.5f)));
  return f;
}

void QtPainter::fillRect(const Rect& r, Color c) {
  p_.fillRect(qr(r), qc(c));
}

void QtPainter::drawRect(const Rect& r, Color c, float thickness) {
  p_.save();
  // The pen is centred on the outline, so a thickness of 4 reaches about 2 pixels outside the
  // rectangle.
  p_.setPen(QPen(qc(c), thickness));
  p_.setBrush(Qt::NoBrush);
  p_.drawRect(qr(r));
  p_.restore();
}

void QtPainter::drawLine(Vec2 a, Vec2 b, Color c, float thickness) {
  p_.save();
  p_.setRenderHint(QPainter::Antialiasing);
  p_.setPen(QPen(qc(c), thickness));
  p_.drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
  p_.restore();
}

void QtPainter::drawText(const Rect& r, std::string_view utf8, Color c, float fontSize, HAlign h,
                         VAlign v) {
  if (utf8.empty()) return;
  int flags = Qt::TextSingleLine;
  flags |= h == HAlign::Center  ? Qt::AlignHCenter
           : h == HAlign::Right ? Qt::AlignRight
                                : Qt::AlignLeft;
  flags |= v == VAlign::Top      ? Qt::AlignTop
           : v == VAlign::Bottom ? Qt::AlignBottom
                                 : Qt::AlignVCenter;
  p_.save();
  p_.setFont(uiFont(fontSize));
  p_.setPen(qc(c));
  p_.drawText(qr(r), flags, qs(utf8));
  p_.restore();
}

void QtPainter::drawImage(const Rect& r, const Texture2D& t, Color tint) {
  if (t.isEmpty()) return;
  // The texture's rows are BGRA8, which is QImage's ARGB32 on little-endian machines.
  QImage img(t.bgra().data(), t.width(), t.height(), t.width() * 4, QImage::Format_ARGB32);
  p_.save();
  // The tint's alpha becomes the opacity: 128 gives about 0.5.
  p_.setOpacity(tint.a / 255.0);
  p_.setRenderHint(QPainter::SmoothPixmapTransform);
  p_.drawImage(qr(r), img);
  p_.restore();
}

void QtPainter::pushClip(const Rect& r) {
  p_.save();
  // Intersecting means a nested clip can only shrink the area: 0 to 100 with 50 to 150 inside it
  // leaves 50 to 100.
  p_.setClipRect(qr(r), Qt::IntersectClip);
}

void QtPainter::popClip() {
  p_.restore();
}

Vec2 QtTextMeasurer::measure(std::string_view utf8, float fontSize) const {
  // The size's raw bytes form a prefix of fixed length, so no two pairs of size and text share a
  // key.
  std::string key(reinterpret_cast<const char*>(&fontSize), sizeof fontSize);
  key.append(utf8);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  // Tested before inserting, so the cache holds at most 4097 entries.
  if (cache_.size() > 4096) cache_.clear();
  QFontMetricsF m(uiFont(fontSize));
  // The height is the font's line height, whatever the text, so an empty string still measures one
  // line high.
  const Vec2 size{static_cast<float>(m.horizontalAdvance(qs(utf8))),
                  static_cast<float>(m.height())};
  cache_.emplace(std::move(key), size);
  return size;
}

}  // namespace eng::ui::qt
