// The form loader on small descriptions of its own: nesting, each kind of property, and each
// fault refused with a message that names its line.
#include <QAccessible>
#include <QApplication>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <stdexcept>

#include "TestMain.h"
#include "common/ClassRegistry.h"
#include "form/FormText.h"
#include "ui/Dialogs.h"
#include "ui/Form.h"
#include "ui/StdControls.h"
#include "ui/qt/Peer.h"

using ui::qt::Widget;

namespace {

// A form that loads whatever description it is given.
class TProbe : public TForm {
 public:
  // The first line of a description has to name this class: "object P: TProbe" loads, while
  // "object Form1: TForm1" is refused with a message that quotes both names.
  static constexpr std::string_view kClassName = "TProbe";
  std::string_view ClassName() const override { return kClassName; }

  // Loading runs in the body of TProbe's own constructor, where virtual calls already reach the
  // overrides of ClassName and FindHandler; from the base's constructor they would reach the
  // base's versions. The second argument is the name that opens each fault message, as in
  // "probe.form:2: ...". A fault leaves by exception, so no half-loaded form remains.
  explicit TProbe(std::string_view description) { LoadFromDescription(description, "probe.form"); }

  // One entry per handler call, in the order of the calls, with the sender, so that a test can
  // check which event fired, for whom and when.
  std::vector<std::pair<std::string, TObject*>> calls;
  void Clicked(TObject* sender) { calls.emplace_back("Clicked", sender); }
  void Created(TObject* sender) { calls.emplace_back("Created", sender); }

  // Turns the handler name written in a description into an event bound to this form. A name
  // outside the table, such as 'Pressed', makes the loader refuse the description.
  TNotifyEvent FindHandler(std::string_view name) override {
    static constexpr THandler<TProbe> kHandlers[] = {{"Clicked", &TProbe::Clicked},
                                                     {"Created", &TProbe::Created}};
    return Bind(this, kHandlers, name);
  }
};

}  // namespace

// Each test builds its own form or registry as a local, so no state passes from one test to the
// next. A slot whose name ends in _data fills the rows for the slot of the same name without the
// ending, and Qt Test runs that slot once per row.
class FormLoaderTest : public QObject {
  Q_OBJECT

 private slots:
  // Each object goes into the object around it: controls into their container's controls,
  // in order, every component into the form's components.
  void nestingPlacesEachControlInItsContainer() {
    // G holds E and H, H holds B, and M and D stand beside G. Each "end" closes the innermost open
    // object, so B lies two containers deep.
    TProbe form(
        "object P: TProbe\n"
        "  object G: TGroupBox\n"
        "    object E: TEdit\n"
        "    end\n"
        "    object H: TGroupBox\n"
        "      object B: TButton\n"
        "      end\n"
        "    end\n"
        "  end\n"
        "  object M: TMemo\n"
        "  end\n"
        "  object D: TSaveDialog\n"
        "  end\n"
        "end\n");
    // The order is that of the "object" lines: a container comes before its contents, and the
    // contents before the container's next sibling.
    const std::vector<std::pair<std::string, std::string_view>> expected = {
        {"G", "TGroupBox"}, {"E", "TEdit"}, {"H", "TGroupBox"},
        {"B", "TButton"},   {"M", "TMemo"}, {"D", "TSaveDialog"}};
    // A failed comparison ends the test here, so the loop below cannot index past the end of a
    // shorter list.
    QCOMPARE(form.Components().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      QCOMPARE(form.Components()[i]->Name(), expected[i].first);
      QCOMPARE(form.Components()[i]->ClassName(), expected[i].second);
    }
    // The cast gives null both for a missing component and for one of another class; the check
    // after the casts stops the test before any of them is used.
    auto* g = dynamic_cast<TGroupBox*>(form.FindComponent("G"));
    auto* h = dynamic_cast<TGroupBox*>(form.FindComponent("H"));
    auto* e = dynamic_cast<TEdit*>(form.FindComponent("E"));
    auto* b = dynamic_cast<TButton*>(form.FindComponent("B"));
    auto* m = dynamic_cast<TMemo*>(form.FindComponent("M"));
    QVERIFY(g && h && e && b && m);
    // Only direct children count: E, H and B are missing here because they sit deeper, and D
    // because a dialog is a component but not a control. The parentheses around the vector keep
    // the preprocessor from splitting the macro's argument at the comma inside the braces.
    QCOMPARE(form.Controls(), (std::vector<TControl*>{g, m}));
    QCOMPARE(g->Controls(), (std::vector<TControl*>{e, h}));
    QCOMPARE(h->Controls(), (std::vector<TControl*>{b}));
    QCOMPARE(b->Parent(), h);
    // The Qt widgets have to form the same tree as the controls, since Qt places and clips a child
    // within its parent widget.
    QCOMPARE(Widget(*b)->parentWidget(), Widget(*h));
    QCOMPARE(Widget(*e)->parentWidget(), Widget(*g));
    QCOMPARE(Widget(*m)->parentWidget(), Widget(form));
  }

