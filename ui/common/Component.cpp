/*
 * Owns child components in two lists that Adopt and DestroyComponents change in step: owned_ keeps
 * them alive, components_ serves FindComponent, and the last adopted is destroyed first.
 */
#include "ui/Component.h"

TComponent::~TComponent() { DestroyComponents(); }

TComponent* TComponent::FindComponent(std::string_view name) const {
  for (TComponent* component : components_) {
    if (component->Name() == name) return component;
  }
  return nullptr;
}

void TComponent::Adopt(std::unique_ptr<TComponent> component) {
  components_.push_back(component.get());
  owned_.push_back(std::move(component));
}

void TComponent::DestroyComponents() {
  while (!owned_.empty()) {
    std::unique_ptr<TComponent> last = std::move(owned_.back());
    owned_.pop_back();
    components_.pop_back();
    last.reset();
  }
}
