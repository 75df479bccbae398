/*
 * Keeps the ownership of components and works out the order in which Tab visits a form's controls.
 * Adopt and DestroyComponents change owned_ and components_ together, so both hold the same
 * components in the same order. TabChain flattens the nested containers, sorting each one's
 * controls on their own.
 */
#include <algorithm>
#include <stdexcept>
#include <string>

#include "ui/Form.h"

TComponent::~TComponent() { DestroyComponents(); }

TComponent* TComponent::FindComponent(std::string_view name) const {
  for (TComponent* component : components_) {
    if (component->Name() == name) return component;
  }
  return nullptr;
}

void TComponent::Adopt(std::unique_ptr<TComponent> component) {
  component->owner_ = this;
  components_.push_back(component.get());
  owned_.push_back(std::move(component));
}

void TComponent::DestroyComponents() {
  while (!owned_.empty()) {
    // Last adopted goes first, and it leaves both lists before its destructor runs, so
    // FindComponent cannot return a component that is half destroyed.
    std::unique_ptr<TComponent> last = std::move(owned_.back());
    owned_.pop_back();
    components_.pop_back();
    last.reset();
  }
}

TFont TControl::Font() const { return parentFont_ && parent_ ? parent_->Font() : font_; }

std::vector<TControl*> TWinControl::TabOrdered() const {
  std::vector<TControl*> ordered = controls_;
  std::stable_sort(ordered.begin(), ordered.end(), [](const TControl* a, const TControl* b) {
    return a->TabOrder() < b->TabOrder();
  });
  return ordered;
}

namespace {

// A container with controls is replaced by them, an empty one stands for itself. An edit at 0, a
// group at 1 holding A and B, and a button at 2 give edit, A, B, button.
void AppendTabChain(const TWinControl& container, std::vector<TControl*>& chain) {
  for (TControl* control : container.TabOrdered()) {
    auto* inner = dynamic_cast<TWinControl*>(control);
    if (inner && !inner->Controls().empty()) {
      AppendTabChain(*inner, chain);
    } else {
      chain.push_back(control);
    }
  }
}

}  // namespace

std::vector<TControl*> TForm::TabChain() const {
  std::vector<TControl*> chain;
  AppendTabChain(*this, chain);
  return chain;
}

TNotifyEvent TForm::FindHandler(std::string_view) { return {}; }

void TForm::MissingComponent(std::string_view name, std::string_view className) const {
  throw std::logic_error(std::string(ClassName()) + " has no " + std::string(className) +
                         " named " + std::string(name));
}
