/*
 * Sends a program's click the same way as a user's: Click passes it to the toolkit, and Pressed
 * raises OnClick through the application. The registration adds Caption and OnClick to what
 * TWinControl offers.
 */
#include "common/BackEnd.h"
#include "common/ClassRegistry.h"
#include "ui/Application.h"
#include "ui/StdControls.h"

void TButton::Click() {
  // A disabled button ignores the call.
  if (Enabled()) ui::backend::PressButton(*this);
}

// A press while the form loads raises nothing.
void TButton::Pressed() {
  if (!Loading() && OnClick) Application->HandleEvent(OnClick, this);
}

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
