#include "textbuf/TextDocument.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

using textbuf::Change;
using textbuf::Notice;
using textbuf::TextDocument;

// Records what it is told, as "at-removed+inserted[bytes removed]>end", with "~" for each
// notice before a change; throws on its next edit when asked to.
struct Recorder : TextDocument::Listener {
  explicit Recorder(const TextDocument& document) : document(document) {}
  const TextDocument& document;
  std::vector<std::string> told;
  bool failNext = false;
  void Changing(bool newText) override { told.push_back(newText ? "~new" : "~"); }
  void Edited(const Notice& notice) override {
    if (failNext) {
      failNext = false;
      throw std::bad_alloc();
    }
    const Change& change = notice.change;
    told.push_back(std::to_string(change.at) + "-" + std::to_string(change.removed) + "+" +
                   std::to_string(change.inserted) + "[" + document.Buffer().Read(notice.removed) +
                   "]>" + std::to_string(notice.end));
  }
  void Reset() noexcept override { told.push_back("reset"); }
};

// Every way of changing the text tells each listener once, before and after, with the change,
// the bytes it took out and where its new text ends; one that does not change the text tells
// no one after.
TEST(TextDocumentTest, TellsEveryListenerOfEachChangeOnce) {
  struct Case {
    const char* name;
    std::function<void(TextDocument&)> act;
    const char* told;
    const char* text;
  };
  const Case cases[] = {
      {"replace", [](TextDocument& d) { d.Replace(1, 2, "XYZ"); }, "~ 1-2+3[bc]>4", "aXYZdef"},
      {"insert at the end", [](TextDocument& d) { d.Replace(6, 0, "!"); }, "~ 6-0+1[]>7",
       "abcdef!"},
      {"nothing replaced by nothing", [](TextDocument& d) { d.Replace(2, 0, ""); }, "~", "abcdef"},
      {"move forward", [](TextDocument& d) { d.Move(0, 2, 4); }, "~ 0-4+4[abcd]>4", "cdabef"},
      {"move back", [](TextDocument& d) { d.Move(4, 2, 1); }, "~ 1-5+5[bcdef]>3", "aefbcd"},
      {"undo", [](TextDocument& d) { d.Replace(0, 1, "Q"), d.Undo(); }, "~ 0-1+1[a]>1 ~ 0-1+1[Q]>1",
       "abcdef"},
      {"redo", [](TextDocument& d) { d.Replace(3, 3, ""), d.Undo(), d.Redo(); },
       "~ 3-3+0[def]>3 ~ 3-0+3[]>6 ~ 3-3+0[def]>3", "abc"},
      {"undo of typing",
       [](TextDocument& d) {
         for (const char* typed : {"x", "y"})
           d.Replace(d.Buffer().Size(), 0, typed, textbuf::EditKind::kTyping);
         d.Undo();
       },
       "~ 6-0+1[]>7 ~ 7-0+1[]>8 ~ 6-2+0[xy]>6", "abcdef"},
      {"undo of a move", [](TextDocument& d) { d.Move(0, 2, 4), d.Undo(); },
       "~ 0-4+4[abcd]>4 ~ 0-4+4[cdab]>4", "abcdef"},
      {"undo with nothing to undo", [](TextDocument& d) { d.Undo(); }, "~", "abcdef"},
      {"a new text", [](TextDocument& d) { d.Assign("xy"); }, "~new reset", "xy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextDocument document;
    document.Assign("abcdef");
    Recorder first(document);
    Recorder second(document);
    document.AddListener(first);
    document.AddListener(second);
    c.act(document);
    std::string told;
    for (const std::string& t : first.told) told += (told.empty() ? "" : " ") + t;
    EXPECT_EQ(told, c.told);
    EXPECT_EQ(first.told, second.told);
    EXPECT_EQ(document.Buffer().Text(), c.text);
  }
}

// A listener that cannot keep in step (memory running short) forgets what it derived; the
// change stands and the others are told as usual.
TEST(TextDocumentTest, AListenerThatFailsIsResetAndTheOthersStillTold) {
  TextDocument document;
  document.Assign("abc");
  Recorder failing(document);
  Recorder other(document);
  document.AddListener(failing);
  document.AddListener(other);
  failing.failNext = true;
  const Change change = document.Replace(1, 1, "xx");
  EXPECT_EQ(change.inserted, 2);
  EXPECT_EQ(document.Buffer().Text(), "axxc");
  EXPECT_EQ(failing.told, (std::vector<std::string>{"~", "reset"}));
  EXPECT_EQ(other.told, (std::vector<std::string>{"~", "1-1+2[b]>3"}));
}

}  // namespace
