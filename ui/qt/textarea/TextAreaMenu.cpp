// The text area's context menu.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMenu>
#include <QStyleHints>

#include "TextArea.h"

namespace ui::qt {

// The texts of the toolkit's own text fields, from the same translation context, so that a
// translation of the toolkit shows here too; each with its key, where the desktop shows keys
// in menus.
QMenu* TextArea::CreateContextMenu() {
  auto* menu = new QMenu(this);
  const bool showKeys = !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus) &&
                        QGuiApplication::styleHints()->showShortcutsInContextMenus();
  auto add = [&](const char* text, QKeySequence::StandardKey key, bool enabled, auto slot) {
    QString label = QCoreApplication::translate("QWidgetTextControl", text);
    const QKeySequence keys(key);
    if (showKeys && !keys.isEmpty()) label += u'\t' + keys.toString(QKeySequence::NativeText);
    QAction* action =
        menu->addAction(label, this, [this, slot] { Guarded([&] { (this->*slot)(); }); });
    action->setEnabled(enabled);
  };
  const bool editable = !readOnly_;
  const bool clipboardHasText = !QApplication::clipboard()->text().isEmpty();
  add("&Undo", QKeySequence::Undo, editable && buffer_.CanUndo(), &TextArea::Undo);
  add("&Redo", QKeySequence::Redo, editable && buffer_.CanRedo(), &TextArea::Redo);
  menu->addSeparator();
  add("Cu&t", QKeySequence::Cut, editable && HasSelection(), &TextArea::Cut);
  add("&Copy", QKeySequence::Copy, HasSelection(), &TextArea::Copy);
  add("&Paste", QKeySequence::Paste, editable && clipboardHasText, &TextArea::Paste);
  add("Delete", QKeySequence::UnknownKey, editable && HasSelection(), &TextArea::DeleteSelection);
  menu->addSeparator();
  const bool allSelected = selection_.From() == 0 && selection_.To() == Size();
  add("Select All", QKeySequence::SelectAll, !IsEmpty() && !allSelected, &TextArea::SelectAll);
  return menu;
}

void TextArea::contextMenuEvent(QContextMenuEvent* event) {
  // The menu's commands act on the text with the composition in it.
  CommitComposition(true);
  QMenu* menu = CreateContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

}  // namespace ui::qt
