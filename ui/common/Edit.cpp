#include "common/BackEnd.h"
#include "common/ClassRegistry.h"
#include "ui/StdControls.h"

void TEdit::Loaded() {
  if (!autoSize_) return;
  // The height fits the font: its text height plus room for the border; the top edge stays.
  const int textHeight = ui::backend::FontTextHeight(*this);
  if (textHeight > 0) SetBounds(Left(), Top(), Width(), textHeight + 8);
}

namespace ui::registry {

void RegisterEdit(Registry& registry) {
  registry.Register(
      TEdit::kClassName, TWinControl::kClassName, [] { return std::make_unique<TEdit>(); },
      {
          {"Text", For<TEdit>([](TEdit& e, auto& p, auto& ctx) { e.SetText(String(p, ctx)); })},
          {"AutoSize",
           For<TEdit>([](TEdit& e, auto& p, auto& ctx) { e.SetAutoSize(Bool(p, ctx)); })},
      });
}

}  // namespace ui::registry
