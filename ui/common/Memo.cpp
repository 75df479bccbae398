#include <algorithm>

#include "common/ClassRegistry.h"
#include "ui/Application.h"
#include "ui/StdControls.h"

void TMemo::SetCapacity(std::size_t capacity) { capacity_ = std::min(capacity, kMaxCapacity); }

void TMemo::Change() {
  if (!Loading() && OnChange) Application->HandleEvent(OnChange, this);
}

namespace ui::registry {

void RegisterMemo(Registry& registry) {
  registry.Register(
      TMemo::kClassName, TWinControl::kClassName, [] { return std::make_unique<TMemo>(); },
      {
          {"WordWrap",
           For<TMemo>([](TMemo& m, auto& p, auto& ctx) { m.SetWordWrap(Bool(p, ctx)); })},
          {"ScrollBars", For<TMemo>([](TMemo& m, auto& p, auto& ctx) {
             static const Names<TScrollStyle> kStyles{{"ssNone", TScrollStyle::ssNone},
                                                      {"ssHorizontal", TScrollStyle::ssHorizontal},
                                                      {"ssVertical", TScrollStyle::ssVertical},
                                                      {"ssBoth", TScrollStyle::ssBoth}};
             m.SetScrollBars(Ident(p, ctx, kStyles));
           })},
          {"WantReturns",
           For<TMemo>([](TMemo& m, auto& p, auto& ctx) { m.SetWantReturns(Bool(p, ctx)); })},
          {"WantTabs",
           For<TMemo>([](TMemo& m, auto& p, auto& ctx) { m.SetWantTabs(Bool(p, ctx)); })},
          {"ReadOnly",
           For<TMemo>([](TMemo& m, auto& p, auto& ctx) { m.SetReadOnly(Bool(p, ctx)); })},
          {"OnChange",
           For<TMemo>([](TMemo& m, auto& p, auto& ctx) { m.OnChange = Handler(p, ctx); })},
      });
}

}  // namespace ui::registry
