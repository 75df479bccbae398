#include "common/ClassRegistry.h"
#include "ui/StdControls.h"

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
