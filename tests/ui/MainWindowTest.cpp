// The main window as the user meets it: layout, captions, focus, keyboard order, the two
// editor states and the clear command.
#include <QAccessible>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "FormFixture.h"
#include "TestMain.h"
#include "TextArea.h"

using ui::qt::Widget;
using ui::qt::WidgetAs;

// Drives a real main window with synthetic keys and mouse clicks, then compares the Qt widgets
// with the form's own properties. The form is the one piece of shared state: Qt Test runs init
// before and cleanup after each test function and each data row, so typed text and moved focus
// never carry over. Widget and WidgetAs lead from a form component to the Qt widget behind it.
// Where the editor's state matters, StatesOf is compared with kEmpty or kFilled, mostly after
// input has gone through the widgets.
class MainWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TForm1> form;

  // Looked up anew on every call, so no widget pointer is kept past the reset in cleanup.
  ui::qt::TextArea* memo() const { return WidgetAs<ui::qt::TextArea>(*form->Memo1); }
  // Null when nothing in the application has the focus. It is evaluated at each use, so a run of
  // Tab keys follows the focus from control to control.
  QWidget* focused() const { return QApplication::focusWidget(); }

 private slots:
  void init() {
    form = ShowMainWindow();
    // A failure here makes Qt Test skip the test function, which is why the tests use form without
    // checking it.
    QVERIFY(form);
  }
  // The old window must go before the next init: the assignment there builds the new window first,
  // so two would exist at once.
  void cleanup() { form.reset(); }

  // The build's version and the program's icon reach the toolkit, and so every window.
  void carriesTheProgramsVersionAndIcon() {
    QCOMPARE(QApplication::applicationVersion(), QString(TARNWICK_VERSION));
    QCOMPARE(QGuiApplication::desktopFileName(), QString(TARNWICK_APP_ID));
    const QIcon icon = Widget(*form)->windowIcon();
    // The whole list is compared, so an additional size fails just as a missing one does.
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(256, 256)});
    const QImage image = icon.pixmap(QSize(256, 256)).toImage();
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);        // a transparent corner
    QCOMPARE(image.pixelColor(128, 128).alpha(), 255);  // an opaque sheet
  }

  void startsEmptyWithLoadFocused() {
    QCOMPARE(form->Caption(), std::string("Tarnwick"));
    QCOMPARE(form->Edit1->Text(), std::string());
    QCOMPARE(form->Memo1->Text(), std::string());
    QVERIFY(!form->Edit1->Enabled());
    QVERIFY(form->Memo1->Enabled());
    QCOMPARE(StatesOf(*form), kEmpty);
    // The focus is checked twice, as Qt reports it and as the form reports it, because the two
    // could disagree.
    QCOMPARE(focused(), Widget(*form->Button1));
    QCOMPARE(form->ActiveControl(), form->Button1);
  }

  // The focus on "..." is drawn from the start, as after the keyboard brought it there.
  void theFocusIsDrawnFromTheStart() {
    QWidget* load = Widget(*form->Button1);
    QCOMPARE(focused(), load);
    const QImage atStart = load->grab().toImage();
    // Tab takes the focus away so that the same button can be grabbed without it.
    QTest::keyClick(focused(), Qt::Key_Tab);
    QVERIFY(focused() != load);
    const QImage unfocused = load->grab().toImage();
    // Tabs round the window until the focus is back on the button. The bound of 8 ends the loop if
    // it never returns, and the comparison below then fails.
    for (int i = 0; i < 8 && focused() != load; ++i) QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), load);
    const QImage byKeyboard = load->grab().toImage();
    // Without this check, a style that draws no focus would make all three images equal and the
    // last comparison would prove nothing.
    QVERIFY2(byKeyboard != unfocused, "the style draws no focus on a button at all");
    QCOMPARE(atStart, byKeyboard);
  }

  // The padding spaces count here: titles are compared as stored, while the accessible names below
  // are expected without them.
  void captionsAreExact() {
    QCOMPARE(WidgetAs<QGroupBox>(*form->GroupBox1)->title(), QString(" Laod Files "));
    QCOMPARE(WidgetAs<QGroupBox>(*form->GroupBox2)->title(), QString("Add Your Lines "));
    QCOMPARE(WidgetAs<QGroupBox>(*form->GroupBox3)->title(), QString(" Commande "));
    QCOMPARE(WidgetAs<QPushButton>(*form->Button1)->text(), QString("..."));
    QCOMPARE(WidgetAs<QPushButton>(*form->Button2)->text(), QString("Save As"));
    QCOMPARE(WidgetAs<QPushButton>(*form->Button3)->text(), QString("CLR"));
    QCOMPARE(Widget(*form)->windowTitle(), QString("Tarnwick"));
  }

  // Screen readers read the captions without the spaces that pad them on screen.
  void accessibleNamesLeaveOutThePadding_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("GroupBox1") << "GroupBox1"
                               << "Laod Files";
    QTest::newRow("GroupBox2") << "GroupBox2"
                               << "Add Your Lines";
    // The text area has no caption of its own and is expected to be read with that of GroupBox2;
    // Edit1 likewise takes that of GroupBox1.
    QTest::newRow("Memo1") << "Memo1"
                           << "Add Your Lines";
    QTest::newRow("GroupBox3") << "GroupBox3"
                               << "Commande";
    QTest::newRow("Edit1") << "Edit1"
                           << "Laod Files";
    QTest::newRow("Button1") << "Button1"
                             << "...";
    QTest::newRow("Button2") << "Button2"
                             << "Save As";
    QTest::newRow("Button3") << "Button3"
                             << "CLR";
  }
  void accessibleNamesLeaveOutThePadding() {
    QFETCH(QString, name);
    QFETCH(QString, spoken);
    // The cast gives null both for an unknown name and for a component that is not a control, so
    // the check below covers both.
    auto* control = dynamic_cast<TControl*>(form->FindComponent(name.toStdString()));
    QVERIFY(control);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Widget(*control));
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), spoken);
  }

  // The window is a frame named with its title, and "..." says what it does.
  void theWindowAndLoadAreDescribed() {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(Widget(*form));
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QString("Tarnwick"));
    QCOMPARE(QAccessible::queryAccessibleInterface(Widget(*form->Button1))
                 ->text(QAccessible::Description),
             QString("Charge un fichier dans l'éditeur"));
  }

  // A caption set later is read the same way, its mnemonic marks left out as the toolkit
  // leaves them out, and so is the field inside; the screen still shows it as it was given.
  void aNewCaptionIsReadWithoutPaddingOrMarks() {
    // The outer spaces go, the single mark before F is dropped and the doubled one becomes a
    // literal ampersand, which leaves "Files & more".
    form->GroupBox1->SetCaption("  &Files && more ");
    form->Button2->SetCaption(" Sa&ve ");
    QCOMPARE(WidgetAs<QGroupBox>(*form->GroupBox1)->title(), QString("  &Files && more "));
    QCOMPARE(WidgetAs<QPushButton>(*form->Button2)->text(), QString(" Sa&ve "));
    QCOMPARE(
        QAccessible::queryAccessibleInterface(Widget(*form->GroupBox1))->text(QAccessible::Name),
        QString("Files & more"));
    // Only the group box was given a new caption, so this fails if the field's name was fixed when
    // the window was built.
    QCOMPARE(QAccessible::queryAccessibleInterface(Widget(*form->Edit1))->text(QAccessible::Name),
             QString("Files & more"));
    QCOMPARE(QAccessible::queryAccessibleInterface(Widget(*form->Button2))->text(QAccessible::Name),
             QString("Save"));
  }

  // Positions are relative to the parent widget: Button1 ends at 288 + 41 = 329, 8 pixels short of
  // its box's width of 337. Edit1 has no row because its height depends on the font;
  // pathFieldHeightFollowsFont checks it.
  void geometry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("GroupBox1") << "GroupBox1" << QRect(8, 0, 337, 49);
    QTest::newRow("Button1") << "Button1" << QRect(288, 16, 41, 25);
    QTest::newRow("GroupBox2") << "GroupBox2" << QRect(8, 56, 337, 305);
    QTest::newRow("Memo1") << "Memo1" << QRect(8, 16, 321, 281);
    QTest::newRow("GroupBox3") << "GroupBox3" << QRect(8, 368, 337, 57);
    QTest::newRow("Button2") << "Button2" << QRect(8, 16, 129, 33);
    QTest::newRow("Button3") << "Button3" << QRect(200, 16, 129, 33);
  }
  void geometry() {
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    auto* control = dynamic_cast<TControl*>(form->FindComponent(name.toStdString()));
    QVERIFY(control);
    QCOMPARE(Widget(*control)->geometry(), rect);
  }

  void windowIsPlacedAndSizedAsDesigned() {
    QWidget* window = Widget(*form);
    QCOMPARE(window->size(), QSize(353, 436));
    // For a window, Qt's pos includes the frame while size leaves it out, so the size matches the
    // client width and height below.
    QCOMPARE(window->pos(), QPoint(312, 124));
    QCOMPARE(form->ClientWidth(), 353);
    QCOMPARE(form->ClientHeight(), 436);
  }

  // The path field keeps its top and takes its font's text height plus 8 in place of 25.
  void pathFieldHeightFollowsFont() {
    QWidget* edit = Widget(*form->Edit1);
    const int textHeight = QFontMetrics(edit->font()).height();
    // A text height of 13, for example, gives a field 21 pixels high.
    QCOMPARE(edit->geometry(), QRect(8, 16, 273, textHeight + 8));
  }

  void everyControlUsesTheWindowFont() {
    const QFont font = Widget(*form)->font();
    // QFont reports the family that was asked for, not the one matched, so this holds even where
    // that font is not installed.
    QCOMPARE(font.family(), QString("MS Sans Serif"));
    // Qt returns -1 here for a font sized in points, so the size must have been set in pixels.
    QCOMPARE(font.pixelSize(), 11);
    for (TComponent* component : form->Components()) {
      if (auto* control = dynamic_cast<TControl*>(component)) {
        QCOMPARE(Widget(*control)->font(), font);
      }
    }
  }

  void windowCannotBeResizedOrMaximized() {
    QWidget* window = Widget(*form);
    // Equal minimum and maximum sizes are what keep the window from being resized.
    QCOMPARE(window->minimumSize(), QSize(353, 436));
    QCOMPARE(window->maximumSize(), QSize(353, 436));
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    window->showMinimized();
    // Polls, because the window system may take up the change of state later.
    QTRY_VERIFY(window->isMinimized());
  }

  // Tab skips the disabled path field and the disabled buttons; in the text area it moves on.
  void tabOrderSkipsDisabledControls() {
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), memo());
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), Widget(*form->Button1));

    QTest::keyClick(focused(), Qt::Key_Backtab);
    QCOMPARE(focused(), memo());
    // Typing moves the editor to its filled state, which brings Button2 and Button3 into the tab
    // order.
    QTest::keyClicks(memo(), "x");
    // Also shows that the Tab keys sent to the text area left no character in it.
    QCOMPARE(form->Memo1->Text(), std::string("x"));
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), Widget(*form->Button2));
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), Widget(*form->Button3));
    QTest::keyClick(focused(), Qt::Key_Tab);
    // From the last button the focus wraps to the text area, so Button1 no longer takes it once
    // there is text.
    QCOMPARE(focused(), memo());
  }

  // Blank text counts as text: a state worked out from trimmed content would fail the space and
  // line break rows. Return is stored as CR LF, two bytes for one key.
  void anyCharacterFills_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("letter") << "a" << QByteArray("a");
    QTest::newRow("one space") << " " << QByteArray(" ");
    QTest::newRow("spaces") << "   " << QByteArray("   ");
    QTest::newRow("line break") << "\n" << QByteArray("\r\n");
  }
  void anyCharacterFills() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, text);
    memo()->setFocus();
    for (QChar c : typed) {
      if (c == '\n') {
        QTest::keyClick(memo(), Qt::Key_Return);
      } else {
        QTest::keyClicks(memo(), QString(c));
      }
    }
    QCOMPARE(form->Memo1->Text(), text.toStdString());
    QCOMPARE(StatesOf(*form), kFilled);
  }

  void deletingLastCharacterEmpties() {
    memo()->setFocus();
    QTest::keyClicks(memo(), "ab");
    QTest::keyClick(memo(), Qt::Key_Backspace);
    // One character is left after the first Backspace, so the state must change only when the text
    // is really empty, not on any deletion.
    QCOMPARE(StatesOf(*form), kFilled);
    QTest::keyClick(memo(), Qt::Key_Backspace);
    QCOMPARE(StatesOf(*form), kEmpty);
    QCOMPARE(form->Memo1->Text(), std::string());
  }

  // Emptying the text by hand leaves the path alone, unlike Button3, which clears both. The line
  // break makes the selection span two lines.
  void selectAllDeleteEmptiesAndKeepsPath() {
    form->Edit1->SetText("/home/user/a.cfg");
    memo()->setFocus();
    QTest::keyClicks(memo(), "line one");
    QTest::keyClick(memo(), Qt::Key_Return);
    QTest::keyClicks(memo(), "line two");
    QCOMPARE(StatesOf(*form), kFilled);
    QTest::keyClick(memo(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo(), Qt::Key_Delete);
    QCOMPARE(StatesOf(*form), kEmpty);
    QCOMPARE(form->Edit1->Text(), std::string("/home/user/a.cfg"));
  }

  void clearEmptiesTypedTextAndPath() {
    form->Edit1->SetText("/tmp/x.cfg");
    memo()->setFocus();
    // The typing has to come before the click, since a disabled button ignores the mouse.
    QTest::keyClicks(memo(), "key = value");
    QTest::mouseClick(Widget(*form->Button3), Qt::LeftButton);
    QCOMPARE(form->Memo1->Text(), std::string());
    QCOMPARE(form->Edit1->Text(), std::string());
    QCOMPARE(StatesOf(*form), kEmpty);
  }

  void undoRaisesTheChangeToo() {
    memo()->setFocus();
    QTest::keyClicks(memo(), "z");
    QCOMPARE(StatesOf(*form), kFilled);
    // Undo empties the text without a deletion key, so the state has to follow the change itself
    // rather than particular keys.
    QTest::keyClick(memo(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form->Memo1->Text(), std::string());
    QCOMPARE(StatesOf(*form), kEmpty);
  }

  // Enter and Space press a button only while it has the focus; Escape presses none.
  void keysPressOnlyTheFocusedButton() {
    memo()->setFocus();
    QTest::keyClicks(memo(), "abc");
    QTest::keyClick(memo(), Qt::Key_Return);
    QTest::keyClick(memo(), Qt::Key_Escape);
    // Return added a line break and Escape added nothing. Had either key pressed Button3, the text
    // would be gone.
    QCOMPARE(form->Memo1->Text(), std::string("abc\r\n"));

    Widget(*form->Button3)->setFocus();
    QTest::keyClick(focused(), Qt::Key_Return);
    // Polls, so a press that takes effect in a later event still counts.
    QTRY_COMPARE(form->Memo1->Text(), std::string());

    memo()->setFocus();
    // The first press emptied the editor, so text is needed again: Button3 must be enabled to take
    // the focus, and there must be something to clear.
    QTest::keyClicks(memo(), "abc");
    Widget(*form->Button3)->setFocus();
    QTest::keyClick(focused(), Qt::Key_Space);
    QTRY_COMPARE(form->Memo1->Text(), std::string());
  }

  // One line longer than the area shows on lines below each other, at the left edge.
  void memoWrapsWithoutScrollBars() {
    QVERIFY(memo()->WordWrap());
    QCOMPARE(form->Memo1->ScrollBars(), TScrollStyle::ssNone);
    QCOMPARE(memo()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!memo()->ReadOnly());
    memo()->setFocus();
    const QString word = QString("w").repeated(40);
    QTest::keyClicks(memo(), word + " " + word + " " + word);
    // Wrapping is a matter of display only: no line break may enter the stored text.
    QCOMPARE(form->Memo1->Text().find('\r'), std::string::npos);
    const QRect first = memo()->CharacterBox(0);
    const QRect last = memo()->CharacterBox(memo()->Size() - 1);
    // An empty box would make the position checks below meaningless.
    QVERIFY(!first.isEmpty() && !last.isEmpty());
    // The first and last characters belong to one stored line, so a lower box for the last one can
    // only come from wrapping.
    QVERIFY2(last.top() > first.bottom(), "the line did not wrap");
    QVERIFY(last.right() < memo()->viewport()->width());
  }

  // The text area takes the window's colours, and shows disabled as the other controls do.
  void memoFollowsTheWindowsPaletteAndDisabledLook() {
    // The path field serves as the reference, so the test names no colours and holds under any
    // palette.
    const QPalette edit = Widget(*form->Edit1)->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled}) {
      for (QPalette::ColorRole role : {QPalette::Base, QPalette::Text, QPalette::Highlight}) {
        QCOMPARE(memo()->palette().color(group, role), edit.color(group, role));
      }
    }
    form->Memo1->SetText("text");
    form->Memo1->SetEnabled(false);
    QVERIFY(!memo()->isEnabled());
    QCOMPARE(memo()->palette().currentColorGroup(), QPalette::Disabled);
    // Qt gives no focus to a disabled widget, so this request must have no effect.
    memo()->setFocus();
    QVERIFY(!memo()->hasFocus());
  }

  // Closing asks nothing, even with text in the editor.
  void closesWithoutQuestion() {
    memo()->setFocus();
    QTest::keyClicks(memo(), "unsaved");
    // A modal question with its own event loop would hold the test at this call. The form object
    // outlives the closing, so its visibility can still be asked for.
    form->Close();
    QVERIFY(!form->Visible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
  }
};

// The class is declared in a source file, so its moc output has to be included below for the
// meta-object to be defined.
TARNWICK_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
