// The form loader: the real description yields the real window; a broken one is refused
// with a message that names its line.
#include <QTest>
#include <stdexcept>

#include "TestMain.h"
#include "Unit1.h"
#include "form/FormText.h"
#include "ui/qt/Peer.h"

namespace {

// A form that loads whatever description it is given.
class TProbe : public TForm {
 public:
  static constexpr std::string_view kClassName = "TProbe";
  std::string_view ClassName() const override { return kClassName; }

  explicit TProbe(std::string_view description) { LoadFromDescription(description, "probe.form"); }

  std::vector<std::pair<std::string, TObject*>> calls;
  void Clicked(TObject* sender) { calls.emplace_back("Clicked", sender); }
  void Created(TObject* sender) { calls.emplace_back("Created", sender); }

  TNotifyEvent FindHandler(std::string_view name) override {
    static constexpr THandler<TProbe> kHandlers[] = {{"Clicked", &TProbe::Clicked},
                                                     {"Created", &TProbe::Created}};
    return Bind(this, kHandlers, name);
  }
};

}  // namespace

class FormLoaderTest : public QObject {
  Q_OBJECT

 private slots:
  void realDescriptionGivesTheTenComponents() {
    TForm1 form;
    const std::vector<std::pair<std::string, std::string_view>> expected = {
        {"GroupBox1", "TGroupBox"},    {"Edit1", "TEdit"},     {"Button1", "TButton"},
        {"GroupBox2", "TGroupBox"},    {"Memo1", "TMemo"},     {"GroupBox3", "TGroupBox"},
        {"Button2", "TButton"},        {"Button3", "TButton"}, {"OpenDialog1", "TOpenDialog"},
        {"SaveDialog1", "TSaveDialog"}};
    QCOMPARE(form.Components().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      QCOMPARE(form.Components()[i]->Name(), expected[i].first);
      QCOMPARE(form.Components()[i]->ClassName(), expected[i].second);
    }
    QCOMPARE(form.Edit1->Parent(), form.GroupBox1);
    QCOMPARE(form.Memo1->Parent(), form.GroupBox2);
    QCOMPARE(form.Button3->Parent(), form.GroupBox3);
  }

  void dialogSettingsComeFromTheDescription() {
    TForm1 form;
    QCOMPARE(form.OpenDialog1->Filter, std::string("*.cfg|*.cfg"));
    QCOMPARE(form.OpenDialog1->DefaultExt, std::string(".cfg*"));
    QCOMPARE(form.OpenDialog1->FileName, std::string());
    QVERIFY((form.OpenDialog1->Options ==
             std::set{TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing}));
    QCOMPARE(form.SaveDialog1->Filter, std::string("*.cfg|*.cfg"));
    QCOMPARE(form.SaveDialog1->DefaultExt, std::string(".cfg"));
    QCOMPARE(form.SaveDialog1->FileName, std::string("ZAdov"));
    QVERIFY((form.SaveDialog1->Options == std::set{TOpenOption::ofOverwritePrompt,
                                                   TOpenOption::ofHideReadOnly,
                                                   TOpenOption::ofEnableSizing}));
  }

  void eventsAreBoundByName() {
    TProbe form(
        "object P: TProbe\n"
        "  OnCreate = Created\n"
        "  object B: TButton\n"
        "    OnClick = Clicked\n"
        "  end\n"
        "end\n");
    QVERIFY(form.calls.empty());
    form.AfterConstruction();
    auto* button = dynamic_cast<TButton*>(form.FindComponent("B"));
    QVERIFY(button);
    button->Click();
    QCOMPARE(form.calls.size(), std::size_t(2));
    QCOMPARE(form.calls[0], std::make_pair(std::string("Created"), static_cast<TObject*>(&form)));
    QCOMPARE(form.calls[1], std::make_pair(std::string("Clicked"), static_cast<TObject*>(button)));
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
    QTest::newRow("unknown handler")
        << "object P: TProbe\n  object B: TButton\n    OnClick = Pressed\n  end\nend\n"
        << "probe.form:3: unknown handler 'Pressed' for OnClick of TProbe";
    QTest::newRow("other form's description") << "object Form1: TForm1\nend\n"
                                              << "probe.form:1: the description is of TForm1, "
                                                 "not of TProbe";
    QTest::newRow("control inside a dialog")
        << "object P: TProbe\n  object D: TOpenDialog\n    object B: TButton\n    end\n  end\nend\n"
        << "probe.form:3: control 'B' needs a control to hold it";
    QTest::newRow("cell height") << "object P: TProbe\n  Font.Height = 13\nend\n"
                                 << "probe.form:2: Font.Height must be negative (a character "
                                    "height)";
    QTest::newRow("other resolution") << "object P: TProbe\n  PixelsPerInch = 120\nend\n"
                                      << "probe.form:2: PixelsPerInch must be 96";
    QTest::newRow("reader fault") << "object P: TProbe\n  Caption = 'open\nend\n"
                                  << "probe.form:2: unterminated string";
  }
  void brokenDescriptionNamesItsLine() {
    QFETCH(QString, description);
    QFETCH(QString, message);
    try {
      TProbe form(description.toStdString());
      QFAIL("the description was accepted");
    } catch (const form::FormError& failure) {
      QCOMPARE(QString::fromUtf8(failure.what()), message);
    }
  }
};

TARNWICK_TEST_MAIN(FormLoaderTest)
#include "FormLoaderTest.moc"
