#include "textbuf/TextDocument.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

using textbuf::Change;
using textbuf::TextDocument;

// Records what it is told; throws on its next edit when asked to.
struct Recorder : TextDocument::Listener {
  std::vector<std::string> told;
  bool failNext = false;
  void Edited(const Change& change) override {
    if (failNext) {
      failNext = false;
      throw std::bad_alloc();
    }
    told.push_back(std::to_string(change.at) + "-" + std::to_string(change.removed) + "+" +
                   std::to_string(change.inserted));
  }
  void Reset() noexcept override { told.push_back("reset"); }
};

// Every way of changing the text tells each listener once, with the change; one that does
// not change the text tells no one.
TEST(TextDocumentTest, TellsEveryListenerOfEachChangeOnce) {
  struct Case {
    const char* name;
    std::function<void(TextDocument&)> act;
    const char* told;
    const char* text;
  };
  const Case cases[] = {
      {"replace", [](TextDocument& d) { d.Replace(1, 2, "XYZ"); }, "1-2+3", "aXYZdef"},
      {"insert at the end", [](TextDocument& d) { d.Replace(6, 0, "!"); }, "6-0+1", "abcdef!"},
      {"nothing replaced by nothing", [](TextDocument& d) { d.Replace(2, 0, ""); }, "", "abcdef"},
      {"move", [](TextDocument& d) { d.Move(0, 2, 4); }, "0-4+4", "cdabef"},
      {"undo", [](TextDocument& d) { d.Replace(0, 1, "Q"), d.Undo(); }, "0-1+1 0-1+1", "abcdef"},
      {"redo", [](TextDocument& d) { d.Replace(3, 3, ""), d.Undo(), d.Redo(); },
       "3-3+0 3-0+3 3-3+0", "abc"},
      {"undo with nothing to undo", [](TextDocument& d) { d.Undo(); }, "", "abcdef"},
      {"a new text", [](TextDocument& d) { d.Assign("xy"); }, "reset", "xy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextDocument document;
    document.Assign("abcdef");
    Recorder first;
    Recorder second;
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
  Recorder failing;
  Recorder other;
  document.AddListener(failing);
  document.AddListener(other);
  failing.failNext = true;
  const Change change = document.Replace(1, 1, "xx");
  EXPECT_EQ(change.inserted, 2);
  EXPECT_EQ(document.Buffer().Text(), "axxc");
  EXPECT_EQ(failing.told, std::vector<std::string>{"reset"});
  EXPECT_EQ(other.told, std::vector<std::string>{"1-1+2"});
}

}  // namespace
