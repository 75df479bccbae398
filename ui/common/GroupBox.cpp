/*
 * Makes group boxes known to the form loader, which creates them through the function given here
 * and sets their caption.
 */
#include "common/ClassRegistry.h"
#include "ui/StdControls.h"

namespace ui::registry {

void RegisterGroupBox(Registry& registry) {
  registry.Register(
      TGroupBox::kClassName, TWinControl::kClassName, [] { return std::make_unique<TGroupBox>(); },
      {
          {"Caption",
           For<TGroupBox>([](TGroupBox& g, auto& p, auto& ctx) { g.SetCaption(String(p, ctx)); })},
      });
}

}  // namespace ui::registry
