// The export dialogs' widgets, offscreen: open, set fields, press the buttons, check the files
// and the program state.
#include <gtest/gtest.h>

#include "KeyInput.h"
#include "../generator/ExportFakes.h"
#include "alter/IndexImport.h"
#include "dialogs/ui/AdvancedPageOptionsDialog.h"
#include "dialogs/ui/ExportIndexesDialog.h"
#include "dialogs/ui/ExportSplitDialog.h"
#include "dialogs/ui/ExportXmlDialog.h"
#include "generator/SearchPage.h"
#include "wizard/ui/WidgetPorts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>

namespace quill {
namespace {

using test::FreshExportState;
using test::ReadAll;
using test::SmallIndex;

// Finds a named child of any type, logging a non-fatal failure when it is absent; because it uses
// EXPECT rather than ASSERT, the test keeps running and the caller receives the null pointer.
template <typename T>
T *child(QWidget &w, const QString &name) {
    T *c = w.findChild<T *>(name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
}

using test::pressKey;

// Only the start of the F1 message is pinned, since each test compares with startsWith and leaves
// the rest of the text free.
const QString kHelpFailure = QStringLiteral("The help file could not be opened");

// The stored text export format is written before the dialog is built, and the dialog is expected
// to open on the plain text option (optExport2), with the CSV separator box and header check
// disabled.
TEST(ExportDialogs, IndexesAsText) {
    auto s = FreshExportState();
    g().index = SmallIndex();
    userSettings::WriteSetting(QStringLiteral("Options"), QStringLiteral("Text Export Format"), QStringLiteral("Text"));

    ExportIndexesDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Export Indexes as Text"));
    auto *csv = child<QRadioButton>(dialog, "optExport");
    auto *box = child<QComboBox>(dialog, "cmbChar");
    auto *header = child<QCheckBox>(dialog, "chkHeader");
    EXPECT_TRUE(child<QRadioButton>(dialog, "optExport2")->isChecked());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(header->isEnabled());

    // Choosing the CSV option enables the separator box and turns the header check on.
    csv->click();
    EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(header->isChecked());
    // Save with the box still empty says what is missing and leaves the caret in the box.
    dialog.show();
    // The box is still empty here, so Save must show exactly one message, put the focus back in
    // the box (on the combo or its line edit), and never reach the file dialog port.
    child<QPushButton>(dialog, "cmdSave")->click();
    ASSERT_EQ(s->messages->shown.size(), 1);
    EXPECT_TRUE(s->messages->shown[0].text.startsWith(QStringLiteral("Choose the Separator Character")));
    EXPECT_TRUE(dialog.focusWidget() == box || dialog.focusWidget() == box->lineEdit());
    EXPECT_TRUE(s->files->calls.empty());
    // The messages are cleared so that the count after F1 includes only the help message.
    s->messages->shown.clear();
    // Pasted text keeps its first character; a typed key replaces the text.
    box->lineEdit()->setText(QStringLiteral(";x"));
    // The ";x" set as one paste is cut to its first character, ";".
    EXPECT_EQ(box->currentText(), QStringLiteral(";"));
    pressKey(box->lineEdit(), Qt::Key_Bar, QStringLiteral("|"));
    EXPECT_EQ(box->currentText(), QStringLiteral("|"));
    // The dialog's model picks up the separator from the box, so the model and the widget agree on
    // "|".
    EXPECT_EQ(dialog.model().separator(), QStringLiteral("|"));
    // This unchecks the header, which is why the expected CSV below is built with no header row.
    header->click();

    pressKey(&dialog, Qt::Key_F1);
    ASSERT_EQ(s->messages->shown.size(), 1);
    EXPECT_TRUE(s->messages->shown[0].text.startsWith(kHelpFailure));

    // The queued path answers the next save dialog, so this Save writes out.csv without a prompt.
    s->files->saveAnswers.push_back(s->path("out.csv"));
    child<QPushButton>(dialog, "cmdSave")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The expected bytes are a UTF-8 byte order mark followed by the CSV of the same index with
    // "|" as separator and no header.
    EXPECT_EQ(ReadAll(s->path("out.csv")), "\xEF\xBB\xBF" + exports::IndexesAsCsv(SmallIndex(), "|", false).toUtf8());
}

// The text form is what the index import of the alteration tools reads: every page comes back
// with its four fields as they were stored.
TEST(ExportDialogs, TextExportReadsBackThroughTheImport) {
    auto s = FreshExportState();
    g().index = SmallIndex();
    ExportIndexesDialog dialog;
    // Choosing the plain text option writes the form that the alteration tools' import reads.
    child<QRadioButton>(dialog, "optExport2")->click();
    s->files->saveAnswers.push_back(s->path("qmzexport.txt"));
    child<QPushButton>(dialog, "cmdSave")->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);

    IndexTable back;
    // The file is imported into a fresh table, so every page in it comes from the file alone.
    const alter::ImportOutcome out = alter::ImportIndexFile(back, s->path("qmzexport.txt"));
    EXPECT_FALSE(out.failed);
    ASSERT_EQ(back.count(), g().index.count());
    // Fields are looped as integers from Url to Content, which relies on those enum values being
    // contiguous.
    for (int n = 1; n <= back.count(); ++n)
        for (int f = IndexTable::Url; f <= IndexTable::Content; ++f)
            EXPECT_EQ(back.field(n, IndexTable::Field(f)), g().index.field(n, IndexTable::Field(f))) << n << "/" << f;
}

TEST(ExportDialogs, IndexesAsXml) {
    auto s = FreshExportState();
    g().index = SmallIndex();
    // Four indexed-field flags are given to the XML export as its starting choice of fields.
    g().wizard.indexed = {true, true, false, true};

    ExportXmlDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Export Indexes as XML"));
    EXPECT_FALSE(child<QCheckBox>(dialog, "chkXML2")->isChecked());
    // chkXML3 drives the fourth flag: the clicked state is {true, true, false, false}, the
    // dialog's flags with content cleared.
    child<QCheckBox>(dialog, "chkXML3")->click();  // content off
    pressKey(&dialog, Qt::Key_Escape);                 // Esc does nothing here
    EXPECT_TRUE(dialog.isVisible());

    s->files->saveAnswers.push_back(s->path("map.xml"));
    // The OK button's object name is "cmkOK" as the dialog defines it; this saves to the queued
    // map.xml and closes the dialog.
    child<QPushButton>(dialog, "cmkOK")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(ReadAll(s->path("map.xml")),
              exports::IndexesAsXml(SmallIndex(), {true, true, false, false}).toUtf8());
}

TEST(ExportDialogs, SplitHtmlAndJavaScript) {
    auto s = FreshExportState();
    // A stored golden search page is used as the engine text for the split to divide.
    QFile golden(QStringLiteral(QUILL_SOURCE_DIR "/tests/generator/golden/short_names.html"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    g().engineText = QString::fromUtf8(golden.readAll());

    ExportSplitDialog dialog;
    auto *html = child<QLineEdit>(dialog, "txtHTMLFile");
    auto *script = child<QLineEdit>(dialog, "txtJavaScriptFile");
    auto *save = child<QPushButton>(dialog, "cmdSave");
    EXPECT_EQ(html->text(), QStringLiteral("search.html"));
    EXPECT_EQ(script->text(), QStringLiteral("search.js"));
    script->clear();
    // An empty script name disables Save, and typing one enables it again.
    EXPECT_FALSE(save->isEnabled());
    script->setText(QStringLiteral("find.js"));
    EXPECT_TRUE(save->isEnabled());

    // The folder answer replaces the save dialog; both files land in the test's directory.
    s->files->folder = s->dir.path();
    save->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The split is expected with the new script name, find.js, so the HTML half is compared
    // against the one that refers to find.js.
    const auto files = exports::SplitSearchPage(g().engineText, QStringLiteral("find.js"));
    ASSERT_TRUE(files);
    EXPECT_EQ(ReadAll(s->path("search.html")), files->html.toUtf8());
    EXPECT_EQ(ReadAll(s->path("find.js")), files->script.toUtf8());
}

// The split export into a folder that holds a search page already: the window's own question box
// asks before the page is replaced, and the page is replaced when it is answered OK and kept as
// it was when it is answered Cancel; the script file is written either way.
TEST(ExportDialogs, SplitOverAnExistingPageDoesAsTheQuestionIsAnswered) {
    for (const auto pressed : {QMessageBox::Ok, QMessageBox::Cancel}) {
        SCOPED_TRACE(pressed == QMessageBox::Ok ? "OK" : "Cancel");
        // Each pass starts from fresh export state, so the Cancel pass does not see files from the
        // OK pass.
        auto s = FreshExportState();
        QFile golden(QStringLiteral(QUILL_SOURCE_DIR "/tests/generator/golden/short_names.html"));
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
        g().engineText = QString::fromUtf8(golden.readAll());
        const QByteArray old = "<html><body>the site's old search page</body></html>\r\n";
        QFile existing(s->path("search.html"));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write(old);
        existing.close();

        ExportSplitDialog dialog;
        dialog.show();
        // A real message box port parented to the dialog, so the question appears as a modal
        // QMessageBox the timer can find and answer.
        g().ports.messages = std::make_shared<BoxMessagePort>(&dialog);
        s->files->folder = s->dir.path();
        QStringList asked;
        // A zero-delay timer runs only once the question box's own event loop is spinning, so
        // activeModalWidget is the box by then.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            asked << box->text();
            box->button(pressed)->click();
        });
        child<QPushButton>(dialog, "cmdSave")->click();
        // The question is asked exactly once and names the full path of the page, followed by the
        // overwrite prompt.
        EXPECT_EQ(asked, QStringList{s->path("search.html") + "\nFile exists - overwrite?"});
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        const auto files = exports::SplitSearchPage(g().engineText, QStringLiteral("search.js"));
        ASSERT_TRUE(files);
        // OK writes the split HTML over the page, and Cancel leaves the old bytes, with their CRLF
        // ending, untouched.
        EXPECT_EQ(ReadAll(s->path("search.html")), pressed == QMessageBox::Ok ? files->html.toUtf8() : old);
        EXPECT_EQ(ReadAll(s->path("search.js")), files->script.toUtf8());
    }
}

TEST(ExportDialogs, AdvancedSearchPage) {
    auto s = FreshExportState();
    // The wizard's searched and indexed fields are set before the dialog reads them for its
    // starting check states.
    g().wizard.searched = {true, true, true, false};
    g().wizard.indexed = {true, true, true, false};

    AdvancedPageOptionsDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create Advanced Search Page"));
    // Wide enough for its title in bold beside the title bar's icon and three buttons.
    dialog.show();
    QApplication::processEvents();
    QFont bold = dialog.font();
    bold.setBold(true);
    // Four title bar heights leave room for the icon and the three title bar buttons next to the
    // bold title text.
    EXPECT_GE(dialog.width(), QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) +
                                  4 * dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dialog));
    // Shown top to bottom as 9, 0, 1, ..., 8.
    const QList<QCheckBox *> boxes = dialog.findChildren<QCheckBox *>();
    ASSERT_EQ(boxes.size(), 10);
    // The first child box found is the Boolean Search Mode box, box 9, which is shown at the top.
    EXPECT_EQ(boxes.front()->text(), QStringLiteral("Boolean Search Mode"));
    EXPECT_FALSE(child<QCheckBox>(dialog, "chkAdvOptions3")->isChecked());
    // Box 8 starts checked and this click clears it, while box 3 stays unchecked: both false
    // below, every other field true.
    child<QCheckBox>(dialog, "chkAdvOptions8")->click();

    child<QPushButton>(dialog, "cmdOK")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(s->messages->shown.empty());
    EXPECT_EQ(g().advancedPageFields, (std::array<bool, 10>{true, true, true, false, true, true, true, true, false, true}));
    // OK also marks the search engine page stale, so it is built again before it is next used.
    EXPECT_TRUE(g().flags.engineStale);
}

}  // namespace
}  // namespace quill
