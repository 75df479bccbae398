// Another program for the drag and clipboard tests: a window titled "Peer" with one
// QPlainTextEdit, holding the text given as its argument. It prints its whole text, in hex of
// its UTF-8, each time the text changes ("text: 6b 3d 31"), so that a script sees what arrived.
#include <QApplication>
#include <QPlainTextEdit>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QPlainTextEdit edit;
  edit.setWindowTitle(QStringLiteral("Peer"));
  edit.setPlainText(argc > 1 ? QString::fromUtf8(argv[1]) : QString());
  QObject::connect(&edit, &QPlainTextEdit::textChanged, &edit, [&edit] {
    std::printf("text: %s\n", edit.toPlainText().toUtf8().toHex(' ').constData());
    std::fflush(stdout);
  });
  edit.resize(400, 300);
  edit.show();
  return QApplication::exec();
}
