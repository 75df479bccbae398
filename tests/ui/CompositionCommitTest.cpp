// An input method's composition is committed before whatever acts on the text next: a click
// of any button, a double click, a drag start, the context menu, the focus going elsewhere.
// Where the platform delivers nothing (offscreen, here), the text area takes the composition
// itself, as one edit, so that switching the input method off later loses nothing.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <string>

#include "TestTimes.h"
#include "TextArea.h"
#include "TextAreaFixture.h"

using textbuf::Offset;

namespace {

// What comes after the composition.
enum class Next {
  kClick,
  kClickInTheComposition,
  kDoubleClick,
  kMiddleClick,
  kRightClick,
  kMenuKey,
  kFocusElsewhere,
  kDragStart,
};

}  // namespace

Q_DECLARE_METATYPE(Next)

class CompositionCommitTest : public TextAreaFixture {
  Q_OBJECT

  QLineEdit* other = nullptr;  // a field to take the focus

  // A point on the character at byte `at`, where it shows now.
  QPoint On(Offset at) const {
    const QRect box = area->CharacterBox(at);
    return {box.left() + 1, box.center().y()};
  }
  void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(type, at, area->viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &event);
  }
  // Whether a block laid out shows a composition.
  bool ShowsAComposition() const {
    bool shown = false;
    area->Layouts().ForEachBlock(
        [&](const ui::qt::LaidOutLine& line) { shown = shown || line.preeditAt >= 0; });
    return shown;
  }

 private slots:
  void init() {
    other = new QLineEdit;
    QVERIFY(OpenWindow(other));
  }
  void cleanup() { CloseWindow(); }

  // "abc def" with the caret after "a" (after "abc" over the selection "bc" for a drag);
  // "été" composed there.
  void compositionIsCommittedFirst_data() {
    QTest::addColumn<Next>("next");
    QTest::addColumn<std::string>("expected");
    const std::string inserted =
        "a\xC3\xA9t\xC3\xA9"
        "bc def";
    QTest::newRow("a click elsewhere") << Next::kClick << inserted;
    QTest::newRow("a click in the composition") << Next::kClickInTheComposition << inserted;
    QTest::newRow("a double click") << Next::kDoubleClick << inserted;
    QTest::newRow("a middle-button paste") << Next::kMiddleClick << inserted;
    QTest::newRow("a right click") << Next::kRightClick << inserted;
    QTest::newRow("the context menu from the keyboard") << Next::kMenuKey << inserted;
    QTest::newRow("the focus going to another field") << Next::kFocusElsewhere << inserted;
    QTest::newRow("a drag of the selection started while composing") << Next::kDragStart
                                                                     << std::string(
                                                                            "a\xC3\xA9t\xC3\xA9"
                                                                            " def");
  }
  void compositionIsCommittedFirst() {
    QFETCH(Next, next);
    QFETCH(std::string, expected);
    const std::string start = "abc def";
    area->SetText(start);
    if (next == Next::kDragStart) {
      area->SetSelection(1, 3);
      // Pressed in the selection: a drag, once the pointer goes far enough.
      Mouse(QEvent::MouseButtonPress, Qt::LeftButton, On(2), Qt::LeftButton);
    } else {
      area->SetSelection(1, 1);
    }
    int drags = 0;
    area->SetDragRunner([&](QDrag&, Qt::DropActions) {
      ++drags;
      return Qt::IgnoreAction;
    });
    changes = 0;
    QInputMethodEvent compose(QString::fromUtf8("\xC3\xA9t\xC3\xA9"), {});
    QApplication::sendEvent(area, &compose);
    QCOMPARE(area->Text(), start);
    QVERIFY(ShowsAComposition());
    QWidget* view = area->viewport();
    switch (next) {
      case Next::kClick:
        QTest::mouseClick(view, Qt::LeftButton, {}, On(5));
        break;
      case Next::kClickInTheComposition: {
        // Between "a" and "b", where the composition shows.
        const int x = (area->CharacterBox(0).right() + area->CharacterBox(1).left()) / 2;
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(x, On(0).y()));
        break;
      }
      case Next::kDoubleClick:
        QTest::mouseDClick(view, Qt::LeftButton, {}, On(5));
        break;
      case Next::kMiddleClick:
        QTest::mouseClick(view, Qt::MiddleButton, {}, On(5));
        break;
      case Next::kRightClick:
        QTest::mouseClick(view, Qt::RightButton, {}, On(5));
        break;
      case Next::kMenuKey: {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, On(1), view->mapToGlobal(On(1)));
        QApplication::sendEvent(view, &menu);
        QWidget* popup = QApplication::activePopupWidget();
        QVERIFY(qobject_cast<QMenu*>(popup) != nullptr);
        popup->close();
        break;
      }
      case Next::kFocusElsewhere:
        other->setFocus();
        QVERIFY(other->hasFocus());
        break;
      case Next::kDragStart:
        Mouse(QEvent::MouseMove, Qt::NoButton, On(2) + QPoint(QApplication::startDragDistance(), 0),
              Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, On(2), Qt::NoButton);
        QCOMPARE(drags, 0);
        break;
    }
    QCOMPARE(area->Text(), expected);
    QCOMPARE(changes, 1);
    QVERIFY(!ShowsAComposition());
    QCOMPARE(other->text(), QString());
    // One edit: one undo takes it out whole.
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->Text(), start);
  }
};

TARNWICK_WIDGET_TEST_MAIN(CompositionCommitTest)
#include "CompositionCommitTest.moc"
