// The settings dialogs' widgets, offscreen: open them, press their controls and check what the
// window shows and what reaches the program state.
#include <gtest/gtest.h>

#include "KeyInput.h"
#include "../dialogs/DialogFakes.h"
#include "RecordingShell.h"
#include "dialogs/ui/SettingsDialogs.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

namespace quill {
namespace {

// Finds a descendant by type and object name. A miss records a non-fatal failure naming the widget
// but still returns nullptr, so callers that must stop on a miss check the result themselves, as
// the colour-label test does.
template <typename T>
T *child(QWidget &w, const char *name) {
    T *c = w.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

using test::pressKey;

using RecordingShell = test::RecordingShellPort;

}  // namespace

// Each call flips whether the header's sections can be clicked, so a second call gives back a
// header that was clickable before the first.
TEST(SettingsDialogWidgets, FlatHeaderTogglesBackOnASecondCall) {
    QTreeWidget list;
    list.header()->setSectionsClickable(true);
    ui::FlattenListHeader(list.header());
    EXPECT_FALSE(list.header()->sectionsClickable());
    ui::FlattenListHeader(list.header());
    EXPECT_TRUE(list.header()->sectionsClickable());
}

// The prompt lambda stands in for the value box: it records each caption it is asked with and
// answers "500". That shows which rows prompt and which change in place.
TEST(SettingsDialogWidgets, AdvancedSettingsListChangesAndOk) {
    dlgtest::DialogEnv env;
    g().advanced[AdvancedSettings::NumberResults] = QStringLiteral("Yes");
    // Cleared first so that the true read after OK proves the dialog set it.
    g().flags.engineStale = false;
    QStringList asked;
    ui::AdvancedSettingsDialog dlg(nullptr, [&](const QString &caption, const QString &, bool) {
        asked << caption;
        return QStringLiteral("500");
    });
    EXPECT_EQ(dlg.windowTitle(), "Advanced Settings");
    auto *list = child<QTreeWidget>(dlg, "lvAdv");
    // Asserted rather than expected, so that topLevelItem(48) below cannot index past the list.
    ASSERT_EQ(list->topLevelItemCount(), 54);
    EXPECT_FALSE(list->header()->sectionsClickable());  // flat
    list->setCurrentItem(list->topLevelItem(0));
    child<QPushButton>(dlg, "cmdChange")->click();
    // A Yes/No row flips in place: row 0 goes from the stored "Yes" to "No" and the prompt is not
    // called, as the single caption checked just below shows.
    EXPECT_EQ(list->topLevelItem(0)->text(1), "No");
    list->setCurrentItem(list->topLevelItem(48));  // "Maximum pages to show:"
    child<QPushButton>(dlg, "cmdChange")->click();
    EXPECT_EQ(asked, QStringList{"Maximum pages to show:"});
    EXPECT_EQ(list->topLevelItem(48)->text(1), "500");

    // The sort order list stays disabled until the third sort option is picked, and picking it
    // unchecks the first option.
    EXPECT_FALSE(child<QListWidget>(dlg, "lstSortOrder")->isEnabled());
    child<QRadioButton>(dlg, "optSort2")->click();
    EXPECT_TRUE(child<QListWidget>(dlg, "lstSortOrder")->isEnabled());
    EXPECT_FALSE(child<QRadioButton>(dlg, "optSort0")->isChecked());
    child<QListWidget>(dlg, "lstSortOrder")->setCurrentRow(3);
    // Moving row 3 up swaps it with row 2, so "Content (Body Text)" lands at row 2. On OK this is
    // stored as sortPosition {0, 1, 3, 2}.
    child<QPushButton>(dlg, "cmdSortUp")->click();
    EXPECT_EQ(child<QListWidget>(dlg, "lstSortOrder")->item(2)->text(), "Content (Body Text)");
    child<QRadioButton>(dlg, "optBoolean1")->click();
    EXPECT_FALSE(child<QRadioButton>(dlg, "optBoolean0")->isChecked());

    // Nothing reaches g().advanced before OK. All the checks below read the state the accept path
    // wrote.
    child<QPushButton>(dlg, "cmdOK")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(g().advanced[AdvancedSettings::NumberResults], "No");
    EXPECT_EQ(g().advanced[AdvancedSettings::MaxPagesShown], "500");
    EXPECT_EQ(g().advanced.sortMode, 2);
    EXPECT_EQ(g().advanced.sortPosition, (std::array<int, 4>{0, 1, 3, 2}));
    EXPECT_EQ(g().advanced.searchMode, 1);
    EXPECT_TRUE(g().flags.engineStale);
}

TEST(SettingsDialogWidgets, F1AnywhereOpensTheDialogsHelpPage) {
    dlgtest::DialogEnv env;
    // The shell port is swapped for a recording one, so a help page that exists is recorded as
    // opened instead of being launched.
    auto shell = std::make_shared<RecordingShell>();
    g().ports.shell = shell;
    // The help pages live beside the program; a test build has none, so each try is reported.
    const QString help = QCoreApplication::applicationDirPath() + QStringLiteral("/Help/");
    // The expected outcome is chosen by whether the help page is on disk. If it is, three opened
    // pages are recorded. If not, three failure boxes are shown. Either way, all three dialogs'
    // help routes are exercised.
    const bool helpInstalled = QFileInfo::exists(help + "advanced.html");
    ui::AdvancedSettingsDialog advanced(nullptr);
    // F1 is sent to a child widget, not the dialog itself, so the help key is shown to work from
    // wherever focus sits.
    pressKey(child<QTreeWidget>(advanced, "lvAdv"), Qt::Key_F1);
    ui::OptionsWindow options(nullptr);
    pressKey(child<QLineEdit>(options, "txtUserAgent"), Qt::Key_F1);
    ui::FontFormatDialog font(nullptr, {1});
    child<QPushButton>(font, "cmdHelp")->click();
    if (helpInstalled) {
        ASSERT_EQ(shell->opened.size(), 3);
        EXPECT_TRUE(shell->opened[0].endsWith("/Help/advanced.html"));
        EXPECT_TRUE(shell->opened[1].endsWith("/Help/options.html"));
        EXPECT_TRUE(shell->opened[2].endsWith("/Help/w7.html"));
    } else {
        ASSERT_EQ(env.messages->shown.size(), 3);
        for (const auto &box : env.messages->shown)
            EXPECT_TRUE(box.text.startsWith("The help file could not be opened in your default browser."));
    }
}

// With an empty starting value and false as the last argument, OK starts disabled. Text typed into
// the edit is what the model returns once OK is clicked.
TEST(SettingsDialogWidgets, SmallBoxesGateTheirOkButton) {
    NewValueModel value(QStringLiteral("Encryption word"), QString(), false);
    ui::NewValueDialog box(value, nullptr);
    EXPECT_EQ(child<QLabel>(box, "lblOption")->text(), "Encryption word");
    EXPECT_FALSE(box.okButton()->isEnabled());
    // A caption naming a tag shows the tag: its label is as wide as the whole text.
    for (const QString &tagged : {AdvancedSettingsModel::captions()[47], AdvancedSettingsModel::captions()[50]}) {
        NewValueModel named(tagged, QString(), false);
        ui::NewValueDialog namedBox(named, nullptr);
        const QLabel *label = child<QLabel>(namedBox, "lblOption");
        EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(tagged)) << tagged.toStdString();
    }
    box.edit()->setText(QStringLiteral("secret12"));
    box.okButton()->click();
    EXPECT_EQ(value.result(), "secret12");

