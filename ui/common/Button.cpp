#include "common/ClassRegistry.h"
#include "ui/StdControls.h"

namespace ui::registry {

void RegisterButton(Registry& registry) {
  registry.Register(
      TButton::kClassName, TWinControl::kClassName, [] { return std::make_unique<TButton>(); },
      {
          {"Caption",
           For<TButton>([](TButton& b, auto& p, auto& ctx) { b.SetCaption(String(p, ctx)); })},
          {"OnClick",
           For<TButton>([](TButton& b, auto& p, auto& ctx) { b.OnClick = Handler(p, ctx); })},
      });
}

}  // namespace ui::registry
