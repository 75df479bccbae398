// While a load or a save runs the pointer shows that the program is busy; it is back to the
// usual one after, on every path, before any box is shown.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCursor>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <thread>

#include "DialogDriver.h"
#include "FormFixture.h"
#include "TestMain.h"
#include "ui/BusyCursor.h"

// The pointer shown at each large allocation or write of the window's thread: a load reads
// the file into a large block, a save writes the text's one piece in a large write. Those
// are the places inside them a test can look from.
namespace watch {

constexpr std::size_t kLarge = 256 * 1024;
constexpr int kMost = 64;
std::atomic<bool> on{false};
std::thread::id windowThread;
int shapes[kMost];
std::atomic<int> count{0};
// The window's paints since the last dialog closed, and their number at the first large block
// or write: -1 before it.
std::atomic<int> paints{0};
std::atomic<int> paintsBeforeWork{-1};

void Start() {
  windowThread = std::this_thread::get_id();
  count = 0;
  paintsBeforeWork = -1;
  on = true;
}

void Note(std::size_t size) {
  if (!on || size < kLarge || std::this_thread::get_id() != windowThread) return;
  const int at = count++;
  if (at == 0) paintsBeforeWork = paints.load();
  if (at >= kMost) return;
  const QCursor* shown = QGuiApplication::overrideCursor();
  shapes[at] = shown ? shown->shape() : -1;
}

// The shapes noted since Start, which ends the watch.
QList<int> Stop() {
  on = false;
  QList<int> noted;
  for (int i = 0; i < std::min<int>(count, kMost); ++i) noted << shapes[i];
  return noted;
}

[[gnu::noinline]] void Release(void* block) noexcept { std::free(block); }

// Counts the paints of one window, from zero again each time a dialog hides.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  PaintCounter(const PaintCounter&) = delete;
  PaintCounter& operator=(const PaintCounter&) = delete;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() == QEvent::Hide && qobject_cast<QDialog*>(target)) paints = 0;
    if (event->type() == QEvent::Paint && target == window_) ++paints;
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace watch

void* operator new(std::size_t size) {
  watch::Note(size);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  watch::Note(size);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}
// Every write of the process comes here, the save's included.
extern "C" ssize_t write(int file, const void* bytes, size_t size) {
  watch::Note(size);
  return syscall(SYS_write, file, bytes, size);
}

