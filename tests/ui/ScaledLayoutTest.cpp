// At another screen scale the window and its controls grow in proportion, once: the layout
// stays in its designed units and the toolkit turns them into device pixels.
#include <QFontInfo>
#include <QTest>
#include <cmath>

#include "FormFixture.h"
#include "TestMain.h"

using ui::qt::Widget;

class ScaledLayoutTest : public QObject {
  Q_OBJECT

  double scale = 1.0;

  static QRect Device(const QRect& r, double s) {
    return QRect(std::lround(r.x() * s), std::lround(r.y() * s), std::lround(r.width() * s),
                 std::lround(r.height() * s));
  }

 private slots:
  void initTestCase() {
    bool ok = false;
    scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble(&ok);
    QVERIFY(ok);
  }

  void windowAndControlsScaleOnce() {
    auto form = ShowMainWindow();
    QVERIFY(form);
    QWidget* window = Widget(*form);
    QCOMPARE(window->devicePixelRatioF(), scale);
    // What is drawn on the screen: the client area in device pixels.
    QCOMPARE(window->grab().size(), QSize(std::lround(353 * scale), std::lround(436 * scale)));

    const QRect button3(8 + 200, 368 + 16, 129, 33);
    const QRect mapped(Widget(*form->Button3)->mapTo(window, QPoint(0, 0)),
                       Widget(*form->Button3)->size());
    QCOMPARE(Device(mapped, scale), Device(button3, scale));
    QCOMPARE(Widget(*form->Button3)->grab().size(), Device(button3, scale).size());

    // The font keeps its designed size and is drawn larger by the same ratio.
    QCOMPARE(QFontInfo(window->font()).pixelSize(), 11);
  }
};

TARNWICK_TEST_MAIN(ScaledLayoutTest)
#include "ScaledLayoutTest.moc"
