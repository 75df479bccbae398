// The text area of our own with a text of 100 MB, offscreen: setting the text until it is
// painted, and a keystroke, a jump or a page, each until it is painted again. Prints the
// median of several runs of each; with a file name, also saves a picture of the widget.
#include <sys/resource.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AccessibilitySink.h"
#include "ConfigText.h"
#include "TextArea.h"
#include "text/CodePage.h"
#include "textpos/CharacterIndex.h"

namespace {

using Clock = std::chrono::steady_clock;

// A screen reader that listens and drops what it is told: the text area's own work is timed.
class QuietListener : public ui::qt::AccessibilitySink {
 public:
  bool Listening() const override { return true; }
  void Send(QAccessibleEvent&) override {}
};

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The median of `runs` timings of `step`, each after `prepare`.
double Median(int runs, const std::function<void()>& prepare, const std::function<void()>& step) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    prepare();
    const auto start = Clock::now();
    step();
    times.push_back(Milliseconds(Clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::qt::TextArea area;
  area.resize(800, 600);
  area.show();
  area.setFocus();
  QApplication::processEvents();
  auto paint = [&] { area.viewport()->repaint(); };
  constexpr std::size_t kSize = 100 * 1000 * 1000;

  std::string pending;
  const double set = Median(
      3, [&] { pending = ConfigText(kSize); },
      [&] {
        area.SetText(std::move(pending));
        paint();
      });
  std::printf("SetText 100 MB until painted: %.1f ms\n", set);
  area.SetText(ConfigText(kSize));

  const textbuf::Offset size = area.Size();
  for (const auto& [name, at] :
       {std::pair{"start", textbuf::Offset{0}}, std::pair{"middle", (size / 2) - (size / 2) % 40},
        std::pair{"end", size}}) {
    area.SetSelection(at, at);
    paint();
    const double key = Median(
        9, [] {},
        [&] {
          QTest::keyClick(&area, Qt::Key_X);
          paint();
        });
    std::printf("Keystroke at the %s, painted: %.2f ms\n", name, key);
  }
  auto keyTime = [&](const char* name, Qt::Key key, Qt::KeyboardModifiers modifiers,
                     const std::function<void()>& prepare) {
    const double t = Median(9, prepare, [&] {
      QTest::keyClick(&area, key, modifiers);
      paint();
    });
    std::printf("%s, painted: %.2f ms\n", name, t);
  };
  keyTime("Ctrl+End", Qt::Key_End, Qt::ControlModifier, [&] { area.SetSelection(0, 0); });
  keyTime("Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, [&] { area.SetSelection(size, size); });
  keyTime("Page Down", Qt::Key_PageDown, Qt::NoModifier, [] {});
  keyTime("Page Up", Qt::Key_PageUp, Qt::NoModifier, [] {});

  const double all = Median(
      5, [&] { QTest::keyClick(&area, Qt::Key_A, Qt::ControlModifier); },
      [&] {
        QTest::keyClick(&area, Qt::Key_Delete);
        paint();
      });
  // Left as it was: the last delete is undone below, timed.
  const double undo = Median(
      1, [] {},
      [&] {
        QTest::keyClick(&area, Qt::Key_Z, Qt::ControlModifier);
        paint();
      });
  std::printf("Select All + Delete, painted: %.2f ms; its undo, painted: %.2f ms\n", all, undo);

  // Character offsets for assistive technologies: counted once, then found from the counts.
  {
    const auto start = Clock::now();
    const textbuf::Offset characters = area.Characters().Count();
    const auto counted = Clock::now();
    const textbuf::Offset middle = area.Characters().CharacterOf(area.Size() / 2);
    const textbuf::Offset back = area.Characters().ByteOf(middle);
    std::printf(
        "Character counts of 100 MB made: %.1f ms (%lld characters); one offset each way: "
        "%.3f ms (%lld)\n",
        Milliseconds(counted - start), static_cast<long long>(characters),
        Milliseconds(Clock::now() - counted), static_cast<long long>(back));
  }

  // The same count made afresh over the area's text: one count alone varies too much on a
  // shared machine.
  {
    textbuf::Offset characters = 0;
    const double fresh = Median(
        5, [] {},
        [&] {
          const textpos::CharacterIndex index(area.Buffer(), text::SystemCodePage());
          characters = index.Count();
        });
    std::printf("Character counts of 100 MB made afresh, median of 5: %.1f ms (%lld)\n", fresh,
                static_cast<long long>(characters));
  }

  // Caret moves while a screen reader listens: each tells the caret and the selection in
  // characters, from the counts made above. The caret starts near the end of a part of the
  // character index, the farthest from where that part's count starts.
  area.SetAccessibilitySink(std::make_unique<QuietListener>());
  {
    constexpr textbuf::Offset kPart = textpos::CharacterIndex::kChunkBytes;
    textbuf::Offset near = (size / 2 / kPart + 1) * kPart - 200;
    near -= near % 40;
    auto moveTime = [&](const char* name, bool painted) {
      const double t = Median(
          15, [&] { area.SetSelection(near, near); },
          [&] {
            QTest::keyClick(&area, Qt::Key_Right, Qt::ShiftModifier);
            if (painted) paint();
          });
      std::printf("%s: %.3f ms\n", name, t);
    };
    moveTime("Shift+Right with a screen reader listening, painted", true);
    moveTime("Shift+Right with a screen reader listening, not painted", false);
  }
  area.SetAccessibilitySink(std::make_unique<ui::qt::AccessibilitySink>());

  // One line of 100 MB, laid out in blocks.
  const double setLong = Median(
      3, [&] { pending = std::string(kSize, 'x'); },
      [&] {
        area.SetText(std::move(pending));
        paint();
      });
  std::printf("SetText of one 100 MB line until painted: %.1f ms\n", setLong);
  area.SetSelection(kSize / 2, kSize / 2);
  paint();
  const double longKey = Median(
      9, [] {},
      [&] {
        QTest::keyClick(&area, Qt::Key_X);
        paint();
      });
  keyTime("Ctrl+End in one 100 MB line", Qt::Key_End, Qt::ControlModifier,
          [&] { area.SetSelection(0, 0); });
  std::printf("Keystroke in the middle of one 100 MB line, painted: %.2f ms\n", longKey);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("Peak memory: %ld MB\n", usage.ru_maxrss / 1024);

  if (argc > 1) {
    area.SetText(std::string(
        "key = value\r\nstray \x01\x00\x7F bytes: \xFF\xFE, lone CR\rand LF\n end\r\n"
        "tab\there, \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D world, e\xCC\x81, \xF0\x9F\x91\x8D\r\n"
        "a long line that wraps at the width of the window, a long line that wraps at the "
        "width of the window, a long line that wraps at the width of the window\r\n",
        196));
    area.SetSelection(20, 40);
    area.resize(420, 200);
    QApplication::processEvents();
    area.grab().save(QString::fromLocal8Bit(argv[1]));
  }
  return 0;
}
