// Turns a stored window description into live controls: each class is looked up in a
// registry, each property applied through the setter registered for it, and each event
// bound to the form's handler of that name. Any fault names the description's line.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "form/FormText.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"
#include "ui/StdControls.h"

namespace {

struct Context {
  TForm& form;
  std::string_view source;

  [[noreturn]] void Fail(int line, const std::string& what) const {
    throw form::FormError(source, line, what);
  }
};

using Setter = std::function<void(TComponent&, const form::Property&, const Context&)>;

struct ClassInfo {
  const ClassInfo* base = nullptr;
  std::function<std::unique_ptr<TComponent>()> create;  // empty: not placeable in a form
  std::map<std::string, Setter, std::less<>> properties;

  const Setter* Find(std::string_view name) const {
    for (const ClassInfo* info = this; info; info = info->base) {
      auto it = info->properties.find(name);
      if (it != info->properties.end()) return &it->second;
    }
    return nullptr;
  }
};

// Value readers: each fails with the property's line when the value is of another kind.
long long Integer(const form::Property& p, const Context& ctx) {
  if (p.value.kind != form::Value::Kind::Integer) ctx.Fail(p.line, p.name + " needs a number");
  return p.value.integer;
}

int Int(const form::Property& p, const Context& ctx) {
  long long v = Integer(p, ctx);
  if (v < -100000 || v > 100000) ctx.Fail(p.line, p.name + " is out of range");
  return static_cast<int>(v);
}

const std::string& String(const form::Property& p, const Context& ctx) {
  if (p.value.kind != form::Value::Kind::String) ctx.Fail(p.line, p.name + " needs a quoted text");
  return p.value.text;
}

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

bool Bool(const form::Property& p, const Context& ctx) {
  static const Names<bool> kBools{{"False", false}, {"True", true}};
  return Ident(p, ctx, kBools);
}

TNotifyEvent Handler(const form::Property& p, const Context& ctx) {
  if (p.value.kind != form::Value::Kind::Identifier)
    ctx.Fail(p.line, p.name + " needs a handler name");
  TNotifyEvent handler = ctx.form.FindHandler(p.value.text);
  if (!handler) {
    ctx.Fail(p.line, "unknown handler '" + p.value.text + "' for " + p.name + " of " +
                         std::string(ctx.form.ClassName()));
  }
  return handler;
}

template <class T>
Setter For(std::function<void(T&, const form::Property&, const Context&)> apply) {
  return [apply](TComponent& c, const form::Property& p, const Context& ctx) {
    apply(static_cast<T&>(c), p, ctx);
  };
}

const Names<TColor> kColors{{"clBtnFace", TColor::clBtnFace},
                            {"clWindow", TColor::clWindow},
                            {"clWindowText", TColor::clWindowText}};

void ModifyFont(TControl& c, const std::function<void(TFont&)>& change) {
  TFont font = c.Font();
  change(font);
  c.SetFont(font);
}

std::map<std::string, ClassInfo, std::less<>> BuildRegistry() {
  std::map<std::string, ClassInfo, std::less<>> r;

  ClassInfo& control = r["TControl"];
  control.properties = {
      {"Left", For<TControl>([](TControl& c, auto& p, auto& ctx) {
         c.SetBounds(Int(p, ctx), c.Top(), c.Width(), c.Height());
       })},
      {"Top", For<TControl>([](TControl& c, auto& p, auto& ctx) {
         c.SetBounds(c.Left(), Int(p, ctx), c.Width(), c.Height());
       })},
      {"Width", For<TControl>([](TControl& c, auto& p, auto& ctx) {
         c.SetBounds(c.Left(), c.Top(), Int(p, ctx), c.Height());
       })},
      {"Height", For<TControl>([](TControl& c, auto& p, auto& ctx) {
         c.SetBounds(c.Left(), c.Top(), c.Width(), Int(p, ctx));
       })},
      {"Enabled",
       For<TControl>([](TControl& c, auto& p, auto& ctx) { c.SetEnabled(Bool(p, ctx)); })},
      {"TabOrder",
       For<TControl>([](TControl& c, auto& p, auto& ctx) { c.SetTabOrder(Int(p, ctx)); })},
      {"Font.Name", For<TControl>([](TControl& c, auto& p, auto& ctx) {
         const std::string& name = String(p, ctx);
         ModifyFont(c, [&](TFont& f) { f.Name = name; });
       })},
      {"Font.Height", For<TControl>([](TControl& c, auto& p, auto& ctx) {
         int height = Int(p, ctx);
         // A negative height is the character height; a cell height is not supported.
         if (height >= 0) ctx.Fail(p.line, "Font.Height must be negative (a character height)");
         ModifyFont(c, [&](TFont& f) { f.Height = height; });
       })},
      {"Font.Color", For<TControl>([](TControl& c, auto& p, auto& ctx) {
         TColor color = Ident(p, ctx, kColors);
         ModifyFont(c, [&](TFont& f) { f.Color = color; });
       })},
      {"Font.Style", For<TControl>([](TControl& c, auto& p, auto& ctx) {
         static const Names<TFontStyle> kStyles{{"fsBold", TFontStyle::fsBold},
                                                {"fsItalic", TFontStyle::fsItalic},
                                                {"fsUnderline", TFontStyle::fsUnderline},
                                                {"fsStrikeOut", TFontStyle::fsStrikeOut}};
         std::set<TFontStyle> styles = SetOf(p, ctx, kStyles);
         ModifyFont(c, [&](TFont& f) { f.Style.assign(styles.begin(), styles.end()); });
       })},
      // The text is in the system's code page whatever the font says.
      {"Font.Charset", For<TControl>([](TControl&, auto& p, auto& ctx) {
         static const Names<int> kCharsets{{"DEFAULT_CHARSET", 1}, {"ANSI_CHARSET", 0}};
         Ident(p, ctx, kCharsets);
       })},
  };

  ClassInfo& winControl = r["TWinControl"];
  winControl.base = &control;

  ClassInfo& formInfo = r["TForm"];
  formInfo.base = &winControl;
  formInfo.properties = {
      {"Left",
       For<TForm>([](TForm& f, auto& p, auto& ctx) { f.SetPosition(Int(p, ctx), f.Top()); })},
      {"Top",
       For<TForm>([](TForm& f, auto& p, auto& ctx) { f.SetPosition(f.Left(), Int(p, ctx)); })},
      {"ClientWidth", For<TForm>([](TForm& f, auto& p, auto& ctx) {
         f.SetClientSize(Int(p, ctx), f.ClientHeight());
       })},
      {"ClientHeight", For<TForm>([](TForm& f, auto& p, auto& ctx) {
         f.SetClientSize(f.ClientWidth(), Int(p, ctx));
       })},
      {"Caption", For<TForm>([](TForm& f, auto& p, auto& ctx) { f.SetCaption(String(p, ctx)); })},
      {"BorderStyle", For<TForm>([](TForm& f, auto& p, auto& ctx) {
         static const Names<TFormBorderStyle> kStyles{{"bsNone", TFormBorderStyle::bsNone},
                                                      {"bsSingle", TFormBorderStyle::bsSingle},
                                                      {"bsSizeable", TFormBorderStyle::bsSizeable},
                                                      {"bsDialog", TFormBorderStyle::bsDialog}};
         f.SetBorderStyle(Ident(p, ctx, kStyles));
       })},
      {"BorderIcons", For<TForm>([](TForm& f, auto& p, auto& ctx) {
         static const Names<TBorderIcon> kIcons{{"biSystemMenu", TBorderIcon::biSystemMenu},
                                                {"biMinimize", TBorderIcon::biMinimize},
                                                {"biMaximize", TBorderIcon::biMaximize},
                                                {"biHelp", TBorderIcon::biHelp}};
         f.SetBorderIcons(SetOf(p, ctx, kIcons));
       })},
      {"Color",
       For<TForm>([](TForm& f, auto& p, auto& ctx) { f.SetColor(Ident(p, ctx, kColors)); })},
      {"Position", For<TForm>([](TForm& f, auto& p, auto& ctx) {
         static const Names<TPosition> kPositions{{"poDesigned", TPosition::poDesigned},
                                                  {"poScreenCenter", TPosition::poScreenCenter}};
         f.SetPosition(Ident(p, ctx, kPositions));
       })},
      // The layout is stored at 96 pixels per inch; the toolkit scales it by the screen's
      // pixel ratio, so another design resolution would be scaled twice.
      {"PixelsPerInch", For<TForm>([](TForm& f, auto& p, auto& ctx) {
         if (Int(p, ctx) != 96) ctx.Fail(p.line, "PixelsPerInch must be 96");
         f.SetPixelsPerInch(96);
       })},
      {"TextHeight",
       For<TForm>([](TForm& f, auto& p, auto& ctx) { f.SetTextHeight(Int(p, ctx)); })},
      {"OnCreate", For<TForm>([](TForm& f, auto& p, auto& ctx) { f.OnCreate = Handler(p, ctx); })},
  };

  ClassInfo& groupBox = r["TGroupBox"];
  groupBox.base = &winControl;
  groupBox.create = [] { return std::make_unique<TGroupBox>(); };
  groupBox.properties = {
      {"Caption",
       For<TGroupBox>([](TGroupBox& g, auto& p, auto& ctx) { g.SetCaption(String(p, ctx)); })},
  };

  ClassInfo& edit = r["TEdit"];
  edit.base = &winControl;
  edit.create = [] { return std::make_unique<TEdit>(); };
  edit.properties = {
      {"Text", For<TEdit>([](TEdit& e, auto& p, auto& ctx) { e.SetText(String(p, ctx)); })},
      {"AutoSize", For<TEdit>([](TEdit& e, auto& p, auto& ctx) { e.SetAutoSize(Bool(p, ctx)); })},
  };

  ClassInfo& button = r["TButton"];
  button.base = &winControl;
  button.create = [] { return std::make_unique<TButton>(); };
  button.properties = {
      {"Caption",
       For<TButton>([](TButton& b, auto& p, auto& ctx) { b.SetCaption(String(p, ctx)); })},
      {"OnClick",
       For<TButton>([](TButton& b, auto& p, auto& ctx) { b.OnClick = Handler(p, ctx); })},
  };

  ClassInfo& memo = r["TMemo"];
  memo.base = &winControl;
  memo.create = [] { return std::make_unique<TMemo>(); };
  memo.properties = {
      {"WordWrap", For<TMemo>([](TMemo& m, auto& p, auto& ctx) { m.SetWordWrap(Bool(p, ctx)); })},
      {"ScrollBars", For<TMemo>([](TMemo& m, auto& p, auto& ctx) {
         static const Names<TScrollStyle> kStyles{{"ssNone", TScrollStyle::ssNone},
                                                  {"ssHorizontal", TScrollStyle::ssHorizontal},
                                                  {"ssVertical", TScrollStyle::ssVertical},
                                                  {"ssBoth", TScrollStyle::ssBoth}};
         m.SetScrollBars(Ident(p, ctx, kStyles));
       })},
      {"WantReturns",
       For<TMemo>([](TMemo& m, auto& p, auto& ctx) { m.SetWantReturns(Bool(p, ctx)); })},
      {"WantTabs", For<TMemo>([](TMemo& m, auto& p, auto& ctx) { m.SetWantTabs(Bool(p, ctx)); })},
      {"ReadOnly", For<TMemo>([](TMemo& m, auto& p, auto& ctx) { m.SetReadOnly(Bool(p, ctx)); })},
      {"OnChange", For<TMemo>([](TMemo& m, auto& p, auto& ctx) { m.OnChange = Handler(p, ctx); })},
  };

  ClassInfo& openDialog = r["TOpenDialog"];
  openDialog.create = [] { return std::make_unique<TOpenDialog>(); };
  openDialog.properties = {
      {"Filter",
       For<TOpenDialog>([](TOpenDialog& d, auto& p, auto& ctx) { d.Filter = String(p, ctx); })},
      {"DefaultExt",
       For<TOpenDialog>([](TOpenDialog& d, auto& p, auto& ctx) { d.DefaultExt = String(p, ctx); })},
      {"FileName",
       For<TOpenDialog>([](TOpenDialog& d, auto& p, auto& ctx) { d.FileName = String(p, ctx); })},
      {"Options", For<TOpenDialog>([](TOpenDialog& d, auto& p, auto& ctx) {
         static const Names<TOpenOption> kOptions{
             {"ofHideReadOnly", TOpenOption::ofHideReadOnly},
             {"ofEnableSizing", TOpenOption::ofEnableSizing},
             {"ofOverwritePrompt", TOpenOption::ofOverwritePrompt},
             {"ofFileMustExist", TOpenOption::ofFileMustExist}};
         d.Options = SetOf(p, ctx, kOptions);
       })},
  };

  ClassInfo& saveDialog = r["TSaveDialog"];
  saveDialog.base = &openDialog;
  saveDialog.create = [] { return std::make_unique<TSaveDialog>(); };
  return r;
}

const ClassInfo* FindClass(std::string_view name) {
  static const auto registry = BuildRegistry();
  auto it = registry.find(name);
  return it == registry.end() ? nullptr : &it->second;
}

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
