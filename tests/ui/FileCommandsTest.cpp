// "..." loads a configuration file through the real open dialog and "Save As" writes it
// through the real save dialog; every failure reaches the error box and changes nothing.
#include <sys/stat.h>

#include <QAccessible>
#include <QDir>
#include <QInputMethodEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "../AllocationFaults.h"
#include "../SampleTexts.h"
#include "DialogDriver.h"
#include "FormFixture.h"
#include "TestMain.h"
#include "common/FileDialogStart.h"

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

// The names in a folder, hidden ones included.
QStringList Names(const QString& folder) {
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

class FileCommandsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TForm1> form;
  std::unique_ptr<QTemporaryDir> dir;
  QTemporaryDir settings;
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
  // Qt's dialog keeps the last folder it showed in the user's settings and starts there the
  // next time: the tests keep theirs apart, so that browsing /proc here changes no other
  // program's dialog.
  void initTestCase() {
    QVERIFY(settings.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  }

  void init() {
    // Each test starts as the program does: no file accepted yet.
    ui::ForgetAcceptedFolder();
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

  // A file keeps its page through an edit: what it shows is read in it, typed text goes in in
  // it, and a character it lacks is refused. Text made in the window is UTF-8.
  void aFileKeepsItsPageThroughAnEdit_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved");
    const QString e = QString::fromUtf8("\xC3\xA9");
    QTest::newRow("windows-1252, e acute typed")
        << QByteArray("k=caf\xE9") << QString::fromUtf8("k=caf\xC3\xA9") << e
        << QByteArray("k=caf\xE9\xE9");
    QTest::newRow("windows-1252, euro typed")
        << QByteArray("k=caf\xE9") << QString::fromUtf8("k=caf\xC3\xA9") << QString(QChar(0x20AC))
        << QByteArray("k=caf\xE9\x80");
    QTest::newRow("windows-1252, a letter it lacks refused")
        << QByteArray("k=caf\xE9") << QString::fromUtf8("k=caf\xC3\xA9") << QString(QChar(0x0142))
        << QByteArray("k=caf\xE9");
    QTest::newRow("windows-1252, undefined bytes stay marks")
        << QByteArray("\x81x\xE9\x9D") << QString::fromUtf8("\xEF\xBF\xBDx\xC3\xA9\xEF\xBF\xBD")
        << e << QByteArray("\x81x\xE9\x9D\xE9");
    QTest::newRow("utf-8, e acute typed")
        << QByteArray("k=caf\xC3\xA9") << QString::fromUtf8("k=caf\xC3\xA9") << e
        << QByteArray("k=caf\xC3\xA9\xC3\xA9");
    QTest::newRow("utf-8 with an invalid byte stays utf-8")
        << QByteArray("\xC3\xA9\xE9") << QString::fromUtf8("\xC3\xA9\xEF\xBF\xBD") << e
        << QByteArray("\xC3\xA9\xE9\xC3\xA9");
    QTest::newRow("ascii is utf-8")
        << QByteArray("k=v") << QString("k=v") << e << QByteArray("k=v\xC3\xA9");
  }
  void aFileKeepsItsPageThroughAnEdit() {
    QFETCH(QByteArray, file);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    Write(Path("a.cfg"), file.toStdString());
    Load(Path("a.cfg"));
    QWidget* memo = ui::qt::Widget(*form->Memo1);
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(memo)->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, text->characterCount()), shown);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::sendKeyEvent(QTest::Click, memo, Qt::Key_unknown, typed, Qt::NoModifier);
    DialogDriver driver;
    driver.Choose(Path("b.cfg"));
    Press(form->Button2, driver);
    QCOMPARE(QByteArray::fromStdString(Contents(Path("b.cfg"))), saved);
  }

  // "CLR" ends the file's page with its text: what is typed then is UTF-8.
  void aClearedTextIsUtf8Again() {
    Write(Path("a.cfg"), "k=caf\xE9");
    Load(Path("a.cfg"));
    QCOMPARE(&form->Memo1->Page(), &text::Windows1252());
    form->Button3->Click();
    QWidget* memo = ui::qt::Widget(*form->Memo1);
    memo->setFocus();
    QTest::sendKeyEvent(QTest::Click, memo, Qt::Key_unknown, QString(QChar(0x0142)),
                        Qt::NoModifier);
    QCOMPARE(form->Memo1->Text(), std::string("\xC5\x82"));
    QCOMPARE(&form->Memo1->Page(), &text::Utf8());
  }

  void anEmptyFileShowsItsPathOnly() {
    Write(Path("empty.cfg"), "");
    Load(Path("empty.cfg"));
    QCOMPARE(form->Edit1->Text(), Bytes(Path("empty.cfg")));
    QVERIFY(form->Memo1->IsEmpty());
    QCOMPARE(changes, 0);
    QCOMPARE(StatesOf(*form), kEmpty);
  }

  // Its size reads 0, yet it holds a text: the system makes it as it is read.
  void aProcFileLoadsItsText() {
    const std::string version = Contents("/proc/version");
    QVERIFY(!version.empty());
    QVERIFY(version.back() == '\n' && version.find('\n') == version.size() - 1);
    const std::string expected = WithCrLf(version);
    Load("/proc/version");
    QCOMPARE(form->Memo1->Text(), expected);
    QCOMPARE(form->Edit1->Text(), std::string("/proc/version"));
    QCOMPARE(StatesOf(*form), kFilled);
    QCOMPARE(changes, 1);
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
                             << "Impossible d'ouvrir le fichier \"%1\". " +
                                    QString(std::strerror(ENOENT)) + ".";
    QTest::newRow("missing, no extension")
        << "other"
        << "Impossible d'ouvrir le fichier \"%1\". " + QString(std::strerror(ENOENT)) + ".";
    QTest::newRow("pipe") << "pipe.cfg"
                          << "Impossible d'ouvrir le fichier \"%1\". " +
                                 QString(std::strerror(EINVAL)) + ".";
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

  // Before any file is accepted, both dialogs start in the working folder.
  void dialogsFirstStartInTheWorkingFolder() {
    DialogDriver open;
    open.Cancel();
    Press(form->Button1, open);
    QCOMPARE(open.Seen().value(0).directory, QDir::currentPath());
    Type("x");
    DialogDriver save;
    save.Cancel();
    Press(form->Button2, save);
    QCOMPARE(save.Seen().value(0).directory, QDir::currentPath());
    QCOMPARE(save.Seen().value(0).text, QString("ZAdov"));
  }

  // Either dialog starts in the folder of the last file accepted by either, offering its own
  // name there; a cancel, even after browsing elsewhere, changes nothing.
  void dialogsStartInTheFolderOfTheLastFileAccepted() {
    for (const char* folder : {"loaded", "saved", "elsewhere"})
      QVERIFY(QDir(dir->path()).mkdir(folder));
    QVERIFY(QDir::currentPath() != dir->path());
    Write(Path("loaded/a.cfg"), "text");
    Load(Path("loaded/a.cfg"));
    QCOMPARE(form->Memo1->Text(), std::string("text"));

    // Save As after a load: in the loaded file's folder, offering ZAdov; browsed away, cancelled.
    DialogDriver browse;
    browse.Browse(Path("elsewhere"));
    Press(form->Button2, browse);
    QCOMPARE(browse.Seen().value(0).directory, Path("loaded"));
    QCOMPARE(browse.Seen().value(0).text, QString("ZAdov"));
    QVERIFY(browse.Seen().value(0).listed.isEmpty());

    // The cancel changed nothing: the next dialog starts there again.
    DialogDriver saveHere;
    saveHere.Type(Path("loaded/here"));
    Press(form->Button2, saveHere);
    QCOMPARE(saveHere.Seen().value(0).directory, Path("loaded"));
    QCOMPARE(Contents(Path("loaded/here.cfg")), std::string("text"));

    // A save elsewhere moves both dialogs there.
    DialogDriver save;
    save.Choose(Path("saved/out.cfg"));
    Press(form->Button2, save);
    QCOMPARE(save.Seen().value(0).directory, Path("loaded"));
    QCOMPARE(save.Seen().value(0).text, QString("here.cfg"));
    QCOMPARE(Contents(Path("saved/out.cfg")), std::string("text"));

    form->Button3->Click();
    DialogDriver open;
    open.Cancel();
    Press(form->Button1, open);
    QCOMPARE(open.Seen().value(0).directory, Path("saved"));
    QCOMPARE(open.Seen().value(0).text, QString("a.cfg"));
    // The path field shows the open dialog's own path again, as after any cancel.
    QCOMPARE(form->Edit1->Text(), Bytes(Path("loaded/a.cfg")));

    // A load from a third folder moves them again, the save dialog included.
    Write(Path("elsewhere/b.cfg"), "b");
    DialogDriver load;
    load.Type(Path("elsewhere/b.cfg"));
    Press(form->Button1, load);
    QCOMPARE(load.Seen().value(0).directory, Path("saved"));
    QCOMPARE(form->Memo1->Text(), std::string("b"));
    DialogDriver again;
    again.Cancel();
    Press(form->Button2, again);
    QCOMPARE(again.Seen().value(0).directory, Path("elsewhere"));
    QCOMPARE(again.Seen().value(0).text, QString("out.cfg"));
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

  // A click on "Save As" while an input method composes: the button takes the focus on the
  // press, which commits the composition before the dialog opens; the file holds it.
  void aCompositionIsSavedWhenSaveAsIsClicked() {
    Type("key = 1");
    bool changedInDialog = false;
    form->Memo1->OnChange = [&, original = form->Memo1->OnChange](TObject* sender) {
      changedInDialog = changedInDialog || QApplication::activeModalWidget() != nullptr;
      original(sender);
    };
    QWidget* memo = ui::qt::Widget(*form->Memo1);
    QInputMethodEvent compose(QString::fromUtf8("\xC3\xA9t\xC3\xA9"), {});
    QApplication::sendEvent(memo, &compose);
    const int typed = changes;
    DialogDriver driver;
    driver.Choose(Path("a.cfg"));
    QWidget* button = ui::qt::Widget(*form->Button2);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QVERIFY2(driver.Mismatches().isEmpty(), qPrintable(driver.Mismatches().join("; ")));
    QVERIFY2(driver.Done(), "the save dialog did not appear");
    const std::string text = "key = 1\xC3\xA9t\xC3\xA9";
    QCOMPARE(form->Memo1->Text(), text);
    QCOMPARE(changes, typed + 1);
    QVERIFY(!changedInDialog);
    QCOMPARE(Contents(Path("a.cfg")), text);
  }

  void aFailedSaveChangesNothing() {
    QCOMPARE(mkfifo(Bytes(Path("pipe.cfg")).c_str(), 0644), 0);
    Type("text");
    form->Edit1->SetText("previous");
    DialogDriver driver;
    driver.Choose(Path("pipe.cfg")).Answer(QMessageBox::Yes).Answer(QMessageBox::Ok);
    Press(form->Button2, driver);
    QCOMPARE(driver.Seen().value(2).text,
             (QString("Impossible de créer le fichier \"%1\". ") + std::strerror(ENXIO) + ".")
                 .arg(Path("pipe.cfg")));
    QCOMPARE(form->Memo1->Text(), std::string("text"));
    QCOMPARE(form->Edit1->Text(), std::string("previous"));
    QCOMPARE(StatesOf(*form), kFilled);
  }

  // Each large allocation of a load through the window is made to fail in turn, until the
  // load needs no more: reading, and making the breaks CR LF. The text area adopts the text
  // without a copy, so there is no third. Each is the capacity message and changes nothing;
  // then the load works.
  void memoryRunningShortAnywhereInALoadChangesNothing() {
    std::string lines;
    while (lines.size() < 2 * allocfault::kLarge) lines += "key = value\n";
    const std::string expected = WithCrLf(lines);
    Write(Path("a.cfg"), lines);
    form->Edit1->SetText("previous");

    int which = 0;
    for (;; ++which) {
      DialogDriver driver;
      driver.Choose(Path("a.cfg")).Answer(QMessageBox::Ok);
      {
        const allocfault::Armed faults(which);
        form->Button1->Click();
      }
      if (allocfault::failed == 0) {
        QCOMPARE(driver.Seen().size(), 1);
        break;
      }
      QVERIFY2(driver.Mismatches().isEmpty(), qPrintable(driver.Mismatches().join("; ")));
      QVERIFY2(driver.Done(), qPrintable(QString("allocation %1: no box").arg(which)));
      QCOMPARE(driver.Seen().value(1).text, QString("Le texte dépasse la capacité du mémo."));
      QCOMPARE(form->Edit1->Text(), std::string("previous"));
      QVERIFY(form->Memo1->IsEmpty());
      QCOMPARE(changes, 0);
      QCOMPARE(StatesOf(*form), kEmpty);
      QVERIFY(form->Memo1->Redrawing());
    }
    // Reading, into a block with room for the breaks.
    QVERIFY2(which >= 1, qPrintable(QString("only %1 allocations failed").arg(which)));
    QVERIFY(form->Memo1->Text() == expected);
    QCOMPARE(form->Edit1->Text(), Bytes(Path("a.cfg")));
    QCOMPARE(StatesOf(*form), kFilled);
    QCOMPARE(changes, 1);
  }

  // The same over a text already there, which loading reads to compare: the text stays.
  void memoryRunningShortInALoadOverATextKeepsIt() {
    std::string before;
    std::string file;
    std::string after;
    while (before.size() < 2 * allocfault::kLarge) before += "before\r\n";
    while (file.size() < 2 * allocfault::kLarge) {
      file += "after\n";
      after += "after\r\n";
    }
    Write(Path("a.cfg"), file);
    QVERIFY(form->Memo1->SetText(before));
    changes = 0;

    int which = 0;
    for (;; ++which) {
      std::string message;
      {
        const allocfault::Armed faults(which);
        try {
          form->Load(Bytes(Path("a.cfg")));
        } catch (const std::exception& failure) {
          message = failure.what();
        }
      }
      if (allocfault::failed == 0) {
        QCOMPARE(message, std::string());
        break;
      }
      QCOMPARE(message, std::string("Le texte dépasse la capacité du mémo"));
      QVERIFY2(form->Memo1->Text() == before, qPrintable(QString("allocation %1").arg(which)));
      QCOMPARE(changes, 0);
      QCOMPARE(StatesOf(*form), kFilled);
    }
    // Reading, making the breaks CR LF (a break every six bytes outgrows the room it first
    // takes), and the copy of the text there to compare.
    QVERIFY2(which >= 3, qPrintable(QString("only %1 allocations failed").arg(which)));
    QVERIFY(form->Memo1->Text() == after);
    QCOMPARE(changes, 1);
  }

  // Qt's dialog would read a '"' as quoting a list of names; the name typed is the name used.
  void aNameWithQuotesIsSavedAsTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("written");
    QTest::newRow("quote inside") << "a\"b.cfg" << QStringList{"b.cfg"} << "a\"b.cfg";
    QTest::newRow("quoted stem") << "\"quoted\".cfg" << QStringList{"quoted.cfg"}
                                 << "\"quoted\".cfg";
    QTest::newRow("quoted space") << "x\" \"y.cfg" << QStringList{" .cfg", "x.cfg"}
                                  << "x\" \"y.cfg";
    QTest::newRow("no extension") << "a\"b" << QStringList{"b.cfg", "a\"b"} << "a\"b.cfg";
    QTest::newRow("replacing") << "a\"b.cfg" << QStringList{"a\"b.cfg", "b.cfg"} << "a\"b.cfg";
  }
  void aNameWithQuotesIsSavedAsTyped() {
    QFETCH(QString, typed);
    QFETCH(QStringList, present);
    QFETCH(QString, written);
    for (const QString& name : present) Write(dir->filePath(name), "other");
    Type("new");
    const bool replacing = present.contains(written);

    DialogDriver driver;
    driver.Type(dir->filePath(typed));
    if (replacing) driver.Answer(QMessageBox::Yes);
    Press(form->Button2, driver);
    if (replacing) {
      QCOMPARE(driver.Seen().value(1).kind, SeenDialog::Box);
      QCOMPARE(driver.Seen().value(1).text,
               written + " already exists.\nDo you want to replace it?");
    }
    QCOMPARE(driver.Seen().size(), replacing ? 2 : 1);

    QCOMPARE(Contents(dir->filePath(written)), std::string("new"));
    QStringList expected = present;
    if (!replacing) expected << written;
    expected.sort();
    QCOMPARE(Names(dir->path()), expected);
    for (const QString& name : present)
      if (name != written) QCOMPARE(Contents(dir->filePath(name)), std::string("other"));
  }

  void aNameWithQuotesIsLoadedAsTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("quote inside") << "a\"b.cfg" << QStringList{"a\"b.cfg", "b.cfg"} << "a\"b.cfg";
    QTest::newRow("quoted stem") << "\"quoted\".cfg" << QStringList{"\"quoted\".cfg", "quoted.cfg"}
                                 << "\"quoted\".cfg";
    QTest::newRow("quoted space") << "x\" \"y.cfg" << QStringList{"x\" \"y.cfg", " ", "x"}
                                  << "x\" \"y.cfg";
    QTest::newRow("no extension") << "a\"b" << QStringList{"a\"b.cfg", "b.cfg", "b"} << "a\"b.cfg";
  }
  void aNameWithQuotesIsLoadedAsTyped() {
    QFETCH(QString, typed);
    QFETCH(QStringList, present);
    QFETCH(QString, loaded);
    // Each file holds its own name.
    for (const QString& name : present) Write(dir->filePath(name), name.toStdString());
    DialogDriver driver;
    driver.Type(dir->filePath(typed));
    Press(form->Button1, driver);
    QCOMPARE(form->Memo1->Text(), loaded.toStdString());
    QCOMPARE(form->Edit1->Text(), Bytes(dir->filePath(loaded)));
    QCOMPARE(StatesOf(*form), kFilled);
    QStringList expected = present;
    expected.sort();
    QCOMPARE(Names(dir->path()), expected);
  }

  void aMissingNameWithQuotesIsReportedAsTyped() {
    Write(Path("missing.cfg"), "other");
    form->Edit1->SetText("previous");
    DialogDriver driver;
    driver.Type(Path("a\"missing.cfg")).Answer(QMessageBox::Ok);
    Press(form->Button1, driver);
    QCOMPARE(driver.Seen().value(1).text,
             (QString("Impossible d'ouvrir le fichier \"%1\". ") + std::strerror(ENOENT) + ".")
                 .arg(Path("a\"missing.cfg")));
    QCOMPARE(form->Edit1->Text(), std::string("previous"));
    QVERIFY(form->Memo1->IsEmpty());
    QCOMPARE(StatesOf(*form), kEmpty);
  }

  // The dialogs name each entry's type by its kind alone: a file is never read for it. The
  // toolkit's own choice reads /proc/kmsg, which never returns, and would name doc.cfg a PDF
  // document.
  void browsingAFolderNeverReadsItsFiles_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("folder");       // made in the test's folder unless absolute
    QTest::addColumn<QStringList>("entries");  // name, type, name, type...
    // The pipe is not listed, as no special file is, but the listing must not wait for it.
    const QStringList own{"doc.cfg", "File", "script.cfg", "File", "sub", "Folder"};
    const QStringList proc{"self", "Folder", "sys", "Folder"};
    QTest::newRow("open, files of every kind") << false << "files" << own;
    QTest::newRow("save, files of every kind") << true << "files" << own;
    QTest::newRow("open, a name with quotes") << false << "a\"b" << own;
    QTest::newRow("save, a name with quotes") << true << "a\"b" << own;
    QTest::newRow("open, /proc") << false << "/proc" << proc;
    QTest::newRow("save, /proc") << true << "/proc" << proc;
  }
  void browsingAFolderNeverReadsItsFiles() {
    QFETCH(bool, save);
    QFETCH(QString, folder);
    QFETCH(QStringList, entries);
    if (!folder.startsWith(u'/')) {
      QVERIFY(QDir(dir->path()).mkdir(folder));
      folder = Path(qPrintable(folder));
      Write(folder + "/doc.cfg", "%PDF-1.4\n%\n");
      Write(folder + "/script.cfg", "#!/bin/sh\necho\n");
      // No writer ever comes: a read of it would wait for ever.
      QCOMPARE(mkfifo(Bytes(folder + "/pipe.cfg").c_str(), 0644), 0);
      QVERIFY(QDir(folder).mkdir("sub"));
    }
    // Each dialog starts in a folder of its own, so the one browsed is listed afresh.
    QVERIFY(QDir(dir->path()).mkdir("start"));
    form->OpenDialog1->FileName = form->SaveDialog1->FileName = Bytes(Path("start/a.cfg"));
    if (save) Type("text");
    const ButtonStates states = StatesOf(*form);

    DialogDriver driver;
    driver.Browse(folder);
    Press(save ? form->Button2 : form->Button1, driver);
    const QMap<QString, QString>& listed = driver.Seen().value(0).listed;
    for (qsizetype i = 0; i + 1 < entries.size(); i += 2)
      QCOMPARE(listed.value(entries[i], "(not listed)"), entries[i + 1]);
    // Cancelled: the open dialog's path shows again, as after any cancel.
    QCOMPARE(form->Edit1->Text(), save ? std::string() : Bytes(Path("start/a.cfg")));
    QCOMPARE(form->Memo1->Text(), std::string(save ? "text" : ""));
    QCOMPARE(StatesOf(*form), states);
  }
};

TARNWICK_TEST_MAIN(FileCommandsTest)
#include "FileCommandsTest.moc"
