#pragma once

#include <QAccessible>
#include <QString>
#include <QStringList>
#include <memory>

#include "TextArea.h"

// Takes the text area's accessibility events in place of the platform's bridge and writes
// each down as a line of text: "insert AT TEXT", "remove AT TEXT" and "update AT REMOVED
// INSERTED" (counts of characters) for the edits; with kAll also "caret AT", "selection FROM
// TO", and "other TYPE" for any other event.
// Once it follows a text, it applies each edit to it as a screen reader keeps its copy of
// the text from the events alone; an edit that names text that is not there is written
// down as "no such text there" and left out.
class AccessibilityRecorder : public ui::qt::AccessibilitySink {
 public:
  enum class Kinds { kEdits, kAll };

  // A recorder put in `area` in place of its sink; the area owns it.
  static AccessibilityRecorder& Into(ui::qt::TextArea& area, Kinds kinds) {
    auto events = std::make_unique<AccessibilityRecorder>(kinds);
    AccessibilityRecorder& recorder = *events;
    area.SetAccessibilitySink(std::move(events));
    return recorder;
  }

  explicit AccessibilityRecorder(Kinds kinds) : kinds_(kinds) {}

  QStringList log;

  // From now on keeps `text` up to date from the edits, with a fresh log.
  void Follow(const QString& text) {
    text_ = text;
    following_ = true;
    log.clear();
  }
  // The text followed, as the edits told since have made it.
  const QString& Text() const { return text_; }

  bool Listening() const override { return true; }
  void Send(QAccessibleEvent& event) override {
    int at = 0;
    QString removed;
    QString inserted;
    switch (event.type()) {
      case QAccessible::TextInserted: {
        auto& e = static_cast<QAccessibleTextInsertEvent&>(event);
        at = e.changePosition();
        inserted = e.textInserted();
        log << QString("insert %1 %2").arg(at).arg(inserted);
        break;
      }
      case QAccessible::TextRemoved: {
        auto& e = static_cast<QAccessibleTextRemoveEvent&>(event);
        at = e.changePosition();
        removed = e.textRemoved();
        log << QString("remove %1 %2").arg(at).arg(removed);
        break;
      }
      case QAccessible::TextUpdated: {
        auto& e = static_cast<QAccessibleTextUpdateEvent&>(event);
        at = e.changePosition();
        removed = e.textRemoved();
        inserted = e.textInserted();
        log << QString("update %1 %2 %3").arg(at).arg(removed.size()).arg(inserted.size());
        break;
      }
      default:
        if (kinds_ == Kinds::kAll) log << Other(event);
        return;
    }
    if (!following_) return;
    if (at < 0 || at + removed.size() > text_.size() || text_.mid(at, removed.size()) != removed) {
      log << "no such text there";
      return;
    }
    text_.replace(at, removed.size(), inserted);
  }

 private:
  static QString Other(QAccessibleEvent& event) {
    if (event.type() == QAccessible::TextCaretMoved)
      return QString("caret %1")
          .arg(static_cast<QAccessibleTextCursorEvent&>(event).cursorPosition());
    if (event.type() == QAccessible::TextSelectionChanged) {
      auto& e = static_cast<QAccessibleTextSelectionEvent&>(event);
      return QString("selection %1 %2").arg(e.selectionStart()).arg(e.selectionEnd());
    }
    return QString("other %1").arg(event.type());
  }

  Kinds kinds_;
  QString text_;
  bool following_ = false;
};
