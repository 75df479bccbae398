#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Form.h"

// The program's application object: title, forms, the event loop and the failure report.
class TApplication : public TComponent {
 public:
  static constexpr std::string_view kClassName = "TApplication";
  std::string_view ClassName() const override { return kClassName; }

  TApplication();
  ~TApplication() override;

  // Starts the window toolkit. It is given the program's name and nothing of the command
  // line. Without a reachable display it says so on stderr and ends the program.
  void Initialize();

  void SetTitle(std::string title);

  // Creates a form owned by the application; the first one becomes the main form.
  // Its OnCreate runs once it and all its controls exist.
  template <class F>
  void CreateForm(F*& reference) {
    auto form = std::make_unique<F>();
    reference = form.get();
    AddForm(std::move(form));
    reference->AfterConstruction();
  }
  TForm* MainForm() const { return mainForm_; }

  // Shows the main form and handles events until it is closed.
  void Run();

  // The one boundary through which every handler is called: what it throws is reported
  // and goes no further.
  void HandleEvent(const TNotifyEvent& handler, TObject* sender);
  // Reports a failure caught anywhere: memory running short reads as a text too large for
  // the memo. Never throws; the program goes on.
  void ReportFailure(std::exception_ptr failure) noexcept;
  // The failure report: a modal error box captioned with the title. With the reserve given
  // back while it shows; where not even that leaves room for the box, the message goes to
  // stderr instead.
  void ShowException(const std::exception& failure) noexcept;

  // Destroys the forms and stops the window toolkit; Run does it when the loop ends.
  void Shutdown();

 private:
  void AddForm(std::unique_ptr<TForm> form);
  void ApplyResources();

  // The back end's state of the toolkit, deleted where it is whole: in the back end.
  struct Toolkit;
  struct ToolkitDeleter {
    void operator()(Toolkit* toolkit) const;
  };
  std::unique_ptr<Toolkit, ToolkitDeleter> toolkit_;
  std::string title_;
  TForm* mainForm_ = nullptr;
};

// The program's application object. It is made before main and no static destructor ends
// it: a toolkit may end the process from inside its event loop (Qt's X11 platform calls exit
// when the display goes away), and forms destroyed by a static destructor would then outlive
// the toolkit they belong to. The program's entry deletes it once Run has returned.
extern TApplication* Application;
