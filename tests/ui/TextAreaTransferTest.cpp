// The text area's clipboard, primary selection and drags carry the text's bytes exactly,
// within one text area and into a second one, and a drag moved into another program leaves
// the text only once that program has read it.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <string>

#include "TestTimes.h"
#include "TextArea.h"
#include "TextAreaFixture.h"

using textbuf::Offset;
using ui::qt::TextArea;

namespace {

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;

std::string Bytes(const QByteArray& bytes) {
  return {bytes.constData(), std::size_t(bytes.size())};
}

QByteArray Hex(const std::string& bytes) {
  return QByteArray(bytes.data(), qsizetype(bytes.size())).toHex(' ');
}

void SendMouse(QWidget* view, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons held) {
  QMouseEvent event(type, at, view->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(view, &event);
}

// Drops the drag's data on `target` at `at`, as the window system does, and tells the action.
Qt::DropAction DropOn(TextArea* target, QPointF at, QDrag& drag, Qt::DropActions actions,
                      bool ctrl) {
  const Qt::KeyboardModifiers modifiers = ctrl ? kCtrl : Qt::NoModifier;
  QWidget* view = target->viewport();
  QDragEnterEvent enter(at.toPoint(), actions, drag.mimeData(), Qt::LeftButton, modifiers);
  QApplication::sendEvent(view, &enter);
  if (!enter.isAccepted()) return Qt::IgnoreAction;
  QDropEvent dropped(at, actions, drag.mimeData(), Qt::LeftButton, modifiers);
  dropped.setDropAction(ctrl ? Qt::CopyAction : Qt::MoveAction);
  QApplication::sendEvent(view, &dropped);
  if (!dropped.isAccepted()) return Qt::IgnoreAction;
  // Within one text area the drop keeps the drag's action; another one, as a target on X11
  // does, answers the action the drag proposed.
  const bool foreign = target != drag.source();
  return foreign ? (ctrl ? Qt::CopyAction : Qt::MoveAction) : dropped.dropAction();
}

}  // namespace

class TextAreaTransferTest : public TextAreaFixture {
  Q_OBJECT

  TextArea* second = nullptr;  // another text area, as a second copy of the program would be

  static constexpr int kMargin = 4;
  QPointF Start() const { return {kMargin + 1.0, kMargin + 3.0}; }
  // Past the end of the last line: the end of the text.
  static QPointF End(TextArea* target) {
    const QRect view = target->viewport()->rect();
    return {view.width() - 2.0, view.height() - 2.0};
  }

