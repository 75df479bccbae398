// The text area's text is bytes: whatever is set comes back exactly, typed text comes back
// in the same code page with CR LF breaks, and the change event follows each change once.
#include <QAccessible>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>
#include <random>

#include "TextArea.h"

#include "FormFixture.h"
#include "TestMain.h"

using ui::qt::WidgetAs;

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

}  // namespace

Q_DECLARE_METATYPE(std::string)

class MemoTextTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TForm1> form;
  int changes = 0;

  ui::qt::TextArea* memo() const { return WidgetAs<ui::qt::TextArea>(*form->Memo1); }

  // keyClicks only knows ASCII; a key event carrying the text types any character.
  void Type(const QString& text) {
    for (QChar c : text)
      QTest::sendKeyEvent(QTest::Click, memo(), Qt::Key_unknown, QString(c), Qt::NoModifier);
  }

 private slots:
  void init() {
    form = ShowMainWindow();
    QVERIFY(form);
    changes = 0;
    // Count the change events, and keep the window's own handler running.
    form->Memo1->OnChange = [this](TObject* sender) {
      ++changes;
      form->Memo1Change(sender);
    };
  }
  void cleanup() { form.reset(); }

  void setTextComesBackExactly_data() {
    QTest::addColumn<std::string>("bytes");
    QTest::newRow("empty") << std::string();
    QTest::newRow("crlf lines") << std::string("a = 1\r\nb = 2\r\n");
    QTest::newRow("no final break") << std::string("a = 1\r\nb = 2");
    QTest::newRow("only a break") << std::string("\r\n");
    QTest::newRow("lone cr and lf") << std::string("a\rb\nc\n\rd");
    QTest::newRow("nul bytes") << Bytes({'a', 0, 'b', 0, 0});
    QTest::newRow("invalid utf-8") << Bytes({0xFF, 0xFE, 'x', 0xC3, 0xE9, 0x80});
    QTest::newRow("latin-1 text") << Bytes({'c', 'a', 'f', 0xE9, '\r', '\n'});
    QTest::newRow("no-break space") << std::string(
        "a\xC2\xA0"
        "b");
    QTest::newRow("line separator") << std::string(
        "a\xE2\x80\xA8"
        "b");
    QTest::newRow("paragraph separator") << std::string(
        "a\xE2\x80\xA9"
        "b");
    QTest::newRow("frame marks") << std::string("\xEF\xB7\x90\xEF\xB7\x91");
    QTest::newRow("tab and form feed") << std::string("\tk\f");
    QTest::newRow("four-byte character") << std::string("\xF0\x9F\x99\x82");
    QTest::newRow("encoded surrogate") << std::string("\xED\xB3\x80");
  }
  void setTextComesBackExactly() {
    QFETCH(std::string, bytes);
    form->Memo1->SetText(bytes);
    QCOMPARE(form->Memo1->Text(), bytes);
    QCOMPARE(form->Memo1->IsEmpty(), bytes.empty());
  }

  void randomBytesComeBackExactly() {
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(1 << 20, '\0');
    for (char& c : bytes) c = static_cast<char>(byte(random));
    form->Memo1->SetText(bytes);
    QVERIFY(form->Memo1->Text() == bytes);
  }

  void typedTextIsEncodedWithCrLf() {
    memo()->setFocus();
    Type(QString::fromUtf8("clé = été"));
    QTest::keyClick(memo(), Qt::Key_Return);
    Type(QString(QChar(0x00A0)));
    QTest::keyClick(memo(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(memo(), "x");
    QCOMPARE(form->Memo1->Text(), std::string("cl\xC3\xA9 = \xC3\xA9t\xC3\xA9\r\n\xC2\xA0\r\nx"));
  }

  // Every way text comes in goes through the text's page: a character the page lacks is
  // refused and the text stays as it was; one it holds goes in as its byte.
  void aPageThatLacksACharacterRefusesIt_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("expected");
    const QString lacking = QString::fromUtf8("x\xC5\x82");  // x, l with stroke
    const QString held = QString::fromUtf8("x\xC3\xA9");     // x, e acute
    for (const char* way : {"typed", "pasted", "composed", "screen reader"}) {
      // Keys go in one at a time: only the lacking one is refused. The others bring the
      // text whole, or none of it.
      const QByteArray refused = QString(way) == "typed" ? "caf\xE9x" : "caf\xE9";
      QTest::addRow("%s, lacking", way) << way << lacking << refused;
      QTest::addRow("%s, held", way) << way << held << QByteArray("caf\xE9x\xE9");
    }
  }
  void aPageThatLacksACharacterRefusesIt() {
    QFETCH(QString, way);
    QFETCH(QString, input);
    QFETCH(QByteArray, expected);
    QVERIFY(form->Memo1->SetText(std::string("caf\xE9"), text::Windows1252()));
    memo()->setFocus();
    memo()->SetSelection(memo()->Size(), memo()->Size());
    if (way == "typed") {
      Type(input);
    } else if (way == "pasted") {
      QApplication::clipboard()->setText(input);
      memo()->Paste();
    } else if (way == "composed") {
      QInputMethodEvent commit;
      commit.setCommitString(input);
      QApplication::sendEvent(memo(), &commit);
    } else {
      QAccessible::queryAccessibleInterface(memo())->editableTextInterface()->insertText(4, input);
    }
    QCOMPARE(QByteArray::fromStdString(form->Memo1->Text()), expected);
  }

  // Copied from a text in one page, pasted into a text of another: the characters cross,
  // each in its own page's bytes.
  void copiedTextCrossesPages() {
    QVERIFY(form->Memo1->SetText(std::string("\x80\xE9"), text::Windows1252()));
    memo()->SelectAll();
    memo()->Copy();
    form->Memo1->SetText(std::string("a"));
    memo()->SetSelection(1, 1);
    memo()->Paste();
    QCOMPARE(form->Memo1->Text(), std::string("a\xE2\x82\xAC\xC3\xA9"));
    memo()->SelectAll();
    memo()->Copy();
    QVERIFY(form->Memo1->SetText(std::string("b"), text::Windows1252()));
    memo()->SetSelection(1, 1);
    memo()->Paste();
    QCOMPARE(form->Memo1->Text(), std::string("ba\x80\xE9"));
  }

  // The primary selection keeps handing out the last selection past a new text, read in the
  // page of the text it came from.
  void theLastSelectionKeepsItsPagePastANewText() {
    QVERIFY(form->Memo1->SetText(std::string("caf\xE9"), text::Windows1252()));
    memo()->SetSelection(3, 4);
    memo()->SetSelection(4, 4);
    form->Memo1->SetText(std::string("x"));
    QCOMPARE(memo()->PrimaryBytes(), std::string("\xE9"));
    QCOMPARE(&memo()->PrimaryPage(), &text::Windows1252());
    QCOMPARE(&memo()->Page(), &text::Utf8());
  }

  void setTextRaisesOneChange_data() {
    QTest::addColumn<std::string>("before");
    QTest::addColumn<std::string>("after");
    QTest::newRow("empty to text") << std::string() << std::string("a\r\nb\r\nc");
    QTest::newRow("text to empty") << std::string("abc") << std::string();
    QTest::newRow("empty to empty") << std::string() << std::string();
    QTest::newRow("same text") << std::string("abc") << std::string("abc");
  }
  void setTextRaisesOneChange() {
    QFETCH(std::string, before);
    QFETCH(std::string, after);
    form->Memo1->SetText(before);
    changes = 0;
    form->Memo1->SetText(after);
    QCOMPARE(changes, 1);
    QCOMPARE(StatesOf(*form), after.empty() ? kEmpty : kFilled);
  }

  void eachKeystrokeRaisesOneChange() {
    memo()->setFocus();
    QTest::keyClicks(memo(), "abc");
    QCOMPARE(changes, 3);
    QTest::keyClick(memo(), Qt::Key_Backspace);
    QCOMPARE(changes, 4);
  }

  void pasteRaisesChange() {
    form->Memo1->SetText("copied\r\ntext");
    memo()->SelectAll();
    memo()->Cut();
    QCOMPARE(StatesOf(*form), kEmpty);
    changes = 0;
    memo()->Paste();
    QCOMPARE(changes, 1);
    QCOMPARE(form->Memo1->Text(), std::string("copied\r\ntext"));
    QCOMPARE(StatesOf(*form), kFilled);
  }

  // A string handed over keeps its bytes where they are: the widget reads the very block.
  void aMovedStringIsAdoptedWithoutACopy() {
    std::string text(1 << 20, 'x');
    text += "\r\nend";
    const char* const bytes = text.data();
    const std::size_t size = text.size();
    QVERIFY(form->Memo1->SetText(std::move(text)));
    QCOMPARE(changes, 1);
    const std::string_view held = memo()->Buffer().ChunkAt(0);
    QCOMPARE(static_cast<const void*>(held.data()), static_cast<const void*>(bytes));
    QCOMPARE(held.size(), size);
    QCOMPARE(form->Memo1->Text().size(), size);
    QCOMPARE(StatesOf(*form), kFilled);
  }

  // Above the capacity, neither overload takes the text, and nothing changes.
  void aTextAboveTheCapacityIsRefused() {
    QCOMPARE(TMemo::kMaxCapacity, std::size_t(PTRDIFF_MAX));
    QVERIFY(form->Memo1->SetText("before"));
    form->Memo1->SetCapacity(6);
    changes = 0;
    QVERIFY(!form->Memo1->SetText(std::string_view("1234567")));
    QVERIFY(!form->Memo1->SetText(std::string("1234567")));
    QCOMPARE(form->Memo1->Text(), std::string("before"));
    QCOMPARE(changes, 0);
    QVERIFY(form->Memo1->SetText(std::string("123456")));
    QCOMPARE(form->Memo1->Text(), std::string("123456"));
    QCOMPARE(changes, 1);
    form->Memo1->SetCapacity(std::size_t(-1));
    QCOMPARE(form->Memo1->Capacity(), TMemo::kMaxCapacity);
  }

  // The window's properties reach the widget, and each is read back from it.
  void propertiesReachTheWidget() {
    TMemo& m = *form->Memo1;
    QVERIFY(m.WordWrap() && memo()->WordWrap());
    m.SetWordWrap(false);
    QVERIFY(!m.WordWrap() && !memo()->WordWrap());
    memo()->setFocus();
    m.SetReadOnly(true);
    QVERIFY(m.ReadOnly() && memo()->ReadOnly());
    QTest::keyClicks(memo(), "x");
    QCOMPARE(m.Text(), std::string());
    m.SetReadOnly(false);
    m.SetWantTabs(true);
    QVERIFY(m.WantTabs() && memo()->WantTabs());
    m.SetWantReturns(false);
    QVERIFY(!m.WantReturns() && !memo()->WantReturns());
    QTest::keyClick(memo(), Qt::Key_Tab);
    QTest::keyClick(memo(), Qt::Key_Return);
    QCOMPARE(m.Text(), std::string("\t"));
    QCOMPARE(QApplication::focusWidget(), memo());

    const struct {
      TScrollStyle style;
      Qt::ScrollBarPolicy horizontal, vertical;
    } kBars[] = {
        {TScrollStyle::ssBoth, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOn},
        {TScrollStyle::ssHorizontal, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOff},
        {TScrollStyle::ssVertical, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOn},
        {TScrollStyle::ssNone, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOff},
    };
    for (const auto& bars : kBars) {
      m.SetScrollBars(bars.style);
      QCOMPARE(m.ScrollBars(), bars.style);
      QCOMPARE(memo()->horizontalScrollBarPolicy(), bars.horizontal);
      QCOMPARE(memo()->verticalScrollBarPolicy(), bars.vertical);
    }
  }

  // While the redraw lock lives the text area paints nothing, however the text changes; it
  // paints once after.
  void theRedrawLockHoldsBackPainting() {
    struct PaintCounter : QObject {
      int paints = 0;
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
      }
    } counter;
    QApplication::processEvents();
    memo()->viewport()->installEventFilter(&counter);
    {
      TRedrawLock lock(*form->Memo1);
      QVERIFY(!form->Memo1->Redrawing());
      form->Memo1->SetText("a = 1\r\nb = 2");
      memo()->repaint();
      QApplication::processEvents();
      QCOMPARE(counter.paints, 0);
    }
    QVERIFY(form->Memo1->Redrawing());
    QTRY_VERIFY(counter.paints > 0);
    QApplication::processEvents();
    QCOMPARE(counter.paints, 1);
    memo()->viewport()->removeEventFilter(&counter);
  }
};

TARNWICK_TEST_MAIN(MemoTextTest)
#include "MemoTextTest.moc"