    ColorCodeModel color(QStringLiteral("#abcdef"));
    ui::ColorCodeWindow colorBox(color, nullptr);
    // The "#" is stripped for display and the six digits start selected, so the first keypress
    // overwrites them.
    EXPECT_EQ(colorBox.edit()->text(), "abcdef");
    EXPECT_EQ(colorBox.edit()->selectedText(), "abcdef");
    // Traced: "a" replaces the selection and shows as "A", "g" and "." are refused, so the text is
    // "A". OK stays disabled until five more hex digits give six, and the model receives "A1234F"
    // without "#".
    pressKey(colorBox.edit(), Qt::Key_A, QStringLiteral("a"));  // replaces the selection
    pressKey(colorBox.edit(), Qt::Key_G, QStringLiteral("g"));
    pressKey(colorBox.edit(), Qt::Key_Period, QStringLiteral("."));
    EXPECT_EQ(colorBox.edit()->text(), "A");
    EXPECT_FALSE(colorBox.okButton()->isEnabled());
    for (const char *k : {"1", "2", "3", "4", "F"}) pressKey(colorBox.edit(), 0, QString::fromLatin1(k));
    EXPECT_TRUE(colorBox.okButton()->isEnabled());
    colorBox.okButton()->click();
    EXPECT_EQ(color.exchange, "A1234F");

}

// The tag box opens empty, so a tag typed with its brackets stays as typed and is taken by its
// name; one that is not a single element name is refused with a message and the box stays open
// with the text for correcting.
TEST(SettingsDialogWidgets, TagBoxTakesANameTypedWithItsBracketsAndRefusesAttributes) {
    dlgtest::DialogEnv env;
    // Each case pairs the typed text with the name the model should return. A nullptr name means
    // the box must refuse the text, keep it and show the NotOneName message.
    const struct {
        const char *typed, *name;  // name nullptr: refused
    } cases[] = {{"<ul>", "ul"}, {"nav", "nav"}, {"div id=\"nav\"", nullptr}, {"<>", nullptr}, {"  ", nullptr}};
    for (const auto &c : cases) {
        // The shared message fake is cleared per case, so each case checks only its own message.
        env.messages->shown.clear();
        AddIgnoredModel tag;
        ui::AddIgnoredDialog tagBox(tag, nullptr);
        EXPECT_EQ(tagBox.edit()->text(), "");
        EXPECT_FALSE(tagBox.okButton()->isEnabled());
        test::typeInto(tagBox.edit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(tagBox.edit()->text(), c.typed);
        // OK is enabled by any non-empty text, even refused text such as two blanks. Refusal
        // happens on click, not by disabling the button.
        ASSERT_TRUE(tagBox.okButton()->isEnabled()) << c.typed;
        tagBox.okButton()->click();
        if (c.name) {
            EXPECT_EQ(tagBox.result(), QDialog::Accepted) << c.typed;
            EXPECT_EQ(tag.result(), c.name);
            EXPECT_TRUE(env.messages->shown.isEmpty()) << c.typed;
        } else {
            EXPECT_EQ(tagBox.result(), QDialog::Rejected) << c.typed;
            EXPECT_EQ(tag.result(), "") << c.typed;
            EXPECT_EQ(env.messages->texts(), QStringList{AddIgnoredModel::NotOneName}) << c.typed;
            EXPECT_EQ(tagBox.edit()->text(), c.typed);
        }
    }
}

// The fake colour picker answers 0xFF0000, and the label shows #0000FF. Traced through the dialog,
// that answer comes out as the code #0000FF.
TEST(SettingsDialogWidgets, FontDialogSpecifiesAColourForTheSelectedRows) {
    dlgtest::DialogEnv env;
    env.colors->answer = 0xFF0000;
    // The dialog is opened for rows 2 and 4. OK writes "Specify" and the colour to those rows
    // only, so row 3 keeps "Preset".
    ui::FontFormatDialog dlg(nullptr, {2, 4});
    EXPECT_EQ(dlg.windowTitle(), "Change Font and Formatting");
    EXPECT_TRUE(child<QRadioButton>(dlg, "optFont0")->isChecked());
    EXPECT_FALSE(child<QPushButton>(dlg, "cmdSpecifyColor")->isEnabled());
    child<QRadioButton>(dlg, "optFont3")->click();
    // Choosing the fourth font option disables OK until a colour has been specified.
    EXPECT_FALSE(child<QPushButton>(dlg, "cmdOK")->isEnabled());
    child<QPushButton>(dlg, "cmdSpecifyColor")->click();
    EXPECT_EQ(child<QLabel>(dlg, "lblColor")->text(), "#0000FF");
    EXPECT_EQ(child<QLabel>(dlg, "lblColor")->toolTip(), "#0000FF - Click to set Hex color value");
    child<QPushButton>(dlg, "cmdOK")->click();
    EXPECT_EQ(g().formatting.row(2).details, "Color=#0000FF");
    EXPECT_EQ(g().formatting.row(4).setting, "Specify");
    EXPECT_EQ(g().formatting.row(3).setting, "Preset");
}

// The common font dialog offers only what the search page's formatting keeps: no Underline and
// no Strikeout to tick and lose; the face, size and style come back.
TEST(SettingsDialogWidgets, CommonFontDialogOffersNoEffectsThePageCannotShow) {
    QStringList offered;
    // The zero-delay timer fires inside the modal font dialog's own event loop. It collects the
    // texts of the checkboxes visible in that dialog, then accepts with the font it was given.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
            if (box->isVisibleTo(dialog)) offered << box->text();
        dialog->accept();
    });
    ui::WidgetFontDialogPort port(nullptr);
    // The initial font is DejaVu Sans, 12 points, italic. Accepting unchanged must return a
    // non-empty face, the same size and italic.
    const auto chosen = port.chooseFont({QStringLiteral("DejaVu Sans"), 12, false, true});
    EXPECT_TRUE(offered.isEmpty()) << offered.join(", ").toStdString();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_FALSE(chosen->face.isEmpty());
    EXPECT_EQ(chosen->pointSize, 12);
    EXPECT_TRUE(chosen->italic);
}

