// "..." loads a configuration file through the real open dialog and "Save As" writes it
// through the real save dialog; every failure reaches the error box and changes nothing.
#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <iterator>

#include "DialogDriver.h"
#include "FormFixture.h"
#include "TestMain.h"

namespace {

std::string Contents(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const QString& path, std::string_view bytes) {
  std::ofstream(path.toStdString(), std::ios::binary)
      .write(bytes.data(), std::streamsize(bytes.size()));
}

std::string Bytes(const QString& path) { return path.toStdString(); }

}  // namespace

class FileCommandsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TForm1> form;
  std::unique_ptr<QTemporaryDir> dir;
  int changes = 0;
  bool redrawingDuringChange = true;

  QString Path(const char* name) const { return dir->filePath(name); }

  // Presses a button as the user does and answers what appears with `driver`'s steps.
  void Press(TButton* button, DialogDriver& driver) {
    button->Click();
    QVERIFY2(driver.Mismatches().isEmpty(), qPrintable(driver.Mismatches().join("; ")));
    QVERIFY2(driver.Done(), "a step was left: a dialog did not appear");
  }

  void Load(const QString& path) {
    DialogDriver driver;
    driver.Choose(path);
    Press(form->Button1, driver);
  }

  // Types `text` into the memo, each '\n' as the Enter key.
  void Type(const char* text) {
    QWidget* memo = ui::qt::Widget(*form->Memo1);
    memo->setFocus();
    const QStringList lines = QString(text).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(memo, Qt::Key_Return);
      QTest::keyClicks(memo, lines[i]);
    }
  }

 private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    form = ShowMainWindow();
    QVERIFY(form);
    changes = 0;
    // Counts the change events, and notes whether the memo was drawing meanwhile.
    form->Memo1->OnChange = [this, original = form->Memo1->OnChange](TObject* sender) {
      ++changes;
      redrawingDuringChange = form->Memo1->Redrawing();
      original(sender);
    };
  }
  void cleanup() {
    form.reset();
    dir.reset();
  }

  void openDialogSettings() {
    DialogDriver driver;
    driver.Cancel();
    Press(form->Button1, driver);
    const SeenDialog& seen = driver.Seen().value(0);
    QCOMPARE(seen.kind, SeenDialog::Open);
    QCOMPARE(seen.filters, QStringList{"*.cfg (*.cfg)"});
    QCOMPARE(seen.fileMode, QFileDialog::AnyFile);
    QCOMPARE(seen.text, QString());
    QVERIFY(seen.ownDialog);
    QVERIFY(seen.resizable);
    // Cancelled before any file was accepted: nothing changes.
    QCOMPARE(form->Edit1->Text(), std::string());
    QVERIFY(form->Memo1->IsEmpty());
    QCOMPARE(StatesOf(*form), kEmpty);
    QCOMPARE(changes, 0);
  }

  void loadNormalisesLineBreaksAndShowsThePath_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("CR LF, final break")
        << QByteArray("a = 1\r\nb = 2\r\n") << QByteArray("a = 1\r\nb = 2\r\n");
    QTest::newRow("CR LF, none at end")
        << QByteArray("a = 1\r\nb = 2") << QByteArray("a = 1\r\nb = 2");
    QTest::newRow("LF only") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("CR only") << QByteArray("a\rb") << QByteArray("a\r\nb");
    QTest::newRow("LF CR") << QByteArray("a\n\rb") << QByteArray("a\r\n\r\nb");
    QTest::newRow("NUL kept") << QByteArray("a\0b\r\n", 5) << QByteArray("a\0b\r\n", 5);
  }
  void loadNormalisesLineBreaksAndShowsThePath() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, text);
    Write(Path("a.cfg"), file.toStdString());
    Load(Path("a.cfg"));
    QCOMPARE(form->Memo1->Text(), text.toStdString());
    QCOMPARE(form->Edit1->Text(), Bytes(Path("a.cfg")));
    QCOMPARE(StatesOf(*form), kFilled);
    QCOMPARE(changes, 1);
    QVERIFY(!redrawingDuringChange);
    QVERIFY(form->Memo1->Redrawing());
  }

  void loadedTextSavesBackByteForByte() {
    const std::string original = std::string("[main]\r\nkey = va\0lue\r\n\xE9t\xC3\xA9\r\n", 22);
    Write(Path("a.cfg"), original);
    Load(Path("a.cfg"));
    DialogDriver driver;
    driver.Choose(Path("b.cfg"));
    Press(form->Button2, driver);
    QCOMPARE(Contents(Path("b.cfg")), original);
  }

  void anEmptyFileShowsItsPathOnly() {
    Write(Path("empty.cfg"), "");
    Load(Path("empty.cfg"));
    QCOMPARE(form->Edit1->Text(), Bytes(Path("empty.cfg")));
    QVERIFY(form->Memo1->IsEmpty());
    QCOMPARE(changes, 0);
    QCOMPARE(StatesOf(*form), kEmpty);
  }

  void cancelShowsTheLastAcceptedPathAgain() {
    Write(Path("a.cfg"), "x");
    Load(Path("a.cfg"));
    form->Button3->Click();
    QCOMPARE(form->Edit1->Text(), std::string());
    DialogDriver driver;
    driver.Cancel();
    Press(form->Button1, driver);
    // The dialog offered the old path, and the path field shows it again; the text stays empty.
    QCOMPARE(driver.Seen().value(0).text, QString("a.cfg"));
    QCOMPARE(driver.Seen().value(0).directory, dir->path());
    QCOMPARE(form->Edit1->Text(), Bytes(Path("a.cfg")));
    QVERIFY(form->Memo1->IsEmpty());
    QCOMPARE(StatesOf(*form), kEmpty);
  }

  void aNameWithoutExtensionFindsTheCfgFile() {
    Write(Path("conf.cfg"), "found");
    Load(Path("conf"));
    QCOMPARE(form->Memo1->Text(), std::string("found"));
    QCOMPARE(form->Edit1->Text(), Bytes(Path("conf.cfg")));
  }

  // The path field keeps its text and the memo its state after each failed load.
  void aFailedLoadChangesNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "missing.cfg"
                             << "Impossible d'ouvrir le fichier \"%1\". No such file or directory.";
    QTest::newRow("missing, no extension")
        << "other"
        << "Impossible d'ouvrir le fichier \"%1\". No such file or directory.";
    QTest::newRow("pipe") << "pipe.cfg"
                          << "Impossible d'ouvrir le fichier \"%1\". Invalid argument.";
    QTest::newRow("too large") << "large.cfg"
                               << "Le texte dépasse la capacité du mémo.";
    QTest::newRow("too large once normalised") << "grows.cfg"
                                               << "Le texte dépasse la capacité du mémo.";
  }
  void aFailedLoadChangesNothing() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    QCOMPARE(mkfifo(Bytes(Path("pipe.cfg")).c_str(), 0644), 0);
    Write(Path("large.cfg"), "0123456789");
    Write(Path("grows.cfg"), "a\nb\nc");
    form->Memo1->SetCapacity(6);
    form->Edit1->SetText("previous");

    DialogDriver driver;
    driver.Choose(Path(qPrintable(name))).Answer(QMessageBox::Ok);
    Press(form->Button1, driver);
    QCOMPARE(driver.Seen().value(1).kind, SeenDialog::Box);
    const QString expected = message.contains("%1") ? message.arg(Path(qPrintable(name))) : message;
    QCOMPARE(driver.Seen().value(1).text, expected);
    QCOMPARE(form->Edit1->Text(), std::string("previous"));
    QVERIFY(form->Memo1->IsEmpty());
    QCOMPARE(changes, 0);
    QCOMPARE(StatesOf(*form), kEmpty);
    QVERIFY(form->Memo1->Redrawing());
  }

  void saveOffersZAdovThenTheLastPath() {
    Type("line 1\nline 2");
    DialogDriver first;
    first.Choose(Path("out"));
    Press(form->Button2, first);
    const SeenDialog& offered = first.Seen().value(0);
    QCOMPARE(offered.kind, SeenDialog::Save);
    QCOMPARE(offered.text, QString("ZAdov"));
    QCOMPARE(offered.defaultSuffix, QString("cfg"));
    QCOMPARE(offered.filters, QStringList{"*.cfg (*.cfg)"});
    QVERIFY(offered.asksBeforeReplacing);
    QVERIFY(offered.ownDialog);
    QVERIFY(offered.resizable);
    QCOMPARE(Contents(Path("out.cfg")), std::string("line 1\r\nline 2"));
    // Saving leaves the path field alone.
    QCOMPARE(form->Edit1->Text(), std::string());

    DialogDriver second;
    second.Cancel();
    Press(form->Button2, second);
    QCOMPARE(second.Seen().value(0).text, QString("out.cfg"));
    QCOMPARE(second.Seen().value(0).directory, dir->path());
  }

  void replacingAFileIsAskedFirst() {
    Write(Path("a.cfg"), "old");
    Type("new");
    DialogDriver refuse;
    refuse.Choose(Path("a.cfg")).Answer(QMessageBox::No).Cancel();
    Press(form->Button2, refuse);
    QVERIFY(refuse.Seen().value(1).text.contains("already exists"));
    QCOMPARE(Contents(Path("a.cfg")), std::string("old"));

    DialogDriver accept;
    accept.Choose(Path("a.cfg")).Answer(QMessageBox::Yes);
    Press(form->Button2, accept);
    QCOMPARE(Contents(Path("a.cfg")), std::string("new"));
  }

  void aFailedSaveChangesNothing() {
    QCOMPARE(mkfifo(Bytes(Path("pipe.cfg")).c_str(), 0644), 0);
    Type("text");
    form->Edit1->SetText("previous");
    DialogDriver driver;
    driver.Choose(Path("pipe.cfg")).Answer(QMessageBox::Yes).Answer(QMessageBox::Ok);
    Press(form->Button2, driver);
    QCOMPARE(driver.Seen().value(2).text,
             QString("Impossible de créer le fichier \"%1\". No such device or address.")
                 .arg(Path("pipe.cfg")));
    QCOMPARE(form->Memo1->Text(), std::string("text"));
    QCOMPARE(form->Edit1->Text(), std::string("previous"));
    QCOMPARE(StatesOf(*form), kFilled);
  }
};

TARNWICK_TEST_MAIN(FileCommandsTest)
#include "FileCommandsTest.moc"
