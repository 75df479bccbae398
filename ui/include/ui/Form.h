#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "ui/Control.h"

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
enum class TPosition { poDesigned, poScreenCenter };

// One handler of a form, bound by the name that its stored description uses.
template <class F>
struct THandler {
  std::string_view name;
  void (F::*method)(TObject* Sender);
};

// A top-level window. Its controls, settings and handler bindings come from its stored
// description, read by the form loader; no code builds or moves a control.
class TForm : public TWinControl {
 public:
  TForm();
  ~TForm() override;

  static constexpr std::string_view kClassName = "TForm";
  std::string_view ClassName() const override { return kClassName; }

  std::string Caption() const;
  void SetCaption(std::string_view caption);

  // The window's position on the screen, outer frame included.
  void SetPosition(int left, int top);
  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientSize(int width, int height);

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  const std::set<TBorderIcon>& BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(std::set<TBorderIcon> icons);
  void SetColor(TColor color);
  // Where the window goes when it shows: where Left and Top put it, or in the middle of the
  // screen's work area.
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }

  TNotifyEvent OnCreate;
  // Runs OnCreate once the form and all its controls exist.
  void AfterConstruction();

  // The handler of this form that its description names; empty when there is none.
  virtual TNotifyEvent FindHandler(std::string_view name);

  void Show();
  void Close();
  bool Visible() const;
  // The control that has, or will get when the window is activated, the keyboard focus.
  TControl* ActiveControl() const;
  // Controls in keyboard (Tab) order, nested controls in their container's place.
  std::vector<TControl*> TabChain() const;
  void Loaded() override;

 protected:
  // Reads the stored description `text` (named `source` in messages) into this form.
  void LoadFromDescription(std::string_view text, std::string_view source);

  // Binds a handler of `table` by name.
  template <class F, std::size_t N>
  static TNotifyEvent Bind(F* form, const THandler<F> (&table)[N], std::string_view name) {
    for (const auto& entry : table) {
      if (entry.name == name) {
        return [form, method = entry.method](TObject* sender) { (form->*method)(sender); };
      }
    }
    return {};
  }

  // The owned component called `name`, which must be a T; throws otherwise.
  template <class T>
  T* Component(std::string_view name) const {
    T* found = dynamic_cast<T*>(FindComponent(name));
    if (!found) MissingComponent(name, T::kClassName);
    return found;
  }

 private:
  [[noreturn]] void MissingComponent(std::string_view name, std::string_view className) const;
  void ApplyWindowFlags();

  // The client size asked for; a fixed border holds the window to it.
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
  std::set<TBorderIcon> borderIcons_{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize,
                                     TBorderIcon::biMaximize};
  TPosition position_ = TPosition::poDesigned;
};
