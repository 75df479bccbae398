// Turns a stored window description into live controls: each class is looked up in the
// class registry, each property applied through the setter registered for it, and each event
// bound to the form's handler of that name. Any fault names the description's line.
#include <string>
#include <string_view>

#include "common/ClassRegistry.h"
#include "form/FormText.h"
#include "ui/Form.h"

namespace {

using ui::registry::ClassInfo;
using ui::registry::Context;
using ui::registry::Setter;

const ClassInfo* FindClass(std::string_view name) { return ui::registry::Classes().Find(name); }

void Apply(TComponent& component, const ClassInfo& info, const form::Object& object,
           const Context& ctx) {
  for (const form::Property& property : object.properties) {
    const Setter* setter = info.Find(property.name);
    if (!setter) {
      ctx.Fail(property.line, "unknown property '" + property.name + "' of " + object.className);
    }
    (*setter)(component, property, ctx);
  }
}

void LoadChildren(TComponent& container, const form::Object& object, const Context& ctx) {
  for (const form::Object& child : object.children) {
    const ClassInfo* info = FindClass(child.className);
    if (!info || !info->create) ctx.Fail(child.line, "unknown class '" + child.className + "'");
    TComponent* component = ctx.form.InsertComponent(info->create());
    component->SetName(child.name);
    component->SetLoading(true);
    if (auto* control = dynamic_cast<TControl*>(component)) {
      auto* parent = dynamic_cast<TWinControl*>(&container);
      if (!parent) {
        ctx.Fail(child.line, "control '" + child.name + "' needs a control to hold it");
      }
      control->SetParent(parent);
    }
    Apply(*component, *info, child, ctx);
    LoadChildren(*component, child, ctx);
    component->SetLoading(false);
    component->Loaded();
  }
}

}  // namespace

void TForm::LoadFromDescription(std::string_view text, std::string_view source) {
  const form::Object root = form::Parse(text, source);
  const Context ctx{*this, source};
  if (root.className != ClassName()) {
    ctx.Fail(root.line,
             "the description is of " + root.className + ", not of " + std::string(ClassName()));
  }
  SetName(root.name);
  SetLoading(true);
  Apply(*this, *FindClass("TForm"), root, ctx);
  LoadChildren(*this, root, ctx);
  SetLoading(false);
  Loaded();
}