TEST(SettingsDialogWidgets, BackgroundDialogShowsRowNineAndWritesThePreset) {
    dlgtest::DialogEnv env;
    g().formatting.row(9).setting = QStringLiteral("Specify");
    g().formatting.row(9).details = QStringLiteral("Color=#00FF00");
    // The lambda only answers "cancel". The checks cover loading row 9 and writing it back, not
    // choosing an image.
    ui::BackgroundFormatDialog dlg(nullptr, [] { return QStringLiteral("cancel"); });
    // Row 9 holding "Specify" with a colour opens on the second option with the colour box ticked
    // and its code shown.
    EXPECT_TRUE(child<QRadioButton>(dlg, "optDefault1")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(dlg, "chkColor")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(dlg, "chkImage")->isChecked());
    EXPECT_EQ(child<QLabel>(dlg, "lblColor")->text(), "#00FF00");
    child<QLineEdit>(dlg, "txtImage")->setFocus();
    // Inserting into the focused image field ticks chkImage by itself. Picking the first option
    // then disables the field, and OK writes row 9 as "Preset" with empty details.
    child<QLineEdit>(dlg, "txtImage")->insert(QStringLiteral("bg.gif"));  // typing ticks the box
    EXPECT_TRUE(child<QCheckBox>(dlg, "chkImage")->isChecked());
    child<QRadioButton>(dlg, "optDefault0")->click();
    EXPECT_FALSE(child<QLineEdit>(dlg, "txtImage")->isEnabled());
    child<QPushButton>(dlg, "cmdOK")->click();
    EXPECT_EQ(g().formatting.row(9).setting, "Preset");
    EXPECT_EQ(g().formatting.row(9).details, "");
}

