// The group boxes' frames run through the middle of their captions, as the stored layout
// expects, so the controls placed 16 pixels down sit inside the frame at every scale.
#include <QAccessible>
#include <QImage>
#include <QTest>
#include <cmath>

#include "FormFixture.h"
#include "TestMain.h"
#include "ui/qt/GroupBoxWidget.h"

using ui::qt::GroupBoxWidget;
using ui::qt::Widget;

class GroupBoxFrameTest : public QObject {
  Q_OBJECT

  double scale = 1.0;
  std::unique_ptr<TForm1> form;

  GroupBoxWidget* Box(const QByteArray& name) const {
    return dynamic_cast<GroupBoxWidget*>(
        Widget(*dynamic_cast<TGroupBox*>(form->FindComponent(name.toStdString()))));
  }

 private slots:
  void initTestCase() {
    bool ok = false;
    scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble(&ok);
    QVERIFY(ok);
    form = ShowMainWindow();
    QVERIFY(form);
  }

  void cleanupTestCase() { form.reset(); }

  void boxes_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("children");
    QTest::newRow("load") << QByteArray("GroupBox1") << QString(" Laod Files ") << 2;
    QTest::newRow("lines") << QByteArray("GroupBox2") << QString("Add Your Lines ") << 1;
    QTest::newRow("commands") << QByteArray("GroupBox3") << QString(" Commande ") << 2;
  }

  // Every control lies inside the frame's lines; the top line lies within the caption's
  // height; the caption is kept as stored, and assistive tools read it without its padding.
  void boxes() {
    QFETCH(QByteArray, name);
    QFETCH(QString, caption);
    QFETCH(int, children);
    GroupBoxWidget* box = Box(name);
    QVERIFY(box);
    QCOMPARE(box->title(), caption);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), caption.trimmed());

    const QRect frame = box->FrameRect();
    const QRect inner = box->InnerRect();
    const QRect text = box->CaptionRect();
    QVERIFY(!text.isEmpty());
    QVERIFY2(frame.top() > text.top() && frame.top() + 1 < text.bottom(),
             qPrintable(QString("frame top %1, caption %2..%3")
                            .arg(frame.top())
                            .arg(text.top())
                            .arg(text.bottom())));
    QCOMPARE(frame.left(), 0);
    QCOMPARE(frame.right(), box->width() - 1);
    QCOMPARE(frame.bottom(), box->height() - 1);

    const auto widgets = box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(widgets.size(), children);
    for (const QWidget* child : widgets)
      QVERIFY2(inner.contains(child->geometry()),
               qPrintable(QString("%1 at %2,%3 %4x%5 is outside %6,%7 %8x%9")
                              .arg(child->metaObject()->className())
                              .arg(child->x())
                              .arg(child->y())
                              .arg(child->width())
                              .arg(child->height())
                              .arg(inner.x())
                              .arg(inner.y())
                              .arg(inner.width())
                              .arg(inner.height())));
  }

  // What is painted is that rectangle: the top line is drawn left of the caption and left
  // out behind it. Whole scales only, where a line covers whole device pixels.
  void theLineIsPaintedThroughTheCaption() {
    if (scale != std::floor(scale)) QSKIP("a line falls between device pixels at this scale");
    GroupBoxWidget* box = Box("GroupBox1");
    QVERIFY(box);
    const QImage image = box->grab().toImage();
    const auto at = [&](int x, int y) {
      return image.pixel(int(std::lround(x * scale)), int(std::lround(y * scale)));
    };
    const QRgb background = box->palette().color(QPalette::Window).rgb();
    const QRgb line = box->palette().color(QPalette::Dark).rgb();
    const QRect frame = box->FrameRect();
    const QRect text = box->CaptionRect();
    QCOMPARE(at(text.left() - 3, frame.top()), line);
    QCOMPARE(at(text.left() - 1, frame.top()), background);
    QCOMPARE(at(text.right() + 1, frame.top()), background);
    QCOMPARE(at(text.right() + 3, frame.top()), line);
    // Nothing is drawn above the line outside the caption, as the style's frame would be.
    QCOMPARE(at(text.left() - 3, frame.top() - 1), background);
  }
};

TARNWICK_TEST_MAIN(GroupBoxFrameTest)
#include "GroupBoxFrameTest.moc"
