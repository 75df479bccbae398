#include "ui/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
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

bool Run(TOpenDialog& settings, bool save) {
  QFileDialog dialog(QApplication::activeWindow());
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

  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  QString chosen = dialog.selectedFiles().constFirst();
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