namespace {
// The contrast of two colours as readability guidelines measure it: 1 (none) to 21.
double contrast(const QColor &a, const QColor &b) {
    // Relative luminance in the WCAG manner: each sRGB channel is linearised, then weighted. The
    // ratio runs from 1 for equal colours to 21 for black on white, which is (1 + 0.05) / (0 +
    // 0.05).
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// Whether the image holds a solid square of the colour at least `side` pixels wide: a swatch,
// not the thin strokes of a text drawn in it.
bool hasSwatch(const QImage &image, const QColor &color, int side) {
    // A brute-force scan of every side-by-side window whose pixels all match the colour's RGB
    // value exactly. The flag stops a window at its first mismatch, and the first solid window
    // ends the search.
    for (int y = 0; y + side <= image.height(); ++y)
        for (int x = 0; x + side <= image.width(); ++x) {
            bool solid = true;
            for (int dy = 0; solid && dy < side; ++dy)
                for (int dx = 0; solid && dx < side; ++dx)
                    solid = image.pixelColor(x + dx, y + dy).rgb() == color.rgb();
            if (solid) return true;
        }
    return false;
}
}  // namespace

// A colour code stays readable whatever the colour: a swatch shows the colour and the code
// beside it is printed in the label's ordinary text colour.
TEST(SettingsDialogWidgets, ColourLabelsShowASwatchAndAReadableCode) {
    dlgtest::DialogEnv env;
    // One light and one dark code, so a fixed text colour cannot pass the contrast check by chance
    // against both.
    for (const char *code : {"#FFFF7F", "#000080"}) {
        SCOPED_TRACE(code);
        g().formatting.row(2).setting = QStringLiteral("Specify");
        g().formatting.row(2).details = QStringLiteral("Color=") + code;
        g().formatting.row(9).setting = QStringLiteral("Specify");
        g().formatting.row(9).details = QStringLiteral("Color=") + code;
        ui::FontFormatDialog font(nullptr, {2});
        ui::BackgroundFormatDialog background(nullptr, [] { return QStringLiteral("cancel"); });
        for (QDialog *dlg : {static_cast<QDialog *>(&font), static_cast<QDialog *>(&background)}) {
            dlg->show();
            // Processing events after show lets the label lay out and paint before its palette is
            // read and it is grabbed.
            QApplication::processEvents();
            auto *label = child<QLabel>(*dlg, "lblColor");
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), code);
            const QColor text = label->palette().color(label->foregroundRole());
            const QColor ground = label->palette().color(label->backgroundRole());
            // 4.5 is the WCAG AA minimum for normal text. It is measured between the label's own
            // foreground and background roles, not the swatch.
            EXPECT_GE(contrast(text, ground), 4.5) << text.name().toStdString() << " on " << ground.name().toStdString();
            // A solid 6×6 square of the exact colour must appear in the grabbed label. Strokes of
            // text in that colour would not form one.
            EXPECT_TRUE(hasSwatch(label->grab().toImage(), QColor(code), 6));
            dlg->hide();
        }
    }
}

