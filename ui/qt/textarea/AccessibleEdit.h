#pragma once

#include <QString>
#include <string_view>
#include <vector>

#include "text/CodePage.h"
#include "textbuf/TextBuffer.h"

class QObject;

namespace textpos {
class CharacterIndex;
}

// What an edit did to the accessible text (see CharacterIndex), told so that a screen reader's
// copy of it stays right. An edit can change how the bytes next to it read: deleting "(" from
// C3 28 9F leaves "ß" in place of two marks, and typing LF after a lone CR joins them into one
// line break. So the span told is widened on each side to where the old and the new text read
// alike again, found from a few bytes around the edit.
namespace ui::qt {

class AccessibilitySink;

using textbuf::Offset;

// The span of the text that an edit changed, as read before and after it.
struct AccessibleChange {
  Offset from = 0;   // bytes into the span given where the two readings part
  QString removed;   // how the old bytes from there read
  QString inserted;  // how the new ones read
};

// Bytes read past an edit on either side: a character takes at most 4 bytes here, and the
// readings of UTF-8 meet again within 3 bytes of where the bytes stop differing.
inline constexpr Offset kAccessibleEditMargin = 8;

// Edits larger than this are told as one update rather than a removal and an insertion.
inline constexpr Offset kMostEventBytes = 65536;

// `before` and `after` hold one span of the text before and after an edit that put `inserted`
// bytes in place of `removed` ones at `at` (bytes into the span). The span starts at a
// character start, and ends kAccessibleEditMargin bytes past the edit or at the text's end.
AccessibleChange ReadEdit(std::string_view before, std::string_view after, Offset at,
                          Offset removed, Offset inserted, const text::CodePage& page);

// Sends the events of `change`, made in `text` (as it is now, counted by `characters`), which
// took out the bytes held by `removed`: a removal and an insertion, or one update for an edit
// of more than 64 KiB. Only the edit's bytes and a few around them are read.
void TellEdit(QObject* area, AccessibilitySink& sink, const textbuf::TextBuffer& text,
              const textpos::CharacterIndex& characters, const text::CodePage& page,
              const textbuf::Change& change, const std::vector<textbuf::Piece>& removed);

}  // namespace ui::qt
