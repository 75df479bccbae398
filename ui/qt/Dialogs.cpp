#include "ui/Dialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QStringList>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

#include "common/FileDialogStart.h"
#include "sys/Memory.h"
#include "ui/Application.h"

namespace {

// "label|pattern|label|pattern" as the toolkit's "label (pattern)" filters; patterns
// separated by ';' become one list.
QStringList NameFilters(const std::string& filter) {
  const QStringList parts = QString::fromUtf8(filter).split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    filters << parts[i] + " (" + patterns + ")";
  }
  return filters;
}

// The extension to add to a name typed without one: the text after the leading dot, up to
// the first wildcard, which only says that other extensions may follow.
QString Extension(const std::string& defaultExt) {
  QString extension = QString::fromUtf8(defaultExt);
  if (extension.startsWith(u'.')) extension.remove(0, 1);
  const qsizetype wildcard = extension.indexOf(QRegularExpression("[*?]"));
  return wildcard < 0 ? extension : extension.left(wildcard);
}

// Icons and type names by kind alone: folder or file. The toolkit's own provider reads each
// listed file's first bytes to name its type, on the window's thread, and a read of
// /proc/kmsg never returns, so listing /proc would hang the window for good.
class KindIconProvider : public QFileIconProvider {
 public:
  using QFileIconProvider::icon;

  QIcon icon(const QFileInfo& info) const override {
    return icon(info.isDir() ? QFileIconProvider::Folder : QFileIconProvider::File);
  }
  QString type(const QFileInfo& info) const override {
    return info.isDir() ? QFileDialog::tr("Folder") : QFileDialog::tr("File");
  }
};

