/*
 * Holds what a form does the same on either back end. Frame settings are stored in the form first
 * and then passed on together through ApplyWindowFlags. The nested controls are flattened into one
 * tab chain, from which FirstFocusable picks. The table registered at the end connects the names
 * in a stored description to these same setters, so a loaded form and one changed by code take the
 * same path.
 */
#include <stdexcept>
#include <string>

#include "common/BackEnd.h"
#include "common/ClassRegistry.h"
#include "ui/Application.h"
#include "ui/Form.h"

// The controls go first, while the window that holds theirs still exists.
TForm::~TForm() { DestroyComponents(); }

// Both numbers are stored before the call, because ApplyWindowFlags reads the fields and takes no
// arguments.
void TForm::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  ApplyWindowFlags();
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  borderStyle_ = style;
  ApplyWindowFlags();
}

// The given set replaces the former one whole: an icon left out of it is gone.
void TForm::SetBorderIcons(std::set<TBorderIcon> icons) {
  borderIcons_ = std::move(icons);
  ApplyWindowFlags();
}

// The client size goes along with every change of style or icons, so the back end can set the
// frame around the size wanted.
void TForm::ApplyWindowFlags() { ui::backend::ApplyFrame(*this, clientWidth_, clientHeight_); }

void TForm::AfterConstruction() {
  // An empty handler must not reach HandleEvent: calling it would throw std::bad_function_call,
  // which would be shown as a failure.
  if (OnCreate) Application->HandleEvent(OnCreate, this);
}

namespace {

// Walks depth first, putting a container's controls where the container stood. With Edit1, a box
// holding A and B, then Button1 in tab order, the chain is Edit1, A, B, Button1.
void AppendTabChain(const TWinControl& container, std::vector<TControl*>& chain) {
  for (TControl* control : container.TabOrdered()) {
    auto* inner = dynamic_cast<TWinControl*>(control);
    if (inner && !inner->Controls().empty()) {
      AppendTabChain(*inner, chain);
    } else {
      // A container without controls counts as a single stop and is added itself.
      chain.push_back(control);
    }
  }
}

}  // namespace

// Built anew at each call, so a changed tab order shows at the next one. The form itself is not in
// it, and controls that cannot take the focus are not filtered out.
std::vector<TControl*> TForm::TabChain() const {
  std::vector<TControl*> chain;
  AppendTabChain(*this, chain);
  return chain;
}

// Any name gives an empty handler here, so a caller must test the result before calling it.
TNotifyEvent TForm::FindHandler(std::string_view) { return {}; }

// Never returns. ClassName() is virtual, so the text names the actual form class, as in "TForm1
// has no TButton named Button1".
void TForm::MissingComponent(std::string_view name, std::string_view className) const {
  throw std::logic_error(std::string(ClassName()) + " has no " + std::string(className) +
                         " named " + std::string(name));
}

namespace ui {

TControl* FirstFocusable(const TForm& form) {
  for (TControl* control : form.TabChain()) {
    if (control->CanFocus()) return control;
  }
  // An empty form, or one where no control can take the focus, gives null, which callers must
  // expect.
  return nullptr;
}

// A fixed-size window partly off the screen would hide its controls out of reach.
void PlaceOnScreen(TForm& form) {
  // A form already shown stays where it is, so this has an effect only before showing.
  if (form.Visible()) return;
  if (form.Position() == TPosition::poScreenCenter) {
    ui::backend::CentreOnScreen(form);
  } else {
    ui::backend::KeepOnScreen(form);
  }
}

}  // namespace ui

namespace ui::registry {

void RegisterForm(Registry& registry) {
  // The empty creator makes the loader refuse a TForm inside another object; the entry serves only
  // to set the properties of the root.
  registry.Register(
      TForm::kClassName, TWinControl::kClassName, {},
      {
          {"Left",
           For<TForm>([](TForm& f, auto& p, auto& ctx) { f.SetPosition(Int(p, ctx), f.Top()); })},
          {"Top",
           For<TForm>([](TForm& f, auto& p, auto& ctx) { f.SetPosition(f.Left(), Int(p, ctx)); })},
          {"ClientWidth", For<TForm>([](TForm& f, auto& p, auto& ctx) {
             // Width and height arrive as separate properties, so each setter passes the other's
             // present value along.
             f.SetClientSize(Int(p, ctx), f.ClientHeight());
           })},
          {"ClientHeight", For<TForm>([](TForm& f, auto& p, auto& ctx) {
             f.SetClientSize(f.ClientWidth(), Int(p, ctx));
           })},
          {"Caption",
           For<TForm>([](TForm& f, auto& p, auto& ctx) { f.SetCaption(String(p, ctx)); })},
          {"BorderStyle", For<TForm>([](TForm& f, auto& p, auto& ctx) {
             static const Names<TFormBorderStyle> kStyles{
                 {"bsNone", TFormBorderStyle::bsNone},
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
           For<TForm>([](TForm& f, auto& p, auto& ctx) { f.SetColor(Ident(p, ctx, Colors())); })},
          {"Position", For<TForm>([](TForm& f, auto& p, auto& ctx) {
             static const Names<TPosition> kPositions{
                 {"poDesigned", TPosition::poDesigned},
                 {"poScreenCenter", TPosition::poScreenCenter}};
             // This overload takes the kind of placement that PlaceOnScreen reads later; the one
             // with two numbers, used for Left and Top, takes coordinates.
             f.SetPosition(Ident(p, ctx, kPositions));
           })},
          // The layout is stored at 96 pixels per inch; the toolkit scales it by the screen's
          // pixel ratio, so another design resolution would be scaled twice.
          {"PixelsPerInch", For<TForm>([](TForm&, auto& p, auto& ctx) {
             if (Int(p, ctx) != 96) ctx.Fail(p.line, "PixelsPerInch must be 96");
           })},
          // The designer's record of its font's height. The layout is in pixels and never
          // scaled by the font, so the number is only checked.
          {"TextHeight", For<TForm>([](TForm&, auto& p, auto& ctx) { Int(p, ctx); })},
          {"OnCreate",
           For<TForm>([](TForm& f, auto& p, auto& ctx) { f.OnCreate = Handler(p, ctx); })},
      });
}

}  // namespace ui::registry