  // A container that goes before its controls leaves them without a parent.
  void controlsOutliveTheirContainer() {
    // The box is on the heap so that it can be destroyed while the button still lives. If its
    // destruction left the button's parent pointer in place, Parent() would return a dangling
    // address.
    auto box = std::make_unique<TGroupBox>();
    TButton button;
    button.SetParent(box.get());
    QCOMPARE(box->Controls(), std::vector<TControl*>{&button});
    box.reset();
    QCOMPARE(button.Parent(), nullptr);
  }

  // Numbers, quoted texts, names, truth values and sets, on the class that declares them and
  // on the classes built on it.
  void propertiesOfEachKindAreApplied() {
    // B alone gives a TabOrder, E alone sets AutoSize, and only the form has Font lines; the
    // checks below depend on these differences. The doubled quote in 'Va l''à' stands for a single
    // one inside the text.
    TProbe form(
        "object P: TProbe\n"
        "  Caption = 'Probe'\n"
        "  ClientWidth = 200\n"
        "  ClientHeight = 150\n"
        "  BorderStyle = bsDialog\n"
        "  BorderIcons = [biSystemMenu, biMinimize]\n"
        "  Font.Name = 'Serif'\n"
        "  Font.Height = -14\n"
        "  Font.Style = [fsBold, fsItalic]\n"
        "  object B: TButton\n"
        "    Left = 4\n"
        "    Top = 6\n"
        "    Width = 50\n"
        "    Height = 20\n"
        "    Caption = 'Go'\n"
        "    Hint = 'Va l''à'\n"
        "    Enabled = False\n"
        "    TabOrder = 1\n"
        "  end\n"
        "  object E: TEdit\n"
        "    Top = 30\n"
        "    Height = 33\n"
        "    AutoSize = False\n"
        "    Text = 'abc'\n"
        "  end\n"
        "  object M: TMemo\n"
        "    WordWrap = False\n"
        "    ScrollBars = ssVertical\n"
        "    WantTabs = True\n"
        "    WantReturns = False\n"
        "    ReadOnly = True\n"
        "  end\n"
        "  object S: TSaveDialog\n"
        "    Filter = 'A|*.a'\n"
        "    DefaultExt = 'a'\n"
        "    FileName = 'x.a'\n"
        "    Options = [ofFileMustExist, ofOverwritePrompt]\n"
        "  end\n"
        "end\n");
    QWidget* window = Widget(form);
    QCOMPARE(form.Caption(), std::string("Probe"));
    // Equal minimum and maximum sizes fix the window at the described client size, so the user
    // cannot resize it.
    QCOMPARE(window->minimumSize(), QSize(200, 150));
    QCOMPARE(window->maximumSize(), QSize(200, 150));
    QCOMPARE(form.BorderStyle(), TFormBorderStyle::bsDialog);
    // A dialog frame has no minimise button, whatever the icons say.
    QVERIFY(window->windowFlags() & Qt::WindowSystemMenuHint);
    QVERIFY(!(window->windowFlags() & Qt::WindowMinimizeButtonHint));

    auto* b = dynamic_cast<TButton*>(form.FindComponent("B"));
    auto* e = dynamic_cast<TEdit*>(form.FindComponent("E"));
    auto* m = dynamic_cast<TMemo*>(form.FindComponent("M"));
    auto* s = dynamic_cast<TSaveDialog*>(form.FindComponent("S"));
    QVERIFY(b && e && m && s);
    QCOMPARE(Widget(*b)->geometry(), QRect(4, 6, 50, 20));
    QCOMPARE(b->Caption(), std::string("Go"));
    QCOMPARE(b->Hint(), std::string("Va l'à"));
    // The hint also has to reach the widget's accessible description, where assistive tools read
    // it.
    QCOMPARE(QAccessible::queryAccessibleInterface(Widget(*b))->text(QAccessible::Description),
             QString("Va l'à"));
    QVERIFY(!b->Enabled());
    // Without AutoSize the height stays as stored.
    QCOMPARE(Widget(*e)->geometry().top(), 30);
    QCOMPARE(Widget(*e)->height(), 33);
    QCOMPARE(e->Text(), std::string("abc"));
    QVERIFY(!m->WordWrap());
    QCOMPARE(m->ScrollBars(), TScrollStyle::ssVertical);
    QVERIFY(m->WantTabs());
    QVERIFY(!m->WantReturns());
    QVERIFY(m->ReadOnly());
    // Tab order first, creation order between equals.
    QCOMPARE(form.TabChain(), (std::vector<TControl*>{e, m, b}));

    // The font reaches the controls that have none of their own.
    for (QWidget* w : {window, Widget(*b), Widget(*m)}) {
      QCOMPARE(w->font().family(), QString("Serif"));
      // A negative Font.Height is a character height in pixels, so -14 gives a pixel size of 14.
      QCOMPARE(w->font().pixelSize(), 14);
      QVERIFY(w->font().bold() && w->font().italic());
      QVERIFY(!w->font().underline() && !w->font().strikeOut());
    }

    // A save dialog takes the properties of the open dialog.
    QCOMPARE(s->Filter, std::string("A|*.a"));
    QCOMPARE(s->DefaultExt, std::string("a"));
    QCOMPARE(s->FileName, std::string("x.a"));
    // Equality, not mere membership: the set from the description must be the whole set, with no
    // default option left in it.
    QVERIFY((s->Options == std::set{TOpenOption::ofFileMustExist, TOpenOption::ofOverwritePrompt}));
  }

