#include "ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>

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
  void accept() override {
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

 private:
  QString typed_;
};

bool Run(TOpenDialog& settings, bool save) {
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
  if (!settings.FileName.empty()) dialog.selectFile(QFile::decodeName(settings.FileName.c_str()));

  if (dialog.exec() != QDialog::Accepted) return false;
  QString chosen = dialog.Chosen();
  if (chosen.isEmpty()) return false;
  // An open dialog adds its extension only when that names a file that exists.
  if (!save && !extension.isEmpty() && QFileInfo(chosen).suffix().isEmpty() &&
      QFileInfo::exists(chosen + "." + extension))
    chosen += "." + extension;
  settings.FileName = QFile::encodeName(chosen).toStdString();
  return true;
}

}  // namespace

bool TOpenDialog::Execute() { return Run(*this, false); }

bool TSaveDialog::Execute() { return Run(*this, true); }