void operator delete(void* block) noexcept { watch::Release(block); }
void operator delete[](void* block) noexcept { watch::Release(block); }
void operator delete(void* block, std::size_t) noexcept { watch::Release(block); }
void operator delete[](void* block, std::size_t) noexcept { watch::Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { watch::Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { watch::Release(block); }

namespace {

void Write(const QString& path, std::string_view bytes) {
  std::ofstream(path.toStdString(), std::ios::binary)
      .write(bytes.data(), std::streamsize(bytes.size()));
}

std::string Lines(std::string_view line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

// Large enough for reading a file and writing the text to take large blocks; the capacity
// holds the loaded text, and the breaks of "grows.cfg" once made CR LF, not.
constexpr int kLines = 50000;
constexpr std::size_t kCapacity = 700000;

}  // namespace

class BusyCursorTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TForm1> form;
  QTemporaryDir dir;
  QTemporaryDir settings;

  QString Path(const char* name) const { return dir.filePath(name); }

 private slots:
  // The dialogs' remembered folders stay apart from the user's.
  void initTestCase() {
    QVERIFY(dir.isValid() && settings.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    Write(Path("large.cfg"), Lines("key = value\n", kLines));
    Write(Path("grows.cfg"), Lines("k\n", 6 * kLines));
    QCOMPARE(mkfifo(Path("pipe.cfg").toLocal8Bit().constData(), 0644), 0);
  }

  void init() {
    form = ShowMainWindow();
    QVERIFY(form);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }
  void cleanup() { form.reset(); }

  // A load and a save, each done and failed. `during` says whether the command reaches a
  // large block or write at all; the box is the failure's, shown with the usual pointer.
  void busyWhileALoadOrSaveRuns_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("during");
    QTest::addColumn<QString>("box");
    QTest::newRow("load") << false << "large.cfg" << true << "";
    QTest::newRow("load, too large once normalised")
        << false << "grows.cfg" << true << "Le texte dépasse la capacité du mémo.";
    QTest::newRow("load, missing")
        << false << "missing.cfg" << false
        << "Impossible d'ouvrir le fichier \"%1\". " + QString(std::strerror(ENOENT)) + ".";
    QTest::newRow("save") << true << "out.cfg" << true << "";
    QTest::newRow("save, a pipe without reader")
        << true << "pipe.cfg" << false
        << "Impossible de créer le fichier \"%1\". " + QString(std::strerror(ENXIO)) + ".";
  }
  void busyWhileALoadOrSaveRuns() {
    QFETCH(bool, save);
    QFETCH(QString, name);
    QFETCH(bool, during);
    QFETCH(QString, box);
    const std::string text = Lines("a = 1\r\n", kLines);
    if (save) QVERIFY(form->Memo1->SetText(text));
    form->Memo1->SetCapacity(kCapacity);

    DialogDriver driver;
    driver.Choose(Path(qPrintable(name)));
    if (save && QFileInfo::exists(Path(qPrintable(name)))) driver.Answer(QMessageBox::Yes);
    if (!box.isEmpty()) driver.Answer(QMessageBox::Ok);
    watch::Start();
    (save ? form->Button2 : form->Button1)->Click();
    const QList<int> shapes = watch::Stop();
    QVERIFY2(driver.Mismatches().isEmpty(), qPrintable(driver.Mismatches().join("; ")));
    QVERIFY(driver.Done());

    if (during) {
      QVERIFY(!shapes.isEmpty());
      QCOMPARE(shapes, QList<int>(shapes.size(), int(Qt::WaitCursor)));
    }
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    for (const SeenDialog& seen : driver.Seen()) QVERIFY(!seen.busyPointer);
    const SeenDialog last = driver.Seen().value(driver.Seen().size() - 1);
    if (box.isEmpty()) {
      QVERIFY(last.kind != SeenDialog::Box);
      if (save) {
        std::ifstream out(Path("out.cfg").toStdString(), std::ios::binary);
        QVERIFY(std::string(std::istreambuf_iterator<char>(out), {}) == text);
      } else {
        QVERIFY(form->Memo1->Text() == Lines("key = value\r\n", kLines));
      }
    } else {
      QCOMPARE(last.kind, SeenDialog::Box);
      QCOMPARE(last.text, box.contains("%1") ? box.arg(Path(qPrintable(name))) : box);
    }
  }

  // The window is drawn after the dialog closes and before the file is read or written, so
  // no piece of the dialog stays on it while the work runs.
  void windowDrawnBeforeTheFileWork_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("name");
    QTest::newRow("load") << false << "large.cfg";
    QTest::newRow("save") << true << "drawn.cfg";
  }
  void windowDrawnBeforeTheFileWork() {
    QFETCH(bool, save);
    QFETCH(QString, name);
    if (save) QVERIFY(form->Memo1->SetText(Lines("a = 1\r\n", kLines)));
    form->Memo1->SetCapacity(kCapacity);
    const watch::PaintCounter counter(ui::qt::Widget(*form));

    DialogDriver driver;
    driver.Choose(Path(qPrintable(name)));
    watch::Start();
    (save ? form->Button2 : form->Button1)->Click();
    const QList<int> shapes = watch::Stop();
    QVERIFY2(driver.Mismatches().isEmpty(), qPrintable(driver.Mismatches().join("; ")));
    QVERIFY(driver.Done());
    QVERIFY(!shapes.isEmpty());
    QVERIFY(watch::paintsBeforeWork > 0);
  }

  // One inside another gives back the outer one, and the usual pointer after both.
  void nestedBusyPointers() {
    {
      const TBusyCursor outer;
      QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
      {
        const TBusyCursor inner;
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
      }
      QVERIFY(QGuiApplication::overrideCursor() != nullptr);
    }
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }
};

TARNWICK_TEST_MAIN(BusyCursorTest)
#include "BusyCursorTest.moc"
