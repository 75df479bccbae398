#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Component.h"

namespace ui::detail {
// The toolkit's object behind a control; only the back end knows its inside.
struct Peer;
// Deletes a peer where it is whole: in the back end.
struct PeerDeleter {
  void operator()(Peer* peer) const;
};
using PeerPtr = std::unique_ptr<Peer, PeerDeleter>;
}  // namespace ui::detail

// Colours by the system role they stand for.
enum class TColor { clBtnFace, clWindow, clWindowText };

enum class TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };

struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = -11;  // negative: the character height in pixels at 96 pixels per inch
  TColor Color = TColor::clWindowText;
  std::vector<TFontStyle> Style;
};

class TWinControl;

// A visible control. Geometry is in pixels at 96 pixels per inch; the toolkit scales it
// with the screen's pixel ratio.
class TControl : public TComponent {
 public:
  ~TControl() override;

  static constexpr std::string_view kClassName = "TControl";
  std::string_view ClassName() const override { return kClassName; }

  TWinControl* Parent() const { return parent_; }
  void SetParent(TWinControl* parent);

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetBounds(int left, int top, int width, int height);

  bool Enabled() const;
  void SetEnabled(bool enabled);

  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int order) { tabOrder_ = order; }

  // Its own font once one was set, otherwise its parent's.
  TFont Font() const;
  void SetFont(const TFont& font);

  bool CanFocus() const;
  void SetFocus();

  // What the control does, in a few words: screen readers tell it as its description.
  const std::string& Hint() const { return hint_; }
  void SetHint(std::string_view hint);

  ui::detail::Peer& peer() const { return *peer_; }

 protected:
  explicit TControl(ui::detail::PeerPtr peer);

 private:
  friend class TWinControl;
  ui::detail::PeerPtr peer_;
  TWinControl* parent_ = nullptr;
  int tabOrder_ = 0;
  bool parentFont_ = true;
  TFont font_;
  std::string hint_;
};

// A control that holds other controls.
class TWinControl : public TControl {
 public:
  // Its controls stay, without a parent.
  ~TWinControl() override;

  static constexpr std::string_view kClassName = "TWinControl";
  std::string_view ClassName() const override { return kClassName; }

  // Direct children, in the order they were placed.
  const std::vector<TControl*>& Controls() const { return controls_; }
  // Direct children sorted by tab order, creation order breaking ties.
  std::vector<TControl*> TabOrdered() const;

  // Stops or resumes drawing the control; resuming repaints it.
  void SetRedraw(bool redraw);
  bool Redrawing() const;

 protected:
  using TControl::TControl;

 private:
  friend class TControl;
  std::vector<TControl*> controls_;
};

// Keeps a control from redrawing while it lives, and repaints it at its end on every path.
class TRedrawLock {
 public:
  explicit TRedrawLock(TWinControl& control) : control_(control) { control_.SetRedraw(false); }
  TRedrawLock(const TRedrawLock&) = delete;
  TRedrawLock& operator=(const TRedrawLock&) = delete;
  ~TRedrawLock() { control_.SetRedraw(true); }

 private:
  TWinControl& control_;
};
