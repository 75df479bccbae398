// The main window opens at its stored place where the screen holds it whole, frame included,
// and is moved just enough to fit where not: at twice the scale on a 1280 x 1024 screen its
// buttons would be below the screen's edge.
#include <QScreen>
#include <QTest>

#include "FormFixture.h"
#include "TestMain.h"

using ui::qt::Widget;

class ScreenPlacementTest : public QObject {
  Q_OBJECT

 private slots:
  void wholeWindowOnTheScreen() {
    bool ok = false;
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble(&ok);
    QVERIFY(ok);
    auto form = ShowMainWindow();
    QVERIFY(form);
    QWidget* window = Widget(*form);
    QVERIFY(window->screen());
    QCOMPARE(window->screen()->geometry().size() * scale, QSize(1280, 1024));
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    // The platform tells the frame, so the frame is what has to fit.
    QVERIFY(frame.width() > 353 && frame.height() > 436);
    QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                                  .arg(frame.x())
                                                  .arg(frame.y())
                                                  .arg(frame.width())
                                                  .arg(frame.height())));
    for (const TButton* button : {form->Button1, form->Button2, form->Button3}) {
      const QWidget* w = Widget(*button);
      QVERIFY(area.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())));
    }
    if (scale == 1) {
      // The stored place, kept.
      QCOMPARE(frame.topLeft(), QPoint(312, 124));
    } else {
      // Up and left just enough: the frame's far corner on the area's.
      QCOMPARE(frame.bottomRight(), area.bottomRight());
    }
  }
};

TARNWICK_TEST_MAIN(ScreenPlacementTest)
#include "ScreenPlacementTest.moc"
