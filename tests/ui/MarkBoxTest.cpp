// The boxes of the marks, from a grab of the text area at the scale the test runs at: edges
// on whole device pixels, all as thick as each other, air between them and the digits, and
// a gap between two marks side by side.
#include <QImage>
#include <QPalette>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "TestTimes.h"
#include "TextArea.h"

using ui::qt::TextArea;

namespace {

// A horizontal run of pixels of one colour, [left, right).
struct Run {
  int left = 0;
  int right = 0;
};

// The runs of `colour` in row `y` at least `least` pixels long.
QList<Run> RunsOf(const QImage& image, int y, QRgb colour, int least) {
  QList<Run> runs;
  for (int x = 0; x < image.width();) {
    if (image.pixel(x, y) != colour) {
      ++x;
      continue;
    }
    int end = x;
    while (end < image.width() && image.pixel(end, y) == colour) ++end;
    if (end - x >= least) runs.append({x, end});
    x = end;
  }
  return runs;
}

bool RowIs(const QImage& image, int y, int left, int right, QRgb colour) {
  for (int x = left; x < right; ++x)
    if (image.pixel(x, y) != colour) return false;
  return true;
}

bool ColumnIs(const QImage& image, int x, int top, int bottom, QRgb colour) {
  for (int y = top; y < bottom; ++y)
    if (image.pixel(x, y) != colour) return false;
  return true;
}

}  // namespace

class MarkBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void marksAreCrispBoxesWithAirAndAGap() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* area = new TextArea;
    layout->addWidget(area);
    window.resize(300, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // No focus: no caret drawn.
    area->setFocusPolicy(Qt::NoFocus);
    area->clearFocus();
    // Two bytes that are no character of UTF-8: two marks "80" side by side.
    area->SetText("\x80\x80");
    const QImage image = area->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = image.devicePixelRatio();
    const QRgb ink = area->palette().color(QPalette::Text).rgb();
    const QRgb paper = image.pixel(image.width() - 1, image.height() - 1);
    QVERIFY(ink != paper);

    // The boxes' top edges: the first row with long runs of the text's colour.
    const int least = static_cast<int>(std::ceil(10 * scale));
    int top = 0;
    while (top < image.height() && RunsOf(image, top, ink, least).isEmpty()) ++top;
    QVERIFY2(top < image.height(), "no box found");
    const QList<Run> boxes = RunsOf(image, top, ink, least);
    QCOMPARE(boxes.size(), 2);
    // The left edge runs down to the bottom edge's last row.
    int bottom = top + 1;
    while (bottom < image.height() && image.pixel(boxes[0].left, bottom) == ink) ++bottom;

    // The edges' thickness at 1.25 and 1.5 times is one pixel, at 2 times two.
    const int edge = std::max(1, static_cast<int>(scale + 0.25));
    for (const Run& box : boxes) {
      QVERIFY2(box.right - box.left > 4 * edge, "a box too narrow for air and digits");
      // Each edge is `edge` pixels of the text's colour, then air.
      for (int i = 0; i < edge; ++i) {
        QVERIFY(RowIs(image, top + i, box.left, box.right, ink));
        QVERIFY(RowIs(image, bottom - 1 - i, box.left, box.right, ink));
        QVERIFY(ColumnIs(image, box.left + i, top, bottom, ink));
        QVERIFY(ColumnIs(image, box.right - 1 - i, top, bottom, ink));
      }
      const int innerLeft = box.left + edge;
      const int innerRight = box.right - edge;
      const int innerTop = top + edge;
      const int innerBottom = bottom - edge;
      // Air: a pixel all round inside the edges, clear of the digits.
      QVERIFY2(RowIs(image, innerTop, innerLeft, innerRight, paper), "no air under the top");
      QVERIFY2(RowIs(image, innerBottom - 1, innerLeft, innerRight, paper),
               "no air over the bottom");
      QVERIFY2(ColumnIs(image, innerLeft, innerTop, innerBottom, paper), "no air at the left");
      QVERIFY2(ColumnIs(image, innerRight - 1, innerTop, innerBottom, paper),
               "no air at the right");
      // The digits are inside.
      bool digits = false;
      for (int y = innerTop + 1; y < innerBottom - 1 && !digits; ++y)
        digits = !RowIs(image, y, innerLeft + 1, innerRight - 1, paper);
      QVERIFY2(digits, "no digits in the box");
      // Crisp: nothing of the box spills past its outer edges.
      QVERIFY(RowIs(image, top - 1, box.left - 1, box.right + 1, paper));
      QVERIFY(RowIs(image, bottom, box.left - 1, box.right + 1, paper));
      QVERIFY(ColumnIs(image, box.left - 1, top, bottom, paper));
      QVERIFY(ColumnIs(image, box.right, top, bottom, paper));
    }
    // The same size, and a gap between them.
    QCOMPARE(boxes[1].right - boxes[1].left, boxes[0].right - boxes[0].left);
    QVERIFY2(boxes[1].left > boxes[0].right, "the marks touch");
    for (int x = boxes[0].right; x < boxes[1].left; ++x)
      QVERIFY(ColumnIs(image, x, top, bottom, paper));
  }
};

TARNWICK_WIDGET_TEST_MAIN(MarkBoxTest)
#include "MarkBoxTest.moc"