// Qt's dialog reads a '"' in the name field as quoting a list of names: a"b.cfg would
// mean b.cfg. A name that holds one is taken here exactly as typed, in the folder shown.
class FileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  // The file accepted.
  QString Chosen() const { return typed_.isEmpty() ? selectedFiles().value(0) : typed_; }

 protected:
  // A failure, memory running short included, is reported and the dialog stays open.
  void accept() override {
    try {
      const sys::AllocationGuard guard;
      Accept();
    } catch (...) {
      Application->ReportFailure(std::current_exception());
    }
  }

 private:
  void Accept() {
    const QString name = findChild<QLineEdit*>("fileNameEdit")->text();
    if (!name.contains(u'"')) {
      typed_.clear();
      QFileDialog::accept();
      return;
    }
    QString path = directory().absoluteFilePath(name);
    if (QFileInfo(path).isDir()) {
      // As for any other name of a folder: it is opened.
      setDirectory(path);
      findChild<QLineEdit*>("fileNameEdit")->clear();
      return;
    }
    if (!defaultSuffix().isEmpty() && !QFileInfo(path).fileName().contains(u'.'))
      path += u'.' + defaultSuffix();
    const QFileInfo file(path);
    if (fileMode() == QFileDialog::ExistingFile && !file.exists()) {
      QMessageBox::warning(this, windowTitle(),
                           QFileDialog::tr("%1\nFile not found.\nPlease verify the "
                                           "correct file name was given.")
                               .arg(file.fileName()));
      return;
    }
    if (acceptMode() == QFileDialog::AcceptSave && file.exists() &&
        !testOption(QFileDialog::DontConfirmOverwrite) &&
        QMessageBox::warning(
            this, windowTitle(),
            QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(file.fileName()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
      return;
    typed_ = path;
    QDialog::accept();
  }

  QString typed_;
};

// Characters of a name the list shows in full, and such a name: the font's average
// character is narrower than most letters and digits.
constexpr int kNameCharacters = 40;
constexpr char kLongName[] = "abcdefghijklmnopqrstuvwxyz0123456789.cfg";

// The cell's margins, and a character more: the view cuts a text that only just fits.
int CellPadding(const QWidget& view) {
  return 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1) +
         view.fontMetrics().averageCharWidth();
}

// Room for a column's title and its widest usual text.
int ColumnWidth(const QHeaderView& header, int column, const QString& widest) {
  return std::max(header.sectionSizeHint(column),
                  header.fontMetrics().horizontalAdvance(widest) + CellPadding(header));
}

// The toolkit opens its dialog at a fixed size that cuts names and dates short. The detail
// list's columns are sized for a name of 40 average characters, its icon, a size and a date,
// and the dialog for those columns beside the sidebar, as far as the screen has room.
void FitToRead(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>("treeView");
  auto* splitter = dialog.findChild<QSplitter*>("splitter");
  auto* sidebar = dialog.findChild<QWidget*>("sidebar");
  if (!view || !splitter || !sidebar) return;
  dialog.setViewMode(QFileDialog::Detail);
  QHeaderView& header = *view->header();
  const QFontMetrics metrics(view->font());
  const QLocale locale = QLocale::system();
  // The view draws its icons at the style's small size unless it was given one.
  const int icon = view->iconSize().isValid()
                       ? view->iconSize().width()
                       : view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
  const int name = std::max(kNameCharacters * metrics.averageCharWidth(),
                            metrics.horizontalAdvance(QLatin1String(kLongName))) +
                   icon + 2 * CellPadding(*view);
  header.resizeSection(0, std::max(name, header.sectionSizeHint(0)));
  // The widest a size grows before it takes the next unit.
  header.resizeSection(1, ColumnWidth(header, 1, locale.formattedDataSize(1073731174LL)));
  header.resizeSection(2, ColumnWidth(header, 2, QFileDialog::tr("Folder")));
  header.resizeSection(
      3, ColumnWidth(header, 3,
                     locale.toString(QDateTime(QDate(2026, 12, 28), QTime(22, 58, 58)),
                                     QLocale::ShortFormat)));

  const int sidebarWidth = std::max(sidebar->sizeHint().width(), splitter->sizes().value(0));
  const int listWidth = header.length() + 2 * view->frameWidth() +
                        view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
  splitter->setSizes({sidebarWidth, listWidth});
  const QMargins frame = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
  QSize wanted(frame.left() + sidebarWidth + splitter->handleWidth() + listWidth + frame.right(),
               std::max(dialog.sizeHint().height(), 30 * metrics.lineSpacing()));
  const QScreen* screen = dialog.parentWidget() ? dialog.parentWidget()->screen() : dialog.screen();
  if (screen) wanted = wanted.boundedTo(screen->availableGeometry().size());
  // The dialog's own minimum still holds: it lays out nothing smaller.
  dialog.resize(wanted.expandedTo(dialog.minimumSizeHint()).expandedTo(dialog.minimumSize()));
}

bool Run(TOpenDialog& settings, bool save) {
  // The dialog starts threads of the toolkit's own, which nothing of ours could catch a
  // failure of: they get the room set aside, until the dialog and they are gone.
  const sys::ReserveGivenBack room;
  // Made before the dialog, which uses it until it goes.
  KindIconProvider icons;
  FileDialog dialog(QApplication::activeWindow());
  dialog.setIconProvider(&icons);
  // The toolkit's own dialog looks the same on every desktop, and is the one that accepts a
  // name that does not exist yet in an open dialog.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  const auto& options = settings.Options;
  dialog.setFileMode(options.contains(TOpenOption::ofFileMustExist) ? QFileDialog::ExistingFile
                                                                    : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite,
                   !options.contains(TOpenOption::ofOverwritePrompt));
  dialog.setSizeGripEnabled(options.contains(TOpenOption::ofEnableSizing));
  dialog.setNameFilters(NameFilters(settings.Filter));
  const QString extension = Extension(settings.DefaultExt);
  if (save) dialog.setDefaultSuffix(extension);
  const ui::FileDialogStart start = ui::StartOf(settings, [](const std::string& folder) {
    return QFileInfo(QFile::decodeName(folder.c_str())).isDir();
  });
  // Set in full, so that neither the folder last shown nor the settings the toolkit keeps
  // choose it.
  const QString folder =
      start.folder.empty() ? QDir::currentPath() : QFile::decodeName(start.folder.c_str());
  dialog.setDirectory(folder);
  if (!start.name.empty())
    dialog.selectFile(QDir(folder).filePath(QFile::decodeName(start.name.c_str())));
  FitToRead(dialog);

  if (dialog.exec() != QDialog::Accepted) return false;
  QString chosen = dialog.Chosen();
  if (chosen.isEmpty()) return false;
  // An open dialog adds its extension only when that names a file that exists.
  if (!save && !extension.isEmpty() && QFileInfo(chosen).suffix().isEmpty() &&
      QFileInfo::exists(chosen + "." + extension))
    chosen += "." + extension;
  ui::Accepted(settings, QFile::encodeName(chosen).toStdString());
  return true;
}

}  // namespace

bool TOpenDialog::Execute() { return Run(*this, false); }

bool TSaveDialog::Execute() { return Run(*this, true); }
