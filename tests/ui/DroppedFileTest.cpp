// A file dragged from a file manager onto the empty text area loads as "..." loads it; any
// other drag of addresses is refused, and an address never becomes text.
#include <QAbstractScrollArea>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "DialogDriver.h"
#include "FormFixture.h"
#include "TestMain.h"

namespace {

void Write(const QString& path, std::string_view bytes) {
  std::ofstream(path.toStdString(), std::ios::binary)
      .write(bytes.data(), std::streamsize(bytes.size()));
}

// What a file manager offers: the addresses, and the same as plain text.
std::unique_ptr<QMimeData> Addresses(const QByteArray& list) {
  auto data = std::make_unique<QMimeData>();
  data->setData("text/uri-list", list);
  data->setText(QString::fromUtf8(list).trimmed());
  return data;
}

QByteArray AddressOf(const QString& path) { return QUrl::fromLocalFile(path).toEncoded(); }

}  // namespace

class DroppedFileTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TForm1> form;
  std::unique_ptr<QTemporaryDir> dir;
  int changes = 0;

  QString Path(const char* name) const { return dir->filePath(name); }
  QWidget* Viewport() const {
    return static_cast<QAbstractScrollArea*>(ui::qt::Widget(*form->Memo1))->viewport();
  }

  // Drags `data` over the text area and drops it there; tells whether the drop was taken.
  // What a drop does happens once the drop is over, as it does for the other program.
  bool Drop(const QMimeData& data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Viewport(), &enter);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Viewport(), &move);
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Viewport(), &drop);
    // A file manager takes a move as leave to remove the file: a taken drop is a copy.
    if (drop.isAccepted() && drop.dropAction() != Qt::CopyAction) return false;
    if (enter.isAccepted() != drop.isAccepted() || move.isAccepted() != drop.isAccepted())
      return false;
    return drop.isAccepted();
  }

 private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    form = ShowMainWindow();
    QVERIFY(form);
    changes = 0;
    form->Memo1->OnChange = [this, original = form->Memo1->OnChange](TObject* sender) {
      ++changes;
      original(sender);
    };
  }
  void cleanup() {
    form.reset();
    dir.reset();
  }

  void aDroppedFileLoadsWithItsPath_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("LF only") << "crlf.cfg" << QByteArray("a = 1\nb = 2\n")
                             << QByteArray("a = 1\r\nb = 2\r\n");
    QTest::newRow("CR only, no final break")
        << "x.cfg" << QByteArray("a\rb") << QByteArray("a\r\nb");
    QTest::newRow("a name to escape") << "é 100%#?.cfg" << QByteArray("k=v") << QByteArray("k=v");
  }
  void aDroppedFileLoadsWithItsPath() {
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, text);
    Write(Path(qPrintable(name)), file.toStdString());
    const auto data = Addresses(AddressOf(Path(qPrintable(name))) + "\r\n");
    QVERIFY(Drop(*data));
    QTRY_COMPARE(form->Memo1->Text(), text.toStdString());
    QCOMPARE(form->Edit1->Text(), Path(qPrintable(name)).toStdString());
    QCOMPARE(changes, 1);
    QCOMPARE(StatesOf(*form), kFilled);
  }

  // The file is read where it is named, whatever bytes its name holds.
  void aNameThatIsNoUtf8Loads() {
    const std::string path = dir->path().toStdString() + "/\xff\xfe.cfg";
    std::ofstream(path, std::ios::binary) << "k=v";
    const auto data = Addresses(QUrl::fromLocalFile(dir->path()).toEncoded() + "/%FF%FE.cfg");
    QVERIFY(Drop(*data));
    QTRY_COMPARE(form->Memo1->Text(), std::string("k=v"));
    QCOMPARE(form->Edit1->Text(), path);
  }

  void aFileThatCannotBeReadIsReportedInFrench() {
    form->Edit1->SetText("previous");
    const auto data = Addresses(AddressOf(Path("missing.cfg")));
    DialogDriver driver;
    driver.Answer(QMessageBox::Ok);
    QVERIFY(Drop(*data));
    QTRY_VERIFY(driver.Done());
    QCOMPARE(driver.Seen().value(0).kind, SeenDialog::Box);
    QCOMPARE(driver.Seen().value(0).text, "Impossible d'ouvrir le fichier \"" +
                                              Path("missing.cfg") + "\". " +
                                              QString(std::strerror(ENOENT)) + ".");
    QCOMPARE(form->Edit1->Text(), std::string("previous"));
    QVERIFY(form->Memo1->IsEmpty());
    QCOMPARE(StatesOf(*form), kEmpty);
  }

  // Refused: nothing changes, and no address is typed in.
  void otherDropsOfAddressesAreRefused_data() {
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("filled");
    const QByteArray file = AddressOf("/FOLDER/a.cfg");
    QTest::newRow("the editor holds text") << file << true;
    QTest::newRow("two files") << file + "\r\n" + AddressOf("/FOLDER/b.cfg") << false;
    QTest::newRow("a folder") << AddressOf("/FOLDER") << false;
    QTest::newRow("a folder, by its slash") << AddressOf("/FOLDER/") << false;
    QTest::newRow("a web address") << QByteArray("https://example.org/a.cfg") << false;
    QTest::newRow("another machine's file") << QByteArray("file://elsewhere/FOLDER/a.cfg") << false;
    QTest::newRow("no address") << QByteArray("# nothing\r\n") << false;
  }
  void otherDropsOfAddressesAreRefused() {
    QFETCH(QByteArray, list);
    QFETCH(bool, filled);
    Write(Path("a.cfg"), "from the file");
    Write(Path("b.cfg"), "from the other file");
    list.replace("/FOLDER", QUrl::fromLocalFile(dir->path()).path().toUtf8());
    if (filled) form->Memo1->SetText("typed");
    changes = 0;
    const auto data = Addresses(list);
    QVERIFY(!Drop(*data));
    QTest::qWait(20);
    QCOMPARE(form->Memo1->Text(), std::string(filled ? "typed" : ""));
    QCOMPARE(form->Edit1->Text(), std::string());
    QCOMPARE(changes, 0);
  }

  // Plain text without addresses is still text.
  void droppedTextIsTyped() {
    QMimeData data;
    data.setText("file:///not/an/address/list");
    QVERIFY(Drop(data, Qt::CopyAction));
    QCOMPARE(form->Memo1->Text(), std::string("file:///not/an/address/list"));
    QCOMPARE(form->Edit1->Text(), std::string());
  }
};

TARNWICK_TEST_MAIN(DroppedFileTest)
#include "DroppedFileTest.moc"
