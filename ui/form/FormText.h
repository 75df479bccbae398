#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The stored window description: a readable text of nested objects,
//
//   object Form1: TForm1
//     Caption = 'Tarnwick'
//     Font.Height = -11
//     BorderIcons = [biSystemMenu, biMinimize]
//     object Button1: TButton
//       OnClick = Button1Click
//     end
//   end
//
// This part only reads the text into a tree; what the names mean is the form loader's business.
namespace form {

struct Value {
  enum class Kind { Integer, String, Identifier, Set };
  Kind kind = Kind::Integer;
  long long integer = 0;           // Kind::Integer
  std::string text;                // Kind::String (quotes removed, '' read as ') or Identifier
  std::vector<std::string> items;  // Kind::Set: the identifiers between [ and ], in order
};

struct Property {
  std::string name;  // may be dotted: "Font.Height"
  Value value;
  int line = 0;
};

struct Object {
  std::string name;
  std::string className;
  int line = 0;
  std::vector<Property> properties;  // in file order
  std::vector<Object> children;      // in file order
};

// A fault in a description, with the place it was found: "<source>:<line>: <what>".
class FormError : public std::runtime_error {
 public:
  FormError(std::string_view source, int line, std::string_view what);
  int line() const { return line_; }

 private:
  int line_;
};

// Reads exactly one top-level object. Throws FormError on any fault.
Object Parse(std::string_view text, std::string_view source);

}  // namespace form
