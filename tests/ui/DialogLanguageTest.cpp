// The toolkit's file dialogs speak the user's language: under a French locale their labels
// and buttons are the toolkit's French ones, as the program's own messages are French.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "FirstFileDialog.h"
#include "FormFixture.h"
#include "TestMain.h"

namespace {

// The texts that a shown file dialog gives its user.
struct DialogTexts {
  QString lookIn, fileName, fileType, accept, cancel;
};

// Runs `execute` and reads the first file dialog shown, then cancels it.
DialogTexts Read(const std::function<bool()>& execute) {
  DialogTexts texts;
  LookAtFirstFileDialog(execute, [&](QFileDialog& dialog) {
    auto label = [&](const char* name) {
      auto* widget = dialog.findChild<QLabel*>(name);
      return widget ? widget->text() : QString();
    };
    texts.lookIn = label("lookInLabel");
    texts.fileName = label("fileNameLabel");
    texts.fileType = label("fileTypeLabel");
    if (auto* box = dialog.findChild<QDialogButtonBox*>("buttonBox")) {
      if (QPushButton* button = box->button(QDialogButtonBox::Open)) texts.accept = button->text();
      if (QPushButton* button = box->button(QDialogButtonBox::Save)) texts.accept = button->text();
      if (QPushButton* button = box->button(QDialogButtonBox::Cancel))
        texts.cancel = button->text();
    }
  });
  return texts;
}

}  // namespace

class DialogLanguageTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TForm1> form;

 private slots:
  void initTestCase() {
    form = ShowMainWindow();
    QVERIFY(form);
  }
  void cleanupTestCase() { form.reset(); }

  void dialogs_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<QStringList>("french");
    QTest::addColumn<QStringList>("english");
    // Look in, file name, file type, the accepting button, cancel.
    QTest::newRow("open") << false
                          << QStringList{"Voir dans :", "&Nom de fichier :", "Fichiers de type :",
                                         "&Ouvrir", "Annuler"}
                          << QStringList{"Look in:", "File &name:", "Files of type:", "&Open",
                                         "Cancel"};
    QTest::newRow("save") << true
                          << QStringList{"Voir dans :", "&Nom de fichier :", "Fichiers de type :",
                                         "&Enregistrer", "Annuler"}
                          << QStringList{"Look in:", "File &name:", "Files of type:", "&Save",
                                         "Cancel"};
  }
  void dialogs() {
    QFETCH(bool, save);
    QFETCH(QStringList, french);
    QFETCH(QStringList, english);
    const DialogTexts texts =
        Read([&] { return save ? form->SaveDialog1->Execute() : form->OpenDialog1->Execute(); });
    const QStringList shown{texts.lookIn, texts.fileName, texts.fileType, texts.accept,
                            texts.cancel};
    // The run under a French locale is the one this is about; under any other the toolkit's
    // own English stays.
    QCOMPARE(shown, QLocale().language() == QLocale::French ? french : english);
  }
};

TARNWICK_TEST_MAIN(DialogLanguageTest)
#include "DialogLanguageTest.moc"
