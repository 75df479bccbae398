#include "ui/Application.h"

#include <unistd.h>
#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "Failures.h"
#include "common/BackEnd.h"
#include "resources/Resources.h"
#include "sys/Memory.h"
#include "text/ReportText.h"
#include "ui/qt/Peer.h"

namespace {

// While the toolkit starts, a fatal message means no display could be reached.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return;
  }
  std::fprintf(stderr,
               "tarnwick: cannot open its window: no display could be reached.\n"
               "Start Tarnwick in a desktop session, or without a screen under a virtual one:\n"
               "  xvfb-run -a tarnwick\n");
  std::fflush(stderr);
  _exit(1);
}

// The last net under every event of every thread: what a handler of the toolkit's own throws
// (its widgets, dialogs and message boxes, timers, signals), memory running short in it above
// all, is reported once the event is done instead of crossing the event loop, which would end
// the program and lose the user's text.
class GuardedApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      ui::qt::ReportLater(std::current_exception());
      return false;
    }
  }
};

}  // namespace

void ui::qt::ReportLater(std::exception_ptr failure) noexcept {
  // Room for the steps up to the report, which takes the reserve again when it is done.
  sys::ReleaseReserve();
  try {
    QMetaObject::invokeMethod(
        qApp, [failure] { Application->ReportFailure(failure); }, Qt::QueuedConnection);
  } catch (...) {
    std::fputs("tarnwick: a failure could not be reported: no memory is left\n", stderr);
  }
}

struct TApplication::Toolkit {
  // Qt keeps pointers to these for its whole life; it gets the program's name only.
  int argc = 1;
  char name[9] = "tarnwick";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> app;
};

void TApplication::ToolkitDeleter::operator()(Toolkit* toolkit) const { delete toolkit; }

void TApplication::Initialize() {
  if (toolkit_) return;
  // Before the toolkit starts its first thread.
  sys::PrepareMemory();
  toolkit_.reset(new Toolkit);
  QtMessageHandler previous = qInstallMessageHandler(StartupMessageHandler);
  toolkit_->app = std::make_unique<GuardedApplication>(toolkit_->argc, toolkit_->argv);
  qInstallMessageHandler(previous);
  // The toolkit's own texts, its dialogs' labels and buttons among them, in the user's
  // language, where the system has the toolkit's translations.
  auto* translator = new QTranslator(toolkit_->app.get());
  if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  ApplyResources();
  if (!title_.empty()) QApplication::setApplicationDisplayName(ui::qt::ToQString(title_));
}

// The program's resources reach the toolkit: the icon of every window and of the task bar,
// the version, and the desktop entry that desktops match the windows with. No style is set:
// the toolkit draws in the desktop's own.
void TApplication::ApplyResources() {
  QPixmap icon;
  if (icon.loadFromData(reinterpret_cast<const uchar*>(resources::kProgramIcon.data()),
                        static_cast<uint>(resources::kProgramIcon.size()), "PNG"))
    QApplication::setWindowIcon(QIcon(icon));
  QApplication::setApplicationVersion(
      QString::fromUtf8(resources::kProgramVersion.data(), resources::kProgramVersion.size()));
  QGuiApplication::setDesktopFileName(
      QString::fromUtf8(resources::kDesktopEntry.data(), resources::kDesktopEntry.size()));
}

void ui::backend::ShowTitle(const std::string& title) {
  QApplication::setApplicationDisplayName(ui::qt::ToQString(title));
}

void TApplication::ShowException(const std::exception& failure) noexcept {
  // The box and its text need room of their own, where memory may just have run out.
  const sys::ReserveGivenBack room;
  try {
    const std::string text = text::ReportText(failure.what());
    if (!toolkit_) {
      std::fprintf(stderr, "%s: %s\n", title_.c_str(), text.c_str());
      return;
    }
    QPointer<QWidget> active = QApplication::activeWindow();
    QPointer<QWidget> focus = QApplication::focusWidget();
    QMessageBox box(QMessageBox::Critical, ui::qt::ToQString(title_), ui::qt::ToQString(text),
                    QMessageBox::Ok, active);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    // The window that was active gets the focus back where it was.
    if (active) active->activateWindow();
    if (focus) focus->setFocus(Qt::OtherFocusReason);
  } catch (...) {
    // Not even the box could be made: the message reaches stderr, and the program goes on.
    std::fprintf(stderr, "%s: %s\n", title_.c_str(), failure.what());
  }
}
