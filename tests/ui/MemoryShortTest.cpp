// Memory running out for real: the test's own address space is limited (RLIMIT_AS) to what it
// uses, and what is left below the limit is taken, so that every new block fails. The
// program's reserve is then the only room: a toolkit's thread, the failure report and the save
// dialog live on it, and it is taken again once the room is back.
#include <sys/resource.h>

#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "DialogDriver.h"
#include "FormFixture.h"
#include "TestMain.h"
#include "sys/Memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define TARNWICK_NO_ADDRESS_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNWICK_NO_ADDRESS_LIMIT 1
#endif
#endif

namespace {

// The address space in use, from /proc.
rlim_t AddressSpaceInUse() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmSize:")) return line.mid(7).trimmed().split(' ')[0].toULongLong() << 10;
  return 0;
}

// While it lives, the address space is limited to what is in use plus `room`, and with no
// room even the heap's free blocks are taken, so that every allocation fails.
class MemoryFull {
 public:
  explicit MemoryFull(rlim_t room = 0) {
    // Made before the limit: the list itself must not need memory then.
    taken_.reserve(std::size_t{1} << 20);
    getrlimit(RLIMIT_AS, &old_);
    rlimit limited = old_;
    limited.rlim_cur = AddressSpaceInUse() + room;
    setrlimit(RLIMIT_AS, &limited);
    if (room != 0) return;
    for (std::size_t size = std::size_t{1} << 20; size >= 16; size /= 4)
      while (taken_.size() < taken_.capacity())
        if (void* block = std::malloc(size))
          taken_.push_back(block);
        else
          break;
  }
  ~MemoryFull() {
    for (void* block : taken_) std::free(block);
    setrlimit(RLIMIT_AS, &old_);
  }
  MemoryFull(const MemoryFull&) = delete;
  MemoryFull& operator=(const MemoryFull&) = delete;

 private:
  rlimit old_{};
  std::vector<void*> taken_;
};

// Allocates `bytes` through new and reads them, so that the allocation cannot be left out.
volatile char lastRead;
void UseBlock(std::size_t bytes) {
  const std::vector<char> block(bytes, 'x');
  lastRead = block[bytes / 2];
}

// A thread of the toolkit's kind: it waits until told, then allocates `bytes` through new.
class AllocatingThread : public QThread {
 public:
  explicit AllocatingThread(std::size_t bytes) : bytes_(bytes) {}
  std::atomic<bool> go{false};
  std::atomic<bool> allocated{false};

 protected:
  // Nothing here catches: a failure would end the process, as in the toolkit's own threads.
  void run() override {
    while (!go) msleep(1);
    UseBlock(bytes_);
    allocated = true;
  }

 private:
  std::size_t bytes_;
};

// Runs an empty handler through the program's boundary, whose end takes the reserve again.
void HandleNothing(TObject* sender) {
  Application->HandleEvent([](TObject*) {}, sender);
}

}  // namespace

class MemoryShortTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TForm1> form;

 private slots:
  void init() {
#ifdef TARNWICK_NO_ADDRESS_LIMIT
    QSKIP("a sanitizer's build maps terabytes of shadow memory: no address-space limit fits");
#endif
    form = ShowMainWindow();
    QVERIFY(form);
    HandleNothing(form.get());
    QCOMPARE(sys::ReserveHeld(), sys::kReserveBytes);
  }
  void cleanup() { form.reset(); }

  // A thread's allocation larger than the room left draws on the reserve instead of ending
  // the process; the reserve comes back once the room does.
  void threadAllocationDrawsOnTheReserve() {
    const std::size_t bytes = sys::kReserveBytes / 2;
    AllocatingThread thread(bytes);
    thread.start();
    {
      const MemoryFull full(bytes / 4);
      thread.go = true;
      QVERIFY(thread.wait(30000));
      QVERIFY(thread.allocated);
      QVERIFY(sys::ReserveHeld() < sys::kReserveBytes);
    }
    HandleNothing(form.get());
    QCOMPARE(sys::ReserveHeld(), sys::kReserveBytes);
  }

  // With nothing left, a handler that runs out of memory is reported in French in the error
  // box, and the window goes on; the reserve, given back for the box, is taken again once the
  // room is there.
  void failureReportShowsWithNothingLeft() {
    form->Memo1->SetText("abc");
    QString shown;
    {
      DialogDriver driver;
      driver.Answer(QMessageBox::Ok);
      const MemoryFull full;
      Application->HandleEvent([](TObject*) { UseBlock(sys::kReserveBytes * 4); }, form.get());
      QVERIFY(driver.Done());
      shown = driver.Seen().value(0).text;
    }
    QCOMPARE(shown, QString("Le texte dépasse la capacité du mémo."));
    QCOMPARE(form->Memo1->Text(), std::string("abc"));
    HandleNothing(form.get());
    QCOMPARE(sys::ReserveHeld(), sys::kReserveBytes);
  }

  // With nothing left, "Save As" opens the real save dialog on the reserve, and the text is
  // written byte for byte.
  void saveAsWorksWithNothingLeft() {
    const std::string text = "a = 1\r\nb = 2\r\n\x01\xff";
    form->Memo1->SetText(text);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("saved.cfg");
    QStringList mismatches;
    {
      DialogDriver driver;
      driver.Choose(path);
      const MemoryFull full;
      form->Button2->Click();
      QVERIFY(driver.Done());
      mismatches = driver.Mismatches();
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join("; ")));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll().toStdString(), text);
    QCOMPARE(form->Memo1->Text(), text);
    HandleNothing(form.get());
    QCOMPARE(sys::ReserveHeld(), sys::kReserveBytes);
  }
};

TARNWICK_TEST_MAIN(MemoryShortTest)
#include "MemoryShortTest.moc"
