#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

// What a modal window showed when it appeared.
struct SeenDialog {
  enum Kind { Open, Save, Box } kind = Box;
  QString text;  // a box's text, or the file name a file dialog offered
  QString directory;
  QStringList filters;
  QString defaultSuffix;
  QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
  bool ownDialog = false;  // the toolkit's dialog, not the desktop's
  bool asksBeforeReplacing = false;
  bool resizable = false;
  QMap<QString, QString> listed;  // name and type of each entry a browsed folder showed
  bool busyPointer = false;       // the program's busy pointer was shown over it
};

// Answers the modal windows that appear, one step each, in the order given. It lives no
// longer than the test that made it, so a step never runs in another test.
class DialogDriver : public QObject {
 public:
  using Step = std::function<void(QWidget*)>;

  DialogDriver() {
    connect(&timer_, &QTimer::timeout, this, &DialogDriver::Poll);
    timer_.start(10);
  }

  // A file dialog accepts `path`: its folder is opened, its name typed, the button pressed.
  DialogDriver& Choose(const QString& path) {
    steps_.append([this, path](QWidget* w) {
      auto* dialog = Record<QFileDialog>(w);
      if (!dialog) return;
      const qsizetype slash = path.lastIndexOf(u'/');
      dialog->setDirectory(path.left(slash + 1));
      dialog->findChild<QLineEdit*>("fileNameEdit")->setText(path.mid(slash + 1));
      AcceptButton(dialog)->click();
    });
    return *this;
  }

  // The same, with the name typed key by key into the name field, as the user does.
  DialogDriver& Type(const QString& path) {
    steps_.append([this, path](QWidget* w) {
      auto* dialog = Record<QFileDialog>(w);
      if (!dialog) return;
      const qsizetype slash = path.lastIndexOf(u'/');
      dialog->setDirectory(path.left(slash + 1));
      TypeName(dialog, path.mid(slash + 1));
      AcceptButton(dialog)->click();
    });
    return *this;
  }

  // A file dialog is sent to `folder` by typing it into the name field, with a final slash,
  // and pressing the button; once the folder is listed, the names and types it shows are
  // recorded and the dialog is cancelled. A window that hangs never gets that far.
  DialogDriver& Browse(const QString& folder) {
    steps_.append([this, folder](QWidget* w) {
      auto* dialog = Record<QFileDialog>(w);
      if (!dialog) return;
      auto* model = dialog->findChild<QFileSystemModel*>();
      const qsizetype seen = seen_.size() - 1;
      auto listed = std::make_shared<bool>(false);
      connect(model, &QFileSystemModel::directoryLoaded, dialog,
              [this, dialog, model, folder, seen, listed](const QString& loaded) {
                if (*listed || loaded != folder || dialog->directory().absolutePath() != folder)
                  return;
                *listed = true;
                const QModelIndex parent = model->index(folder);
                for (int row = 0; row < model->rowCount(parent); ++row)
                  seen_[seen].listed.insert(model->index(row, 0, parent).data().toString(),
                                            model->index(row, 2, parent).data().toString());
                QTimer::singleShot(0, dialog, &QDialog::reject);
              });
      TypeName(dialog, folder + "/");
      AcceptButton(dialog)->click();
    });
    return *this;
  }

  DialogDriver& Cancel() {
    steps_.append([this](QWidget* w) {
      if (auto* dialog = Record<QFileDialog>(w)) dialog->reject();
    });
    return *this;
  }

  // A message box is answered with `button`.
  DialogDriver& Answer(QMessageBox::StandardButton button) {
    steps_.append([this, button](QWidget* w) {
      if (auto* box = Record<QMessageBox>(w)) box->button(button)->click();
    });
    return *this;
  }

  const QList<SeenDialog>& Seen() const { return seen_; }
  bool Done() const { return steps_.isEmpty(); }
  // A window that was not the kind its step expected.
  const QStringList& Mismatches() const { return mismatches_; }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal == last_ || steps_.isEmpty()) return;
    // A window counts once it is still there at the next poll: a file dialog that is about
    // to close after its question box is answered is visible for one timer pass only, and
    // must not take the step meant for the box that follows.
    if (modal != candidate_) {
      candidate_ = modal;
      return;
    }
    last_ = modal;
    // Run after this call returns: a step may open a nested dialog, and a timer is not
    // fired again while its own call is still running.
    QTimer::singleShot(0, this, [step = steps_.takeFirst(), target = QPointer(modal)] {
      if (target) step(target);
    });
  }

  static void TypeName(QFileDialog* dialog, const QString& name) {
    auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, name);
  }

  static QPushButton* AcceptButton(QFileDialog* dialog) {
    const auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    return buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave
                               ? QDialogButtonBox::Save
                               : QDialogButtonBox::Open);
  }

  template <typename W>
  W* Record(QWidget* w) {
    auto* typed = qobject_cast<W*>(w);
    if (!typed) {
      mismatches_ << QString("expected a %1, found a %2")
                         .arg(W::staticMetaObject.className(), w->metaObject()->className());
      // Closed, so that the test fails instead of waiting for ever.
      if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
      return nullptr;
    }
    SeenDialog seen;
    seen.kind = SeenDialog::Box;
    seen.busyPointer = QApplication::overrideCursor() != nullptr;
    if constexpr (std::is_same_v<W, QMessageBox>) {
      seen.text = typed->text();
    } else {
      seen.kind =
          typed->acceptMode() == QFileDialog::AcceptSave ? SeenDialog::Save : SeenDialog::Open;
      seen.text = typed->template findChild<QLineEdit*>("fileNameEdit")->text();
      seen.directory = typed->directory().absolutePath();
      seen.filters = typed->nameFilters();
      seen.defaultSuffix = typed->defaultSuffix();
      seen.fileMode = typed->fileMode();
      seen.ownDialog = typed->testOption(QFileDialog::DontUseNativeDialog);
      seen.asksBeforeReplacing = !typed->testOption(QFileDialog::DontConfirmOverwrite);
      seen.resizable = typed->isSizeGripEnabled();
    }
    seen_.append(seen);
    return typed;
  }

  QTimer timer_;
  QList<Step> steps_;
  QPointer<QWidget> candidate_;
  QPointer<QWidget> last_;
  QList<SeenDialog> seen_;
  QStringList mismatches_;
};
