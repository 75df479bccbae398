/*
 * Links controls to their parents, passes changes of font, hint and parent on to the back end, and
 * registers the properties that every control shares. The parent's controls_ and the child's
 * parent_ describe the same link and have to change together. Fonts are looked up through the
 * parents on demand, so a control without its own font follows its parent until SetFont is called
 * on it.
 */
#include <algorithm>

#include "common/BackEnd.h"
#include "common/ClassRegistry.h"
#include "ui/Control.h"

TControl::TControl(ui::detail::PeerPtr peer) : peer_(std::move(peer)) {}

TControl::~TControl() {
  // The pointer is still good here, because a parent that dies first sets parent_ to null in each
  // of its controls.
  if (parent_) std::erase(parent_->controls_, this);
  ui::backend::Release(*this);
}

// Its controls may outlive it; they then have no parent to reach back to.
TWinControl::~TWinControl() {
  for (TControl* child : controls_) child->parent_ = nullptr;
}

void TControl::SetParent(TWinControl* parent) {
  if (parent_) std::erase(parent_->controls_, this);
  parent_ = parent;
  // The control joins at the end, even when the parent is the same as before. That position
  // decides between equal tab orders in TabOrdered.
  if (parent) parent->controls_.push_back(this);
  ui::backend::Reparent(*this, parent);
}

// Climbs until a control has its own font or has no parent; that control's font_ is the answer.
TFont TControl::Font() const { return parentFont_ && parent_ ? parent_->Font() : font_; }

void TControl::SetFont(const TFont& font) {
  font_ = font;
  // Cleared before ApplyFont, which shows what Font() returns: with the flag still set, that would
  // be the parent's font.
  parentFont_ = false;
  ui::backend::ApplyFont(*this);
}

void TControl::SetHint(std::string_view hint) {
  hint_ = hint;
  ui::backend::ApplyHint(*this);
}

std::vector<TControl*> TWinControl::TabOrdered() const {
  std::vector<TControl*> ordered = controls_;
  // The sort is stable, so controls with the same TabOrder keep the order in which they joined the
  // parent.
  std::stable_sort(ordered.begin(), ordered.end(), [](const TControl* a, const TControl* b) {
    return a->TabOrder() < b->TabOrder();
  });
  return ordered;
}

namespace ui::registry {

namespace {

// A font property changes the control's font as it is now, its parent's when it has none.
void ModifyFont(TControl& c, const std::function<void(TFont&)>& change) {
  // Starting from the font in effect keeps what the description leaves out: under a bold parent, a
  // child that sets just Font.Height stays bold. SetFont then cuts the child off, so later changes
  // to the parent's font no longer reach it.
  TFont font = c.Font();
  change(font);
  c.SetFont(font);
}

}  // namespace

void RegisterControl(Registry& registry) {
  // The empty Create means that TControl cannot be placed in a form; it is here to lend its
  // properties to other classes.
  registry.Register(
      TControl::kClassName, {}, {},
      {
          {"Left", For<TControl>([](TControl& c, auto& p, auto& ctx) {
             // Each of the four bounds setters replaces one value and passes the other three as
             // they stand, so a description may set them one at a time.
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
          {"Hint",
           For<TControl>([](TControl& c, auto& p, auto& ctx) { c.SetHint(String(p, ctx)); })},
          {"TabOrder",
           For<TControl>([](TControl& c, auto& p, auto& ctx) { c.SetTabOrder(Int(p, ctx)); })},
          {"Font.Name", For<TControl>([](TControl& c, auto& p, auto& ctx) {
             const std::string name = String(p, ctx);
             ModifyFont(c, [&](TFont& f) { f.Name = name; });
           })},
          {"Font.Height", For<TControl>([](TControl& c, auto& p, auto& ctx) {
             // Int has already limited the range, so the heights that pass are -100000 to -1.
             int height = Int(p, ctx);
             // A negative height is the character height; a cell height is not supported.
             if (height >= 0) {
               ctx.Fail(p.line, "Font.Height must be negative (a character height)");
             }
             ModifyFont(c, [&](TFont& f) { f.Height = height; });
           })},
          {"Font.Color", For<TControl>([](TControl& c, auto& p, auto& ctx) {
             TColor color = Ident(p, ctx, Colors());
             ModifyFont(c, [&](TFont& f) { f.Color = color; });
           })},
          {"Font.Style", For<TControl>([](TControl& c, auto& p, auto& ctx) {
             static const Names<TFontStyle> kStyles{{"fsBold", TFontStyle::fsBold},
                                                    {"fsItalic", TFontStyle::fsItalic},
                                                    {"fsUnderline", TFontStyle::fsUnderline},
                                                    {"fsStrikeOut", TFontStyle::fsStrikeOut}};
             std::set<TFontStyle> styles = SetOf(p, ctx, kStyles);
             // Replaces the whole style instead of adding to it: an empty set [] clears a bold
             // taken over from the parent.
             ModifyFont(c, [&](TFont& f) { f.Style.assign(styles.begin(), styles.end()); });
           })},
          // The text is in the system's code page whatever the font says: the value is only
          // checked.
          {"Font.Charset", For<TControl>([](TControl&, auto& p, auto& ctx) {
             static const Names<int> kCharsets{{"DEFAULT_CHARSET", 1}, {"ANSI_CHARSET", 0}};
             Ident(p, ctx, kCharsets);
           })},
      });
  // Adds no property of its own, but gives other classes a base through which Find reaches those
  // of TControl.
  registry.Register(TWinControl::kClassName, TControl::kClassName, {}, {});
}

}  // namespace ui::registry
