// A failure that leaves a handler is shown once in a modal error box captioned with the
// title; the window stays usable and the focus returns where it was.
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "FormFixture.h"
#include "MemoryShort.h"
#include "TestMain.h"

using ui::qt::Widget;
using ui::qt::WidgetAs;

namespace {

struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  bool modal;
};

// Answers every error box that appears while `guard` lives, recording what it showed.
void AnswerBoxes(QObject* guard, QList<SeenBox>* seen) {
  auto* timer = new QTimer(guard);
  QObject::connect(timer, &QTimer::timeout, guard, [seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    seen->append(
        {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->isModal()});
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  });
  timer->start(10);
}

}  // namespace

class FailureReportTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TForm1> form;
  std::unique_ptr<QObject> guard;
  QList<SeenBox> seen;

  QWidget* memo() const { return ui::qt::Widget(*form->Memo1); }

 private slots:
  void init() {
    form = ShowMainWindow();
    QVERIFY(form);
    seen.clear();
    guard = std::make_unique<QObject>();
    AnswerBoxes(guard.get(), &seen);
  }
  void cleanup() {
    guard.reset();
    form.reset();
  }

  void boxShowsTitleIconAndFullStopRule_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Erreur d'écriture dans le flux"
                            << "Erreur d'écriture dans le flux.";
    QTest::newRow("full stop") << "Fini."
                               << "Fini.";
    QTest::newRow("closing quote") << "Fichier \"a.cfg\""
                                   << "Fichier \"a.cfg\"";
    QTest::newRow("markup stays text") << "<b>gras</b>"
                                       << "<b>gras</b>.";
  }
  void boxShowsTitleIconAndFullStopRule() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    const std::string bytes = message.toStdString();
    Application->HandleEvent([&](TObject*) { throw std::runtime_error(bytes); }, form.get());
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].title, QString("Tarnwick"));
    QCOMPARE(seen[0].text, shown);
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
    QCOMPARE(seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(seen[0].modal);
  }

  // A handler bound to a button fails twice in a row: two boxes, and the window goes on.
  void twoFailuresInARowFromAButton() {
    int calls = 0;
    form->Memo1->SetText("abc");
    form->Button3->OnClick = [&](TObject*) {
      ++calls;
      form->Edit1->SetText("changed before the failure");
      throw std::runtime_error("Panne " + std::to_string(calls));
    };
    form->Button3->Click();
    form->Button3->Click();
    QCOMPARE(calls, 2);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0].text, QString("Panne 1."));
    QCOMPARE(seen[1].text, QString("Panne 2."));
    // Nothing is rolled back, and the window still takes typing.
    QCOMPARE(form->Edit1->Text(), std::string("changed before the failure"));
    memo()->setFocus();
    QTest::keyClick(memo(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo(), "d");
    QCOMPARE(form->Memo1->Text(), std::string("abcd"));
  }

  void focusReturnsWhereItWas() {
    memo()->setFocus();
    QCOMPARE(QApplication::focusWidget(), memo());
    Application->HandleEvent([](TObject*) { throw std::runtime_error("x"); }, form.get());
    QCOMPARE(seen.size(), 1);
    QTRY_COMPARE(QApplication::activeWindow(), Widget(*form));
    QCOMPARE(QApplication::focusWidget(), memo());
  }

  // Memory running short in a paste into the memo: the box says the text is too large for
  // it, the text stays as it was, no change is told, and the memo still takes typing.
  void memoryShortInAPasteIsReported() {
    form->Memo1->SetText("abc");
    int changes = 0;
    form->Memo1->OnChange = [&](TObject*) { ++changes; };
    QApplication::clipboard()->setText(QString(300000, u'y'));
    memo()->setFocus();
    QTest::keyClick(memo(), Qt::Key_End, Qt::ControlModifier);
    {
      const tarnwick_test::MemoryShort memoryShort(256 * 1024);
      QTest::keyClick(memo(), Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].title, QString("Tarnwick"));
    QCOMPARE(seen[0].text, QString("Le texte dépasse la capacité du mémo."));
    QCOMPARE(form->Memo1->Text(), std::string("abc"));
    QCOMPARE(changes, 0);
    QTest::keyClicks(memo(), "d");
    QCOMPARE(form->Memo1->Text(), std::string("abcd"));
    QCOMPARE(changes, 1);
  }

  void failureOfAnotherKindIsShownToo() {
    Application->HandleEvent([](TObject*) { throw 42; }, form.get());
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, QString("Erreur inattendue."));
  }
};

TARNWICK_TEST_MAIN(FailureReportTest)
#include "FailureReportTest.moc"
