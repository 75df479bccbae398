/*
 * Parses the window description by recursive descent in a single pass. NextLine hands over one
 * cleaned line at a time, and the reading methods consume it from the front through the shared
 * remainder rest_. ReadObject calls itself for inner objects, so the nesting of the text becomes
 * the nesting of the tree. The first fault throws a FormError with the current line number, and no
 * partial tree is returned.
 */
#include "form/FormText.h"

#include <cctype>
#include <charconv>
#include <set>

namespace form {

FormError::FormError(std::string_view source, int line, std::string_view what)
    : std::runtime_error(std::string(source) + ":" + std::to_string(line) + ": " +
                         std::string(what)),
      line_(line) {}

namespace {

// The cast is needed because a negative char passed to the <cctype> functions is undefined
// behaviour.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Reads the description one line at a time; every construct fits on one line.
class Reader {
 public:
  Reader(std::string_view text, std::string_view source) : text_(text), source_(source) {}

  Object ReadDocument() {
    if (!NextLine()) Fail("the description is empty");
    Object root = ReadObject();
    if (NextLine()) Fail("text after the last 'end'");
    return root;
  }

 private:
  [[noreturn]] void Fail(std::string_view what) const { throw FormError(source_, line_, what); }

  // Moves to the next line that holds something, without its comment and outer blanks.
  bool NextLine() {
    // Each round takes one line, and offset_ then points behind its newline, or at the end of the
    // text when there is none.
    while (offset_ < text_.size()) {
      const std::size_t end = text_.find('\n', offset_);
      const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
      rest_ = text_.substr(offset_, stop - offset_);
      offset_ = stop == text_.size() ? stop : stop + 1;
      // Blank and comment lines are counted too, so that the numbers match the file.
      ++line_;
      // Comments go before trimming, so the blanks in front of a comment are removed as well.
      // Trimming also drops the '\r' of Windows line ends.
      StripComment();
      Trim();
      if (!rest_.empty()) return true;
    }
    // line_ keeps the last line's number, which is where a missing 'end' is then reported.
    rest_ = {};
    return false;
  }

  // A comment starts at // outside a quoted text.
  void StripComment() {
    bool quoted = false;
    for (std::size_t i = 0; i < rest_.size(); ++i) {
      // A doubled quote flips the state twice and so leaves it unchanged: in 'it''s // here' the
      // slashes stay part of the text.
      if (rest_[i] == '\'') quoted = !quoted;
      if (!quoted && rest_[i] == '/' && i + 1 < rest_.size() && rest_[i + 1] == '/') {
        rest_ = rest_.substr(0, i);
        return;
      }
    }
  }

  void Trim() {
    while (!rest_.empty() && std::isspace(static_cast<unsigned char>(rest_.front())))
      rest_.remove_prefix(1);
    while (!rest_.empty() && std::isspace(static_cast<unsigned char>(rest_.back())))
      rest_.remove_suffix(1);
  }

  void SkipBlanks() {
    while (!rest_.empty() && (rest_.front() == ' ' || rest_.front() == '\t'))
      rest_.remove_prefix(1);
  }

  std::string Name(std::string_view what) {
    if (rest_.empty() || !IsNameStart(rest_.front())) Fail("expected " + std::string(what));
    std::size_t n = 1;
    while (n < rest_.size() && IsNameChar(rest_[n])) ++n;
    std::string name(rest_.substr(0, n));
    rest_.remove_prefix(n);
    return name;
  }

  // Skips blanks on both sides, so the next read starts right at its first character.
  void Expect(char c) {
    SkipBlanks();
    if (rest_.empty() || rest_.front() != c) Fail(std::string("expected '") + c + "'");
    rest_.remove_prefix(1);
    SkipBlanks();
  }

  bool StartsObject() const {
    // The blank after the word is required, so "objectCount = 3" is still read as a property.
    return rest_.size() > 7 && rest_.substr(0, 6) == "object" &&
           (rest_[6] == ' ' || rest_[6] == '\t');
  }

