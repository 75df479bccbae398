#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textbuf/TextBuffer.h"

// A text buffer that tells its views of every change, in one place: each way of changing
// the text (an edit, a move, undo, redo, a new whole text) goes through here, so data kept
// beside the text (laid-out lines, character counts, a view's top line) cannot miss one.
namespace textbuf {

// One change as told: where it was, what it took out and where its new text ends.
struct Notice {
  Change change;
  // The bytes taken out, as the undo step holds them: readable until the next new text.
  const std::vector<Piece>& removed;
  // The end of what the change put in as the user sees it (after a move, the moved text's
  // end), where a caret goes.
  Offset end = 0;
};

class TextDocument {
 public:
  // Each change reaches every listener in the order they were added: first Changing, with
  // the old text still there, then Edited (or Reset for a new whole text).
  class Listener {
   public:
    // Before a change, the old text still readable (`newText` for a new whole text); may
    // throw, and the change is then not made.
    virtual void Changing(bool newText) { (void)newText; }
    // After the bytes changed; may throw (memory running short), after which the listener
    // is told to Reset.
    virtual void Edited(const Notice& notice) = 0;
    // After a new whole text, or when keeping in step failed: forget what was derived.
    virtual void Reset() noexcept = 0;

   protected:
    ~Listener() = default;
  };

  // Told in the order added; a listener must outlive the document or be removed first.
  void AddListener(Listener& listener) { listeners_.push_back(&listener); }

  const TextBuffer& Buffer() const { return buffer_; }

  // As TextBuffer's, each telling the listeners once when something changed.
  void Assign(std::string&& text);
  Change Replace(Offset from, Offset count, std::string_view bytes,
                 EditKind kind = EditKind::kOther);
  Change Replace(Offset from, Offset count, std::size_t size, const PieceTable::Writer& write,
                 EditKind kind = EditKind::kOther);
  Change Move(Offset from, Offset count, Offset to);
  Change Undo();
  Change Redo();
  void CloseStep() { buffer_.CloseStep(); }

  // Counts every change told and every new text: equal counts, the same text.
  std::uint64_t Revision() const { return revision_; }

  // Any change at all: some bytes went or came.
  static bool IsChange(const Change& change) { return change.removed != 0 || change.inserted != 0; }

 private:
  void Changing(bool newText);
  Change Tell(const Change& change, Offset end) noexcept;

  TextBuffer buffer_;
  std::vector<Listener*> listeners_;
  std::uint64_t revision_ = 0;
};

}  // namespace textbuf