  // Designed: where Left and Top put it. Screen centre: as far from the left edge of the work
  // area as from the right, and from the top as from the bottom.
  void positionPlacesTheWindow_data() {
    QTest::addColumn<QString>("position");
    QTest::newRow("designed") << "poDesigned";
    QTest::newRow("screen centre") << "poScreenCenter";
  }
  void positionPlacesTheWindow() {
    QFETCH(QString, position);
    // The joined text is a temporary that lives only until the constructor returns, so the loaded
    // form must not keep views into it.
    TProbe form(
        "object P: TProbe\n"
        "  Left = 30\n"
        "  Top = 40\n"
        "  ClientWidth = 200\n"
        "  ClientHeight = 100\n"
        "  Position = " +
        position.toStdString() + "\nend\n");
    QWidget* window = Widget(form);
    form.Show();
    // The size of the frame is known only once the window system has shown the window, so the
    // geometry is read after this wait.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect frame = window->frameGeometry();
    if (position == "poDesigned") {
      // Left and Top place the outer frame with its title bar, not the client area inside it.
      QCOMPARE(frame.topLeft(), QPoint(30, 40));
      return;
    }
    const QRect area = window->screen()->availableGeometry();
    // Makes the two positions distinguishable: with more than 60 spare pixels across and 80 down,
    // a centred window lies more than 30 from the left and 40 from the top of the area. A frame
    // 200 wide needs an area wider than 260.
    QVERIFY(area.width() > frame.width() + 60 && area.height() > frame.height() + 80);
    // An odd remainder cannot be split evenly: 601 spare pixels give gaps of 300 and 301, hence
    // the tolerance of 1.
    QVERIFY(std::abs((frame.left() - area.left()) - (area.right() - frame.right())) <= 1);
    QVERIFY(std::abs((frame.top() - area.top()) - (area.bottom() - frame.bottom())) <= 1);
  }

  // The font's colour is the text colour of the active and inactive window, on the control
  // and on those that follow its font; the system's window text leaves each kind of text in
  // its own colour; disabled text stays greyed.
  void fontColourIsTheTextColour_data() {
    QTest::addColumn<QString>("color");
    QTest::addColumn<int>("role");
    // Each row pairs a colour name with the palette role that holds the same system colour. The
    // role travels as an int and is cast back in the test.
    QTest::newRow("window") << "clWindow" << int(QPalette::Base);
    QTest::newRow("button face") << "clBtnFace" << int(QPalette::Button);
  }
  void fontColourIsTheTextColour() {
    QFETCH(QString, color);
    QFETCH(int, role);
    // B has no font line and must follow the form; E sets its own colour and must not.
    TProbe form(
        "object P: TProbe\n"
        "  Font.Color = " +
        color.toStdString() +
        "\n"
        "  object B: TButton\n"
        "  end\n"
        "  object E: TEdit\n"
        "    Font.Color = clWindowText\n"
        "  end\n"
        "end\n");
    const QPalette system = QApplication::palette();
    const auto colour = static_cast<QPalette::ColorRole>(role);
    const QPalette form_ = Widget(form)->palette();
    const QPalette button = Widget(*dynamic_cast<TControl*>(form.FindComponent("B")))->palette();
    const QPalette edit = Widget(*dynamic_cast<TControl*>(form.FindComponent("E")))->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      for (QPalette::ColorRole text :
           {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        // If the two system colours were equal, the comparisons below would pass even with the
        // font's colour ignored, so such a palette fails the test instead.
        QVERIFY2(system.color(group, colour) != system.color(group, text),
                 "the system's colours do not tell the two apart");
        QCOMPARE(form_.color(group, text), system.color(group, colour));
        QCOMPARE(button.color(group, text), system.color(group, colour));
        // The edit is compared role by role: clWindowText must not paint all three text roles in
        // one colour.
        QCOMPARE(edit.color(group, text), system.color(group, text));
      }
    }
    QCOMPARE(form_.color(QPalette::Disabled, QPalette::Text),
             system.color(QPalette::Disabled, QPalette::Text));
  }

