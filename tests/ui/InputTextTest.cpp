// The text area's text going out as plain text, for the clipboard and for assistive
// technologies, and the user's text coming in through a view of the toolkit's string.
#include <QTest>
#include <string>
#include <string_view>

#include "../Latin1Page.h"
#include "InputText.h"
#include "TestTimes.h"
#include "textpos/CharacterIndex.h"

using ui::qt::MarkText;

namespace {

// Each byte above ASCII, and '~', is a character beyond U+FFFF: two units from one byte, so
// the plain text outgrows the bytes. The page decides, even below 0x80.
class AstralPage final : public text::CodePage {
 public:
  Decoded Decode(std::string_view bytes) const override {
    const auto byte = static_cast<unsigned char>(bytes[0]);
    return {byte < 0x80 && byte != '~' ? char32_t{byte} : char32_t{0x1F600} + byte, 1};
  }
  bool Encode(char32_t, std::string&) const override { return false; }
  bool IsLeadByte(unsigned char) const override { return false; }
};

const Latin1Page kLatin1;
const AstralPage kAstral;

QString Units(std::u16string_view units) {
  return QString(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size()));
}

std::string_view View(const QByteArray& bytes) {
  return {bytes.constData(), std::size_t(bytes.size())};
}

}  // namespace

class InputTextTest : public QObject {
  Q_OBJECT

 private slots:
  // The same bytes for the clipboard (marks as themselves) and for assistive technologies
  // (marks as U+FFFD); both have the same length, which the character index counts.
  void plainTextOfBytes_data() {
    QTest::addColumn<int>("page");  // 0 UTF-8, 1 Latin-1, 2 astral
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("accessible");
    const auto row = [](const char* name, int page, std::string_view bytes,
                        std::u16string_view clipboard, std::u16string_view accessible) {
      QTest::newRow(name) << page << QByteArray(bytes.data(), qsizetype(bytes.size()))
                          << Units(clipboard) << Units(accessible);
    };
    using namespace std::literals;
    row("empty", 0, "", u"", u"");
    row("line breaks", 0, "a\r\nb\rc\nd\r\n", u"a\nb\rc\nd\n", u"a\nb\uFFFDc\uFFFDd\n");
    row("controls", 0, "\0\x01\t\x7F\xC2\x85"sv, u"\0\x01\t\x7F\u0085"sv,
        u"\uFFFD\uFFFD\t\uFFFD\uFFFD");
    row("line and paragraph separators", 0, "a\xE2\x80\xA8\xE2\x80\xA9", u"a\u2028\u2029",
        u"a\uFFFD\uFFFD");
    row("byte order marks", 0,
        "\xEF\xBB\xBF"
        "a\xEF\xBB\xBF",
        u"\uFEFFa\uFEFF", u"\uFEFFa\uFEFF");
    row("noncharacters", 0, "\xEF\xB7\x90\xEF\xBF\xBF", u"\uFDD0\uFFFF", u"\uFDD0\uFFFF");
    row("invalid bytes", 0,
        "\xFF\xC3"
        "a\xED\xA0\x80\xF0\x9F\x98",
        u"\uFFFD\uFFFDa\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD",
        u"\uFFFD\uFFFDa\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
    row("beyond U+FFFF", 0, "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", u"\U0001F600\U0010FFFF",
        u"\U0001F600\U0010FFFF");
    row("another page", 1, "\xE9\x85\r\n\x0D\xFF", u"\u00E9\u0085\n\r\u00FF",
        u"\u00E9\uFFFD\n\uFFFD\u00FF");
    row("more units than bytes", 2, "\x80\x81\r\n\x82", u"\U0001F680\U0001F681\n\U0001F682",
        u"\U0001F680\U0001F681\n\U0001F682");
    row("more units than bytes below 0x80", 2, "a~b", u"a\U0001F67Eb", u"a\U0001F67Eb");
  }
  void plainTextOfBytes() {
    QFETCH(int, page);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, clipboard);
    QFETCH(QString, accessible);
    const text::CodePage* const pages[] = {&text::Utf8(), &kLatin1, &kAstral};
    const text::CodePage& codePage = *pages[page];
    QCOMPARE(ui::qt::PlainText(View(bytes), codePage, MarkText::kItself), clipboard);
    QCOMPARE(ui::qt::PlainText(View(bytes), codePage, MarkText::kReplacement), accessible);
    textbuf::TextBuffer buffer{std::string(View(bytes))};
    textpos::CharacterIndex index(buffer, codePage);
    QCOMPARE(index.Count(), textbuf::Offset(accessible.size()));
  }

  // The Qt text reaches the bridge's rules in place: only the viewed part counts.
  void bytesFromAViewOfInput_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("bytes");
    const auto row = [](const char* name, std::u16string_view input, std::string_view bytes) {
      QTest::newRow(name) << Units(input) << QByteArray(bytes.data(), qsizetype(bytes.size()));
    };
    row("line breaks", u"a\rb\nc\r\n", "a\r\nb\r\nc\r\n");
    row("separators and a byte order mark", u"\u2028\u2029\uFEFF",
        "\xE2\x80\xA8\xE2\x80\xA9\xEF\xBB\xBF");
    row("a pair and lone halves",
        u"\xD83D\xDE00\xD83D"
        "x\xDE00",
        "\xF0\x9F\x98\x80?x?");
  }
  void bytesFromAViewOfInput() {
    QFETCH(QString, input);
    QFETCH(QByteArray, bytes);
    // The CR before the view and the LF after it are not read: they would add line breaks.
    const QString around = "\r" + input + "\n";
    const std::string got =
        ui::qt::BytesFromInput(QStringView(around).mid(1, input.size()), text::Utf8());
    QCOMPARE(QByteArray::fromStdString(got).toHex(' '), bytes.toHex(' '));
    // What UTF-8 cannot hold, another page may; and what it lacks is '?'.
    QCOMPARE(ui::qt::BytesFromInput(u"\u00E9\u2028\r", kLatin1), std::string("\xE9?\r\n"));
  }
};

TARNWICK_GUILESS_TEST_MAIN(InputTextTest)
#include "InputTextTest.moc"
