// The file dialogs open large enough to read a name of 40 characters, its size and its date
// in full, and never larger than the screen's free area.
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <functional>

#include "FirstFileDialog.h"
#include "FormFixture.h"
#include "TestMain.h"

// What the dialog looked like once it was shown.
struct ShownDialog {
  QSize size;
  QSize minimum;
  QRect available;
  bool detailView = false;
  int nameColumn = 0, sizeColumn = 0, dateColumn = 0;
  int columnsLength = 0, viewportWidth = 0;
  int averageCharWidth = 0, iconWidth = 0;
  QString sizeText, dateText;
  int nameTextWidth = 0, sizeTextWidth = 0, dateTextWidth = 0;
};

class FileDialogSizeTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TForm1> form;
  QTemporaryDir settings;

  // Runs `execute` and records the first file dialog that is shown, then cancels it.
  static ShownDialog Measure(const std::function<bool()>& execute) {
    ShownDialog shown;
    const bool seen = LookAtFirstFileDialog(execute, [&](QFileDialog& dialog) {
      auto* view = dialog.findChild<QTreeView*>("treeView");
      shown.size = dialog.size();
      shown.minimum = dialog.minimumSizeHint();
      shown.available = dialog.screen()->availableGeometry();
      shown.detailView = view && view->isVisible();
      if (view) {
        const QHeaderView* header = view->header();
        const QFontMetrics metrics(view->font());
        shown.nameColumn = header->sectionSize(0);
        shown.sizeColumn = header->sectionSize(1);
        shown.dateColumn = header->sectionSize(3);
        shown.columnsLength = header->length();
        shown.viewportWidth = view->viewport()->width();
        shown.averageCharWidth = metrics.averageCharWidth();
        shown.iconWidth = view->iconSize().isValid()
                              ? view->iconSize().width()
                              : view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
        shown.sizeText = QLocale::system().formattedDataSize(1073731174LL);
        shown.dateText = QLocale::system().toString(
            QDateTime(QDate(2026, 12, 28), QTime(22, 58, 58)), QLocale::ShortFormat);
        // A name of 40 characters as a user writes one.
        shown.nameTextWidth =
            metrics.horizontalAdvance(QString("server-settings-for-the-second-site1.cfg"));
        shown.sizeTextWidth = metrics.horizontalAdvance(shown.sizeText);
        shown.dateTextWidth = metrics.horizontalAdvance(shown.dateText);
      }
    });
    return seen ? shown : ShownDialog{};
  }

 private slots:
  // The dialog keeps its last folder and layout in the user's settings: the test keeps its
  // own, so that nothing saved by another run sizes the dialog.
  void initTestCase() {
    QVERIFY(settings.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    form = ShowMainWindow();
    QVERIFY(form);
  }

  void cleanupTestCase() { form.reset(); }

  void dialogs_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
  }

  void dialogs() {
    QFETCH(bool, save);
    const ShownDialog shown =
        Measure([&] { return save ? form->SaveDialog1->Execute() : form->OpenDialog1->Execute(); });
    QVERIFY2(shown.size.isValid(), "no file dialog was shown");
    QVERIFY(shown.detailView);

    // The columns hold what they show, and the list shows them all without scrolling.
    QVERIFY2(shown.nameColumn >=
                 std::max(40 * shown.averageCharWidth, shown.nameTextWidth) + shown.iconWidth,
             qPrintable(QString("name column %1 for characters %2 wide and %3 for a name")
                            .arg(shown.nameColumn)
                            .arg(shown.averageCharWidth)
                            .arg(shown.nameTextWidth)));
    QVERIFY2(shown.sizeColumn > shown.sizeTextWidth, qPrintable(shown.sizeText));
    QVERIFY2(shown.dateColumn > shown.dateTextWidth, qPrintable(shown.dateText));
    // On a screen too narrow for them, the dialog takes the screen's whole free width.
    QVERIFY2(
        shown.viewportWidth >= shown.columnsLength || shown.size.width() == shown.available.width(),
        qPrintable(QString("columns %1 wide in a list %2 wide, dialog %3 wide on %4")
                       .arg(shown.columnsLength)
                       .arg(shown.viewportWidth)
                       .arg(shown.size.width())
                       .arg(shown.available.width())));

    // Within the screen's free area, and never under the dialog's own minimum.
    QVERIFY2(shown.size.width() <= shown.available.width() &&
                 shown.size.height() <= shown.available.height(),
             qPrintable(QString("%1x%2 on %3x%4")
                            .arg(shown.size.width())
                            .arg(shown.size.height())
                            .arg(shown.available.width())
                            .arg(shown.available.height())));
    QVERIFY(shown.size.width() >= shown.minimum.width());
    QVERIFY(shown.size.height() >= shown.minimum.height());
  }
};

TARNWICK_TEST_MAIN(FileDialogSizeTest)
#include "FileDialogSizeTest.moc"
