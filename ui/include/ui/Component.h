#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The root of the window class library's objects.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static constexpr std::string_view kClassName = "TObject";
  virtual std::string_view ClassName() const { return kClassName; }
};

// An event handler: it receives the object that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A named object that may own other components; an owner destroys what it owns,
// the last created first, before its own state goes.
class TComponent : public TObject {
 public:
  TComponent() = default;
  ~TComponent() override;

  static constexpr std::string_view kClassName = "TComponent";
  std::string_view ClassName() const override { return kClassName; }

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  const std::vector<TComponent*>& Components() const { return components_; }
  TComponent* FindComponent(std::string_view name) const;

  // Takes ownership of `component`; returns it.
  template <class T>
  T* InsertComponent(std::unique_ptr<T> component) {
    T* raw = component.get();
    Adopt(std::unique_ptr<TComponent>(std::move(component)));
    return raw;
  }

  // True while the component is being read from a stored description: it raises no events then.
  bool Loading() const { return loading_; }
  void SetLoading(bool loading) { loading_ = loading; }
  // Called once after the component's stored properties and children were applied.
  virtual void Loaded() {}

 protected:
  // Destroys the owned components now, the last created first.
  void DestroyComponents();

 private:
  void Adopt(std::unique_ptr<TComponent> component);

  std::string name_;
  std::vector<TComponent*> components_;
  std::vector<std::unique_ptr<TComponent>> owned_;
  bool loading_ = false;
};
