// The peak memory of pasting 20 MB into the text area, offscreen: another program's UTF-8
// text with LF line breaks, and the program's own bytes. The clipboard's bytes are in hand
// before the count starts; the peak resident size is reset then, and the paste's peak is
// what it rose by, as a multiple of the pasted size.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <cstdio>
#include <fstream>
#include <string>

#include "TextArea.h"

namespace {

// A field of /proc/self/status, in bytes.
long long StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1)) * 1024;
  return -1;
}

// Makes the peak resident size start again from the present one.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Lines of 40 bytes, each ending in LF, of about `size` bytes in all.
QByteArray Lines(qsizetype size) {
  QByteArray text;
  text.reserve(size);
  while (text.size() + 40 <= size)
    text += "key_" + QByteArray::number(text.size()).rightJustified(30, '0') + " = 1\n";
  return text;
}

void Measure(const char* name, const QString& format, qsizetype size) {
  ui::qt::TextArea area;
  area.resize(400, 300);
  area.show();
  QApplication::processEvents();
  {
    auto* data = new QMimeData;
    data->setData(format, Lines(size));
    QApplication::clipboard()->setMimeData(data);
  }
  QApplication::processEvents();
  ResetPeak();
  const long long before = StatusBytes("VmRSS");
  area.Paste();
  const long long peak = StatusBytes("VmHWM");
  const long long after = StatusBytes("VmRSS");
  std::printf("%s, %.1f MB: peak +%.1f MB (%.2f x), after +%.1f MB, text %lld bytes\n", name,
              size / 1e6, (peak - before) / 1e6, double(peak - before) / double(size),
              (after - before) / 1e6, static_cast<long long>(area.Size()));
  QApplication::clipboard()->clear();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  constexpr qsizetype kSize = 20 * 1000 * 1000;
  Measure("another program's UTF-8 text (text/plain)", QStringLiteral("text/plain"), kSize);
  Measure("the program's own bytes", QStringLiteral("application/x-tarnwick-bytes"), kSize);
  return 0;
}