  // The current line is "object Name: Class".
  Object ReadObject() {
    Object object;
    // Kept now, because line_ moves on while the body is read.
    object.line = line_;
    if (!StartsObject()) Fail("expected 'object Name: Class'");
    rest_.remove_prefix(7);
    SkipBlanks();
    object.name = Name("an object name");
    Expect(':');
    object.className = Name("a class name");
    if (!rest_.empty()) Fail("unexpected '" + std::string(rest_) + "' after the class name");

    // Names must be unique within one object only; the same name may appear again in another
    // branch.
    std::set<std::string> propertyNames;
    std::set<std::string> childNames;
    for (;;) {
      if (!NextLine()) Fail("object '" + object.name + "' has no 'end'");
      // The whole line must be "end", in lower case.
      if (rest_ == "end") return object;
      if (StartsObject()) {
        // The inner call consumes every line up to and including the child's own 'end'.
        Object child = ReadObject();
        if (!childNames.insert(child.name).second) {
          // By now line_ stands at the child's 'end'; set back, the error points to the line that
          // opens the duplicate.
          line_ = child.line;
          Fail("a second object named '" + child.name + "'");
        }
        object.children.push_back(std::move(child));
        continue;
      }
      if (!object.children.empty()) Fail("properties must come before the inner objects");
      Property property = ReadProperty();
      // The full dotted name is compared, so Font.Height and Font.Color do not clash.
      if (!propertyNames.insert(property.name).second)
        Fail("property '" + property.name + "' is set twice");
      object.properties.push_back(std::move(property));
    }
  }

  // The current line is "Name = value" with a dotted name.
  Property ReadProperty() {
    Property property;
    property.line = line_;
    property.name = Name("a property name");
    while (!rest_.empty() && rest_.front() == '.') {
      rest_.remove_prefix(1);
      property.name.push_back('.');
      property.name += Name("a property name after '.'");
    }
    Expect('=');
    property.value = ReadValue();
    SkipBlanks();
    if (!rest_.empty()) Fail("unexpected '" + std::string(rest_) + "' after the value");
    return property;
  }

  Value ReadValue() {
    Value value;
    if (rest_.empty()) Fail("expected a value");
    // The first character alone decides the kind of value.
    const char first = rest_.front();
    if (first == '\'') {
      value.kind = Value::Kind::String;
      value.text = QuotedText();
    } else if (first == '-' || first == '+' || std::isdigit(static_cast<unsigned char>(first))) {
      value.kind = Value::Kind::Integer;
      value.integer = Integer();
    } else if (first == '[') {
      value.kind = Value::Kind::Set;
      rest_.remove_prefix(1);
      SkipBlanks();
      // An empty set is accepted only here. After a comma the loop demands a name, so "[biHelp,]"
      // fails.
      if (!rest_.empty() && rest_.front() == ']') {
        rest_.remove_prefix(1);
        return value;
      }
      for (;;) {
        value.items.push_back(Name("a name in the set"));
        SkipBlanks();
        if (!rest_.empty() && rest_.front() == ']') {
          rest_.remove_prefix(1);
          return value;
        }
        Expect(',');
      }
    } else if (IsNameStart(first)) {
      value.kind = Value::Kind::Identifier;
      value.text = Name("a name");
    } else {
      Fail("expected a value");
    }
    return value;
  }

  // 'text' with '' standing for one quote.
  std::string QuotedText() {
    std::string text;
    // Starts behind the opening quote. For 'a''b' the doubled quote adds one quote and the last
    // one ends the text, giving a'b.
    std::size_t i = 1;
    for (;;) {
      if (i >= rest_.size()) Fail("unterminated string");
      if (rest_[i] == '\'') {
        if (i + 1 < rest_.size() && rest_[i + 1] == '\'') {
          text.push_back('\'');
          i += 2;
          continue;
        }
        rest_.remove_prefix(i + 1);
        return text;
      }
      text.push_back(rest_[i++]);
    }
  }

  long long Integer() {
    std::size_t n = 0;
    if (rest_.front() == '-' || rest_.front() == '+') n = 1;
    const std::size_t digits = n;
    while (n < rest_.size() && std::isdigit(static_cast<unsigned char>(rest_[n]))) ++n;
    if (n == digits) Fail("expected digits");
    // Rejects "12px" as a bad number instead of reading 12 and leaving the letters behind.
    if (n < rest_.size() && IsNameChar(rest_[n])) Fail("expected a number");
    long long result = 0;
    // std::from_chars accepts a leading minus but no plus, so the plus is stepped over.
    const char* begin = rest_.data() + (rest_.front() == '+' ? 1 : 0);
    const auto [ptr, error] = std::from_chars(begin, rest_.data() + n, result);
    // Reached with digits only, so a failure here means the number does not fit a long long.
    if (error != std::errc() || ptr != rest_.data() + n) Fail("number out of range");
    rest_.remove_prefix(n);
    return result;
  }

  // These are views into the caller's buffers, which must outlive the reader. The finished tree
  // holds its own strings.
  std::string_view text_;
  std::string_view source_;
  std::size_t offset_ = 0;
  int line_ = 0;
  // The part of the current line not yet consumed.
  std::string_view rest_;
};

}  // namespace

Object Parse(std::string_view text, std::string_view source) {
  return Reader(text, source).ReadDocument();
}

}  // namespace form
