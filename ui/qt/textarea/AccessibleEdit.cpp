#include "AccessibleEdit.h"

#include <QAccessible>
#include <algorithm>
#include <new>
#include <string>

#include "AccessibilitySink.h"
#include "InputText.h"
#include "text/CharacterRule.h"
#include "textpos/CharacterIndex.h"
#include "textpos/TextLines.h"

namespace ui::qt {

namespace {

// How the character that starts at `at` reads: its length and its kind.
struct Reading {
  std::size_t length;
  text::Character::Kind kind;
  bool operator==(const Reading&) const = default;
};

Reading ReadAt(std::string_view bytes, std::size_t at, const text::CharacterRule& rule) {
  const text::Character character = rule.At(bytes.substr(at));
  return {character.length, character.kind};
}

// Where characters start at or after `from` in `bytes` (read from `start`, a character
// start), as distances from `from`, up to the end of the bytes, which counts as one.
std::vector<std::size_t> StartsFrom(std::string_view bytes, std::size_t start, std::size_t from,
                                    const text::CharacterRule& rule) {
  std::vector<std::size_t> starts;
  std::size_t at = start;
  while (at < bytes.size()) {
    if (at >= from) starts.push_back(at - from);
    at += ReadAt(bytes, at, rule).length;
  }
  starts.push_back(bytes.size() - from);
  return starts;
}

}  // namespace

AccessibleChange ReadEdit(std::string_view before, std::string_view after, Offset at,
                          Offset removed, Offset inserted, const text::CodePage& page) {
  const text::CharacterRule rule(page);
  // The characters before the edit that read alike in both, ending before it.
  const auto edit = static_cast<std::size_t>(at);
  std::size_t from = 0;
  while (from < edit) {
    const Reading old = ReadAt(before, from, rule);
    if (old != ReadAt(after, from, rule) || from + old.length > edit) break;
    from += old.length;
  }
  // After the edit the bytes are the same: the first place past it where a character starts
  // in both reads alike from there on.
  const auto oldEnd = static_cast<std::size_t>(at + removed);
  const auto newEnd = static_cast<std::size_t>(at + inserted);
  const std::vector<std::size_t> olds = StartsFrom(before, from, oldEnd, rule);
  const std::vector<std::size_t> news = StartsFrom(after, from, newEnd, rule);
  std::size_t past = olds.back();
  for (const std::size_t start : olds) {
    if (std::binary_search(news.begin(), news.end(), start)) {
      past = start;
      break;
    }
  }
  return {static_cast<Offset>(from),
          PlainText(before.substr(from, oldEnd + past - from), page, MarkText::kReplacement),
          PlainText(after.substr(from, newEnd + past - from), page, MarkText::kReplacement)};
}

void TellEdit(QObject* area, AccessibilitySink& sink, const textbuf::TextBuffer& text,
              const textpos::CharacterIndex& characters, const text::CodePage& page,
              const textbuf::Change& change, const std::vector<textbuf::Piece>& removed) {
  try {
    // The span from a character start a margin before the edit to a margin past it, after the
    // edit and, with the bytes it took out, before it.
    const Offset start =
        change.at <= kAccessibleEditMargin
            ? 0
            : textpos::CharacterStartAtOrAfter(text, change.at - kAccessibleEditMargin, page);
    const Offset end = std::min(text.Size(), change.at + change.inserted + kAccessibleEditMargin);
    const std::string after = text.Read(start, end - start);
    std::string before = after.substr(0, static_cast<std::size_t>(change.at - start));
    before += text.Read(removed);
    before.append(after, static_cast<std::size_t>(change.at + change.inserted - start));
    const AccessibleChange told =
        ReadEdit(before, after, change.at - start, change.removed, change.inserted, page);
    const auto position = static_cast<int>(characters.CharacterOf(start + told.from));
    if (change.removed > kMostEventBytes || change.inserted > kMostEventBytes) {
      QAccessibleTextUpdateEvent event(area, position, told.removed, told.inserted);
      sink.Send(event);
      return;
    }
    if (!told.removed.isEmpty()) {
      QAccessibleTextRemoveEvent event(area, position, told.removed);
      sink.Send(event);
    }
    if (!told.inserted.isEmpty()) {
      QAccessibleTextInsertEvent event(area, position, told.inserted);
      sink.Send(event);
    }
  } catch (const std::bad_alloc&) {
    // No memory for the texts: the text is told as changed, what it reads left to be asked.
    QAccessibleTextUpdateEvent event(area, 0, QString(), QString());
    sink.Send(event);
  }
}

}  // namespace ui::qt
