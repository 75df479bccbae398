#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <functional>

// Runs `execute`, which shows a file dialog; `look` sees the first file dialog shown, and the
// dialog is then cancelled. False when none was shown or the dialog was accepted.
inline bool LookAtFirstFileDialog(const std::function<bool()>& execute,
                                  const std::function<void(QFileDialog&)>& look) {
  bool seen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (seen || !dialog || !dialog->isVisible()) return;
    seen = true;
    look(*dialog);
    QTimer::singleShot(0, dialog, &QDialog::reject);
  });
  poll.start(10);
  const bool accepted = execute();
  poll.stop();
  return seen && !accepted;
}