  void eventsAreBoundByName() {
    TProbe form(
        "object P: TProbe\n"
        "  OnCreate = Created\n"
        "  object B: TButton\n"
        "    OnClick = Clicked\n"
        "  end\n"
        "end\n");
    // Loading only binds the events. OnCreate fires later, in AfterConstruction, when all the
    // controls exist.
    QVERIFY(form.calls.empty());
    form.AfterConstruction();
    auto* button = dynamic_cast<TButton*>(form.FindComponent("B"));
    QVERIFY(button);
    button->Click();
    QCOMPARE(form.calls.size(), std::size_t(2));
    // The sender is the object whose event fired, not the form that owns the handler. The casts
    // give both pairs the same type, which QCOMPARE needs.
    QCOMPARE(form.calls[0], std::make_pair(std::string("Created"), static_cast<TObject*>(&form)));
    QCOMPARE(form.calls[1], std::make_pair(std::string("Clicked"), static_cast<TObject*>(button)));
  }

  // A class finds its base's properties; a base registered after the class built on it, or a
  // class registered twice, is a fault of the program, refused at once.
  void registryKeepsEachClassOnceAfterItsBase() {
    using ui::registry::Registry;
    // A registry of its own keeps these made-up classes, and the refused ones, out of the registry
    // the program uses.
    Registry registry;
    // TBase has no base and no creator; it serves only to hand its property down. The arguments
    // are name, base, creator and properties.
    registry.Register("TBase", {}, {}, {{"Size", {}}});
    registry.Register("TDerived", "TBase", [] { return std::make_unique<TComponent>(); },
                      {{"Shape", {}}});
    const ui::registry::ClassInfo* derived = registry.Find("TDerived");
    QVERIFY(derived && derived->create);
    QVERIFY(derived->Find("Size") && derived->Find("Shape"));
    // The search goes from a class up to its base and not down: TDerived finds Size, but TBase
    // does not find Shape.
    QVERIFY(!registry.Find("TBase")->Find("Shape"));
    QCOMPARE(registry.Find("TOther"), nullptr);
    // Each pair has one fault only: TDerived names a base that is registered, so just the repeat
    // is wrong, and TLate is new, so just its base is.
    const std::pair<std::string_view, std::string_view> faults[] = {{"TDerived", "TBase"},
                                                                    {"TLate", "TMissing"}};
    const std::string messages[] = {"TDerived is registered twice",
                                    "TLate is registered before its base TMissing"};
    for (std::size_t i = 0; i < std::size(faults); ++i) {
      try {
        registry.Register(faults[i].first, faults[i].second, {}, {});
        QFAIL("the registration was accepted");
      } catch (const std::logic_error& failure) {
        QCOMPARE(std::string(failure.what()), messages[i]);
      }
    }
    // A refused registration must leave no entry behind.
    QCOMPARE(registry.Find("TLate"), nullptr);
  }