  // Presses at the start of the selection and moves past the drag distance: the drag runs.
  void Drag() {
    const QPointF from = Start();
    SendMouse(area->viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(area->viewport(), QEvent::MouseMove,
              from + QPointF(0, QApplication::startDragDistance() + 1), Qt::NoButton,
              Qt::LeftButton);
  }

 private slots:
  void init() {
    second = new TextArea;
    QVERIFY(OpenWindow(second));
  }
  void cleanup() {
    CloseWindow();
    second = nullptr;
  }

  // Each byte string, selected before a "|", through each way: what arrives are its bytes.
  void bytesArriveExactly_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("way");
    const std::string strings[] = {
        "x\xFF\xFEy = 1",
        std::string("a\0b\0", 4),
        "a\rb\r",
        "\na\nb",
        "\xEF\xBB\xBFkey=1\r\n\xEF\xBB\xBF",
        std::string("\xC3(\r\n\x00\n\r\xE2\x80\xA8\xF4\x8F\xBF\xBF\x80", 16),
    };
    const char* ways[] = {"copy and paste",        "cut and paste", "primary selection",
                          "drag with ctrl",        "drag",          "copy into a second one",
                          "drag into a second one"};
    for (const std::string& bytes : strings)
      for (const char* way : ways)
        QTest::addRow("%s: %s", way, Hex(bytes).constData())
            << QByteArray(bytes.data(), qsizetype(bytes.size())) << QString(way);
  }
  void bytesArriveExactly() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, way);
    const std::string text = Bytes(bytes);
    area->SetText(text + "|");
    second->SetText("");
    area->SetSelection(0, Offset(text.size()));
    area->SetDragRunner([&](QDrag& drag, Qt::DropActions actions) {
      TextArea* target = way.endsWith("second one") ? second : area;
      return DropOn(target, End(target), drag, actions, way == "drag with ctrl");
    });
    std::string expected = text + "|" + text;
    std::string expectedSecond;
    if (way == "copy and paste") {
      QTest::keyClick(area, Qt::Key_C, kCtrl);
      QTest::keyClick(area, Qt::Key_End, kCtrl);
      QTest::keyClick(area, Qt::Key_V, kCtrl);
    } else if (way == "cut and paste") {
      QTest::keyClick(area, Qt::Key_X, kCtrl);
      QCOMPARE(Hex(area->Text()), Hex("|"));
      QTest::keyClick(area, Qt::Key_End, kCtrl);
      QTest::keyClick(area, Qt::Key_V, kCtrl);
      expected = "|" + text;
    } else if (way == "primary selection") {
      if (!QApplication::clipboard()->supportsSelection())
        QSKIP("this platform has no primary selection");
      SendMouse(area->viewport(), QEvent::MouseButtonPress, End(area), Qt::MiddleButton,
                Qt::MiddleButton);
    } else if (way == "drag with ctrl") {
      Drag();
    } else if (way == "drag") {
      Drag();
      expected = "|" + text;
    } else if (way == "copy into a second one") {
      QTest::keyClick(area, Qt::Key_C, kCtrl);
      second->setFocus();
      QTest::keyClick(second, Qt::Key_V, kCtrl);
      expected = text + "|";
      expectedSecond = text;
    } else {
      Drag();
      expected = "|";
      expectedSecond = text;
    }
    QCOMPARE(Hex(area->Text()), Hex(expected));
    QCOMPARE(Hex(second->Text()), Hex(expectedSecond));
  }

  // Moved into another program, the text leaves only once that program has read it (on X11
  // the drag ends before the target asks for the data), and only if it was not edited since.
  void aMoveOutLeavesWhenTheTargetReads_data() {
    QTest::addColumn<QString>("reader");
    QTest::addColumn<std::string>("expected");
    QTest::newRow("read during the drop") << "during" << std::string("one three");
    QTest::newRow("read after the drag") << "after" << std::string("one three");
    QTest::newRow("edited, then read") << "edited" << std::string("zone two three");
    QTest::newRow("never read") << "never" << std::string("one two three");
    QTest::newRow("read by its own format") << "bytes" << std::string("one three");
  }
  void aMoveOutLeavesWhenTheTargetReads() {
    QFETCH(QString, reader);
    QFETCH(std::string, expected);
    area->SetText("one two three");
    area->SetSelection(4, 8);
    QPointer<QMimeData> sent;
    area->SetDragRunner([&](QDrag& drag, Qt::DropActions) {
      sent = drag.mimeData();
      if (reader == "during") drag.mimeData()->text();
      return Qt::MoveAction;
    });
    const QPointF from(kMargin + QFontMetrics(area->font()).horizontalAdvance("one t"),
                       kMargin + 3.0);
    SendMouse(area->viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(area->viewport(), QEvent::MouseMove,
              from + QPointF(0, QApplication::startDragDistance() + 1), Qt::NoButton,
              Qt::LeftButton);
    // What the toolkit would delete once the drag ended is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(sent);
    if (reader != "during") {
      QCOMPARE(area->Text(), std::string("one two three"));
      QCOMPARE(area->Anchor(), Offset(4));
      QCOMPARE(area->Caret(), Offset(8));
    }
    if (reader == "edited") {
      area->SetSelection(0, 0);
      QTest::keyClick(area, Qt::Key_Z);
    }
    if (reader == "bytes")
      QCOMPARE(sent->data(QStringLiteral("application/x-tarnwick-bytes")), QByteArray("two "));
    else if (reader != "never")
      QCOMPARE(sent->text(), QString("two "));
    QTest::qWait(20);
    QCOMPARE(area->Text(), expected);
  }
};

TARNWICK_WIDGET_TEST_MAIN(TextAreaTransferTest)

#include "TextAreaTransferTest.moc"
