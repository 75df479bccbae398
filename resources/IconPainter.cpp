// Paints the program icon: a sheet of configuration lines, keys and values, with a slider
// beside it. One 256 x 256 RGBA image, written as PNG to the path given.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: icon_painter OUTPUT.png\n", stderr);
    return 2;
  }
  QImage image(256, 256, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  // The sheet, with its corner folded.
  QPainterPath sheet;
  sheet.moveTo(40, 16);
  sheet.lineTo(172, 16);
  sheet.lineTo(216, 60);
  sheet.lineTo(216, 240);
  sheet.lineTo(40, 240);
  sheet.closeSubpath();
  painter.setPen(QPen(QColor(0x2B, 0x4C, 0x6F), 6));
  painter.setBrush(QColor(0xF7, 0xF9, 0xFC));
  painter.drawPath(sheet);
  QPainterPath fold;
  fold.moveTo(172, 16);
  fold.lineTo(172, 60);
  fold.lineTo(216, 60);
  painter.setBrush(QColor(0xD5, 0xDE, 0xEA));
  painter.drawPath(fold);

  // Lines of key = value: keys dark, values in colour, of varied lengths.
  painter.setPen(Qt::NoPen);
  const int keys[] = {44, 60, 36, 52, 40};
  const int values[] = {64, 40, 80, 48, 70};
  const QColor valueColours[] = {QColor(0x2E, 0x8B, 0x57), QColor(0xD2, 0x69, 0x1E)};
  for (int line = 0; line < 5; ++line) {
    const int y = 78 + line * 26;
    painter.setBrush(QColor(0x2B, 0x4C, 0x6F));
    painter.drawRoundedRect(QRectF(62, y, keys[line], 12), 6, 6);
    painter.setBrush(QColor(0x7A, 0x8A, 0x9E));
    painter.drawEllipse(QRectF(62 + keys[line] + 8, y + 3, 6, 6));
    painter.setBrush(valueColours[line % 2]);
    painter.drawRoundedRect(QRectF(62 + keys[line] + 22, y, values[line] * 0.6, 12), 6, 6);
  }

  // A slider: settings are things one adjusts.
  painter.setBrush(QColor(0x2B, 0x4C, 0x6F));
  painter.drawRoundedRect(QRectF(62, 205, 132, 6), 3, 3);
  painter.setPen(QPen(QColor(0x2B, 0x4C, 0x6F), 5));
  painter.setBrush(QColor(0xF2, 0xB1, 0x34));
  painter.drawEllipse(QPointF(150, 208), 13, 13);
  painter.end();

  return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