TEST(SettingsDialogWidgets, OptionsTabsDriveTheModel) {
    dlgtest::DialogEnv env;
    // Both sections are deleted first, so the dialog opens on its defaults and the reads at the
    // end see only what OK wrote.
    for (const char *s : {"Options", "Translation"}) userSettings::DeleteSection(QString::fromLatin1(s));
    g().flags.indexesStale = false;
    // The first callback answers the Add prompt with "pre", which appears bracketed as "<pre>" at
    // row 5. The second gives the Test result for each row, "ok 2" for row 2.
    ui::OptionsWindow dlg(nullptr, {[] { return QStringLiteral("pre"); }, [](int row) { return QStringLiteral("ok %1").arg(row); }});
    EXPECT_EQ(child<QTabWidget>(dlg, "tsOptions")->count(), 5);
    EXPECT_FALSE(child<QTreeWidget>(dlg, "lvTrans")->header()->sectionsClickable());
    EXPECT_FALSE(child<QTreeWidget>(dlg, "lvTest")->header()->sectionsClickable());
    EXPECT_EQ(child<QTreeWidget>(dlg, "lvTrans")->topLevelItemCount(), 19);
    // Lists longer than their boxes open showing their first entries, not their last.
    for (const char *box : {"txtHTMLFiles", "txtOfficeFiles", "txtUserAgent"}) {
        EXPECT_FALSE(child<QLineEdit>(dlg, box)->text().isEmpty()) << box;
        // Cursor position 0 keeps the start of a long list in view, since a line edit scrolls to
        // its cursor.
        EXPECT_EQ(child<QLineEdit>(dlg, box)->cursorPosition(), 0) << box;
    }
    EXPECT_FALSE(child<QLineEdit>(dlg, "txtImageFiles")->isEnabled());
    child<QCheckBox>(dlg, "chkHTMLFiles")->click();
    EXPECT_FALSE(child<QLineEdit>(dlg, "txtHTMLFiles")->isEnabled());
    // Ticking Index All disables the per-type boxes, as chkTextFiles shows.
    child<QCheckBox>(dlg, "chkIndexAll")->click();
    EXPECT_FALSE(child<QCheckBox>(dlg, "chkTextFiles")->isEnabled());
    child<QPushButton>(dlg, "cmdAdd")->click();
    EXPECT_EQ(child<QListWidget>(dlg, "lstIgnore")->item(5)->text(), "<pre>");
    child<QPushButton>(dlg, "cmdTest")->click();
    EXPECT_EQ(child<QTreeWidget>(dlg, "lvTest")->topLevelItem(2)->text(2), "ok 2");

    // An edit of a page text in place.
    auto *trans = child<QTreeWidget>(dlg, "lvTrans");
    trans->setCurrentItem(trans->topLevelItem(1));
    dlg.show();
    child<QPushButton>(dlg, "cmdEditTrans")->click();
    // OK is disabled while the in-place editor is open.
    EXPECT_FALSE(child<QPushButton>(dlg, "cmdOK")->isEnabled());
    auto *editor = trans->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Suchen"));
    // Return is sent to the editor itself, the way a user commits.
    pressKey(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the view commits and closes the editor queued
    EXPECT_TRUE(child<QPushButton>(dlg, "cmdOK")->isEnabled());
    EXPECT_EQ(trans->topLevelItem(1)->text(0), "Suchen");
    // Editing a translation row marks the engine stale at once, before OK.
    EXPECT_TRUE(g().flags.engineStale);

    child<QPushButton>(dlg, "cmdOK")->click();
    EXPECT_TRUE(g().flags.indexesStale);
    EXPECT_EQ(userSettings::ReadSetting("Options", "Index All", ""), "Yes");
    // Row 1 of the translation list is stored under key "02", and the ignored tag is saved by its
    // bare name "pre", as the last word of the list.
    EXPECT_EQ(userSettings::ReadSetting("Translation", "02", ""), "Suchen");
    EXPECT_EQ(userSettings::ReadSetting("Options", "Ignored Tags", "").section(' ', -1), "pre");
}

TEST(SettingsDialogWidgets, OptionsShowAndEditTheEditorCommand) {
    dlgtest::DialogEnv env;
    // A quoted path with a %1 placeholder is stored before the dialog opens, to check it loads
    // unchanged.
    userSettings::WriteSetting("Options", "HTMLEditor", "\"/opt/ed/run\" \"%1\"");
    {
        ui::OptionsWindow dlg(nullptr);
        auto *box = child<QLineEdit>(dlg, "txtHTMLEditor");
        EXPECT_EQ(box->text(), "\"/opt/ed/run\" \"%1\"");
        box->selectAll();
        test::typeInto(box, "kate %1");
        child<QPushButton>(dlg, "cmdOK")->click();
    }
    EXPECT_EQ(userSettings::ReadSetting("Options", "HTMLEditor", ""), "kate %1");
    // Reset All forgets it, so the next edit asks for the program again.
    ui::OptionsWindow dlg(nullptr);
    child<QPushButton>(dlg, "cmdResetAll")->click();
    EXPECT_TRUE(child<QLineEdit>(dlg, "txtHTMLEditor")->text().isEmpty());
    child<QPushButton>(dlg, "cmdOK")->click();
    // With a default of "<absent>", reading back "" shows that Reset All plus OK wrote the key as
    // empty rather than deleting it.
    EXPECT_EQ(userSettings::ReadSetting("Options", "HTMLEditor", "<absent>"), "");
}

}  // namespace quill
