// Paints the program icon: a sheet of configuration lines, keys and values, with a slider
// below them. Writes one 256 x 256 RGBA PNG, and with a second path a Windows icon file that
// holds the picture at 256, 48, 32, 24 and 16 pixels.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cstdio>
#include <vector>

namespace {

// The picture at `size` pixels, drawn on a 256-unit grid.
QImage Paint(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 256.0, size / 256.0);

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
  return image;
}

QByteArray Png(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// An icon file: a header, one directory entry per image, then the images as PNG, which
// Windows reads at every size.
QByteArray Ico(const std::vector<int>& sizes) {
  std::vector<QByteArray> images;
  for (int size : sizes) images.push_back(Png(Paint(size)));
  QByteArray ico;
  const auto put16 = [&](quint16 v) {
    v = qToLittleEndian(v);
    ico.append(reinterpret_cast<const char*>(&v), 2);
  };
  const auto put32 = [&](quint32 v) {
    v = qToLittleEndian(v);
    ico.append(reinterpret_cast<const char*>(&v), 4);
  };
  put16(0);
  put16(1);  // an icon
  put16(static_cast<quint16>(sizes.size()));
  quint32 offset = 6 + 16 * static_cast<quint32>(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const int size = sizes[i];
    ico.append(static_cast<char>(size >= 256 ? 0 : size));  // 0 stands for 256
    ico.append(static_cast<char>(size >= 256 ? 0 : size));
    ico.append('\0');  // no palette
    ico.append('\0');
    put16(1);   // planes
    put16(32);  // bits per pixel
    put32(static_cast<quint32>(images[i].size()));
    put32(offset);
    offset += static_cast<quint32>(images[i].size());
  }
  for (const QByteArray& image : images) ico.append(image);
  return ico;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fputs("usage: icon_painter OUTPUT.png [OUTPUT.ico]\n", stderr);
    return 2;
  }
  if (!Paint(256).save(QString::fromLocal8Bit(argv[1]), "PNG")) return 1;
  if (argc == 3) {
    QFile ico(QString::fromLocal8Bit(argv[2]));
    if (!ico.open(QIODevice::WriteOnly) || ico.write(Ico({256, 48, 32, 24, 16})) < 0) return 1;
  }
  return 0;
}
