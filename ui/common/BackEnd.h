#pragma once

// The toolkit calls that each back end supplies. The logic of the window classes is written
// once, in ui/common, and reaches the toolkit only through these.
#include <string>

#include "ui/Form.h"
#include "ui/StdControls.h"

namespace ui::backend {

// The control's toolkit object goes into its new parent's; none takes it out of every window.
void Reparent(TControl& control, TWinControl* parent);
// The control is going: no message of the toolkit reaches it from here on.
void Release(TControl& control);
// The control shows the font that Font() gives it, its colour included; so do the controls
// inside it that follow it.
void ApplyFont(TControl& control);
// The control's hint reaches screen readers, where the toolkit tells them one.
void ApplyHint(TControl& control);
// The form's frame: its border style and icons, around the client size asked for.
void ApplyFrame(TForm& form, int clientWidth, int clientHeight);
// The form's window in the middle of the work area of its screen.
void CentreOnScreen(TForm& form);
// The form's window, frame included, moved just enough to lie whole in the work area of its
// screen; left where it is when it already does.
void KeepOnScreen(TForm& form);
// Shows the main form and handles events until it is closed.
void RunMainForm(TForm& form);
// The application's title, once the toolkit runs, where the toolkit shows it.
void ShowTitle(const std::string& title);
// Presses the button through the toolkit, which reports the press as the user's are.
void PressButton(TButton& button);
// The height of a line of the control's font, in pixels at 96 per inch; 0 when it cannot be
// measured.
int FontTextHeight(const TControl& control);

}  // namespace ui::backend

namespace ui {

// The control that a window starts with the focus on: the first in tab order that can take
// it; none when no control can.
TControl* FirstFocusable(const TForm& form);
// A window placed in the middle of the screen is put there when it is about to show; one at
// its stored place stays there where the screen holds it whole.
void PlaceOnScreen(TForm& form);

}  // namespace ui
