#pragma once

// The classes that a stored window description may name: how to create each one and how to
// apply each of its properties. Each class registers itself from its own file; a property
// value of the wrong kind is refused with its line.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "form/FormText.h"
#include "ui/Form.h"

namespace ui::registry {

// The form being loaded, and the name of its description for messages.
struct Context {
  TForm& form;
  std::string_view source;

  [[noreturn]] void Fail(int line, const std::string& what) const {
    throw form::FormError(source, line, what);
  }
};

using Setter = std::function<void(TComponent&, const form::Property&, const Context&)>;
using Properties = std::map<std::string, Setter, std::less<>>;
using Create = std::function<std::unique_ptr<TComponent>()>;

struct ClassInfo {
  const ClassInfo* base = nullptr;
  Create create;  // empty: not placeable in a form
  Properties properties;

  // The setter of `name`, its own or a base class's; null when the class has none.
  const Setter* Find(std::string_view name) const;
};

class Registry {
 public:
  // Registers the class `name`, whose properties add to those of the registered class `base`
  // (empty: none). A name registered twice, or a base not registered yet, is a fault of the
  // program and throws.
  void Register(std::string_view name, std::string_view base, Create create, Properties properties);
  const ClassInfo* Find(std::string_view name) const;

 private:
  std::map<std::string, ClassInfo, std::less<>> classes_;
};

// Every class, registered once on first use.
const Registry& Classes();

// Each class file registers its classes; Classes() calls these in one list, a base before the
// classes built on it. Explicit calls, so that the linker keeps every one of them.
void RegisterControl(Registry& registry);
void RegisterForm(Registry& registry);
void RegisterGroupBox(Registry& registry);
void RegisterEdit(Registry& registry);
void RegisterButton(Registry& registry);
void RegisterMemo(Registry& registry);
void RegisterDialogs(Registry& registry);

// Value readers: each fails with the property's line when the value is of another kind.
long long Integer(const form::Property& p, const Context& ctx);
// A number within the range a layout uses.
int Int(const form::Property& p, const Context& ctx);
// A text: the description is written in UTF-8, and its texts are given in the system's code
// page, as the program's other texts are.
std::string String(const form::Property& p, const Context& ctx);
bool Bool(const form::Property& p, const Context& ctx);
// The form's handler that the value names.
TNotifyEvent Handler(const form::Property& p, const Context& ctx);

template <class E>
using Names = std::map<std::string, E, std::less<>>;

template <class E>
E Ident(const form::Property& p, const Context& ctx, const Names<E>& names) {
  if (p.value.kind != form::Value::Kind::Identifier) ctx.Fail(p.line, p.name + " needs a name");
  auto it = names.find(p.value.text);
  if (it == names.end()) ctx.Fail(p.line, "unknown value '" + p.value.text + "' for " + p.name);
  return it->second;
}

template <class E>
std::set<E> SetOf(const form::Property& p, const Context& ctx, const Names<E>& names) {
  if (p.value.kind != form::Value::Kind::Set) ctx.Fail(p.line, p.name + " needs a set [...]");
  std::set<E> result;
  for (const std::string& item : p.value.items) {
    auto it = names.find(item);
    if (it == names.end()) ctx.Fail(p.line, "unknown value '" + item + "' in " + p.name);
    result.insert(it->second);
  }
  return result;
}

// The colours by name, for every property that takes one.
const Names<TColor>& Colors();

// A setter of the class T, which the registry calls only with a T.
template <class T>
Setter For(std::function<void(T&, const form::Property&, const Context&)> apply) {
  return [apply](TComponent& c, const form::Property& p, const Context& ctx) {
    apply(static_cast<T&>(c), p, ctx);
  };
}

}  // namespace ui::registry
