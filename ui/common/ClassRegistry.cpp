/*
 * Builds the table that turns the class and property names of a stored window description into
 * objects and setters. Classes() fills it once, and a property is then looked up from the class
 * towards its bases. Setters get their values from the readers below, which throw with the
 * property's line on a wrong kind, so no setter goes on with a bad value.
 */
#include "common/ClassRegistry.h"

#include <stdexcept>

#include "text/CodePage.h"

namespace ui::registry {

const Setter* ClassInfo::Find(std::string_view name) const {
  // The class's own table comes first, so its property hides one of the same name in a base.
  for (const ClassInfo* info = this; info; info = info->base) {
    auto it = info->properties.find(name);
    if (it != info->properties.end()) return &it->second;
  }
  return nullptr;
}

void Registry::Register(std::string_view name, std::string_view base, Create create,
                        Properties properties) {
  const ClassInfo* baseInfo = nullptr;
  if (!base.empty()) {
    baseInfo = Find(base);
    if (!baseInfo) {
      throw std::logic_error(std::string(name) + " is registered before its base " +
                             std::string(base));
    }
  }
  // Each ClassInfo points straight at its base's entry. That holds because std::map leaves its
  // nodes in place when others are added and when the whole map is moved.
  auto [it, added] = classes_.try_emplace(std::string(name));
  if (!added) throw std::logic_error(std::string(name) + " is registered twice");
  it->second = ClassInfo{baseInfo, std::move(create), std::move(properties)};
}

const ClassInfo* Registry::Find(std::string_view name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : &it->second;
}

const Registry& Classes() {
  static const Registry registry = [] {
    Registry r;
    // Has to run first: it registers TWinControl, which RegisterButton names as its base.
    RegisterControl(r);
    RegisterForm(r);
    RegisterGroupBox(r);
    RegisterEdit(r);
    RegisterButton(r);
    RegisterMemo(r);
    RegisterDialogs(r);
    return r;
  }();
  return registry;
}

long long Integer(const form::Property& p, const Context& ctx) {
  if (p.value.kind != form::Value::Kind::Integer) ctx.Fail(p.line, p.name + " needs a number");
  return p.value.integer;
}

int Int(const form::Property& p, const Context& ctx) {
  long long v = Integer(p, ctx);
  // Checked while still a long long, so a number too big for int is refused instead of being cut
  // by the cast.
  if (v < -100000 || v > 100000) ctx.Fail(p.line, p.name + " is out of range");
  return static_cast<int>(v);
}

std::string String(const form::Property& p, const Context& ctx) {
  if (p.value.kind != form::Value::Kind::String) ctx.Fail(p.line, p.name + " needs a quoted text");
  return text::FromUtf8(p.value.text);
}

bool Bool(const form::Property& p, const Context& ctx) {
  static const Names<bool> kBools{{"False", false}, {"True", true}};
  return Ident(p, ctx, kBools);
}

TNotifyEvent Handler(const form::Property& p, const Context& ctx) {
  if (p.value.kind != form::Value::Kind::Identifier)
    ctx.Fail(p.line, p.name + " needs a handler name");
  // An empty event means that the form knows no such name, which is what TForm::FindHandler itself
  // answers.
  TNotifyEvent handler = ctx.form.FindHandler(p.value.text);
  if (!handler) {
    ctx.Fail(p.line, "unknown handler '" + p.value.text + "' for " + p.name + " of " +
                         std::string(ctx.form.ClassName()));
  }
  return handler;
}

const Names<TColor>& Colors() {
  static const Names<TColor> kColors{{"clBtnFace", TColor::clBtnFace},
                                     {"clWindow", TColor::clWindow},
                                     {"clWindowText", TColor::clWindowText}};
  return kColors;
}

}  // namespace ui::registry