  void brokenDescriptionNamesItsLine_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown class") << "object P: TProbe\n  object B: TSlider\n  end\nend\n"
                                   << "probe.form:2: unknown class 'TSlider'";
    QTest::newRow("form class placed inside") << "object P: TProbe\n  object F: TForm\n  end\nend\n"
                                              << "probe.form:2: unknown class 'TForm'";
    QTest::newRow("unknown property") << "object P: TProbe\n  Colour = clBtnFace\nend\n"
                                      << "probe.form:2: unknown property 'Colour' of TProbe";
    QTest::newRow("property of another class")
        << "object P: TProbe\n  object E: TEdit\n    Caption = 'x'\n  end\nend\n"
        << "probe.form:3: unknown property 'Caption' of TEdit";
    // The quotes decide the kind of a value, not its content: '8' is a text although it holds only
    // a digit.
    QTest::newRow("text for a number") << "object P: TProbe\n  Left = '8'\nend\n"
                                       << "probe.form:2: Left needs a number";
    QTest::newRow("number for a text")
        << "object P: TProbe\n  object B: TButton\n    Caption = 5\n  end\nend\n"
        << "probe.form:3: Caption needs a quoted text";
    QTest::newRow("unknown name") << "object P: TProbe\n  BorderStyle = bsRound\nend\n"
                                  << "probe.form:2: unknown value 'bsRound' for BorderStyle";
    QTest::newRow("not a truth value")
        << "object P: TProbe\n  object B: TButton\n    Enabled = Yes\n  end\nend\n"
        << "probe.form:3: unknown value 'Yes' for Enabled";
    QTest::newRow("unknown set member")
        << "object P: TProbe\n  BorderIcons = [biSystemMenu, biClose]\nend\n"
        << "probe.form:2: unknown value 'biClose' in BorderIcons";
    // The message names TProbe, not TButton, because handlers are looked up in the form that is
    // being loaded.
    QTest::newRow("unknown handler")
        << "object P: TProbe\n  object B: TButton\n    OnClick = Pressed\n  end\nend\n"
        << "probe.form:3: unknown handler 'Pressed' for OnClick of TProbe";
    QTest::newRow("other form's description") << "object Form1: TForm1\nend\n"
                                              << "probe.form:1: the description is of TForm1, "
                                                 "not of TProbe";
    // The fault is reported at the button's line, 3, and not at that of the dialog around it.
    QTest::newRow("control inside a dialog")
        << "object P: TProbe\n  object D: TOpenDialog\n    object B: TButton\n    end\n  end\nend\n"
        << "probe.form:3: control 'B' needs a control to hold it";
    QTest::newRow("cell height") << "object P: TProbe\n  Font.Height = 13\nend\n"
                                 << "probe.form:2: Font.Height must be negative (a character "
                                    "height)";
    QTest::newRow("other resolution") << "object P: TProbe\n  PixelsPerInch = 120\nend\n"
                                      << "probe.form:2: PixelsPerInch must be 96";
    QTest::newRow("text for a name") << "object P: TProbe\n  BorderStyle = 'bsSingle'\nend\n"
                                     << "probe.form:2: BorderStyle needs a name";
    QTest::newRow("name for a set") << "object P: TProbe\n  BorderIcons = biSystemMenu\nend\n"
                                    << "probe.form:2: BorderIcons needs a set [...]";
    QTest::newRow("number out of range") << "object P: TProbe\n  Left = 100001\nend\n"
                                         << "probe.form:2: Left is out of range";
    QTest::newRow("text for a handler") << "object P: TProbe\n  OnCreate = 'Created'\nend\n"
                                        << "probe.form:2: OnCreate needs a handler name";
    QTest::newRow("unknown position") << "object P: TProbe\n  Position = poDefault\nend\n"
                                      << "probe.form:2: unknown value 'poDefault' for Position";
    QTest::newRow("unknown font colour")
        << "object P: TProbe\n  object B: TButton\n    Font.Color = clRed\n  end\nend\n"
        << "probe.form:3: unknown value 'clRed' for Font.Color";
    QTest::newRow("unknown character set")
        << "object P: TProbe\n  Font.Charset = OEM_CHARSET\nend\n"
        << "probe.form:2: unknown value 'OEM_CHARSET' for "
           "Font.Charset";
    QTest::newRow("text for the text height") << "object P: TProbe\n  TextHeight = '13'\nend\n"
                                              << "probe.form:2: TextHeight needs a number";
    QTest::newRow("reader fault") << "object P: TProbe\n  Caption = 'open\nend\n"
                                  << "probe.form:2: unterminated string";
  }
  void brokenDescriptionNamesItsLine() {
    QFETCH(QString, description);
    QFETCH(QString, message);
    try {
      // The constructor itself must throw; if it returns, the next line fails the test.
      TProbe form(description.toStdString());
      QFAIL("the description was accepted");
    } catch (const form::FormError& failure) {
      // The whole message is compared, so a change to a message's wording in the loader needs the
      // same change in the rows above.
      QCOMPARE(QString::fromUtf8(failure.what()), message);
    }
  }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so the generated moc
// code has to be included below, after the class definition it refers to.
TARNWICK_TEST_MAIN(FormLoaderTest)
#include "FormLoaderTest.moc"
