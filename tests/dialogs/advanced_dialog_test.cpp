// The advanced settings dialog and its value entry box.
#include "dialogs/AdvancedSettingsModel.h"
#include "DialogFakes.h"

#include <gtest/gtest.h>

using namespace quill;

namespace {

// One call of the value box: the caption and current value it was shown, and whether it was opened
// for the site address row.
struct Asked {
    QString caption, value;
    bool isSiteUrl = false;
};

// A value box that records what it was given and answers with `answer`.
ValueEntryDialog answering(const QString &answer, QList<Asked> *asked) {
    // The list is reached through a pointer, so it must outlive every call the dialog makes; each
    // call is recorded before the fixed answer is returned.
    return [answer, asked](const QString &caption, const QString &value, bool site) {
        asked->append({caption, value, site});
        return answer;
    };
}

}  // namespace

TEST(ValueEntryBox, OkAndCancelHandBackTheTypedTextOrCancel) {
    // Until ok() succeeds, result() stays "(cancel)", so a dialog that is only built and dropped
    // reads as cancelled.
    NewValueModel closed(QStringLiteral("Encryption word"), QStringLiteral("abc"), false);
    EXPECT_EQ(closed.result(), "(cancel)");  // close box, Esc and Cancel never confirm

    NewValueModel typed(QStringLiteral("Encryption word"), QStringLiteral("abc"), false);
    // The typed text comes back untrimmed, spaces included.
    typed.setText(QStringLiteral("  spaced  "));
    typed.ok();
    EXPECT_EQ(typed.result(), "  spaced  ");

    // A pasted two-line value comes back as one line: a setting is written one per line.
    NewValueModel pasted(QStringLiteral("DOCTYPE"), QString(), false);
    // Each line break, "\r\n" as one, becomes a single space: the break after "EN\"" joins the two
    // parts with one space, and the final "\n" leaves a trailing space.
    pasted.setText(QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\"\r\n\"http://www.w3.org/TR/html4/strict.dtd\">\n"));
    pasted.ok();
    EXPECT_EQ(pasted.result(), "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\"> ");

    // On an ordinary row an empty box cannot be confirmed: OK is disabled, and calling ok() anyway
    // leaves "(cancel)".
    NewValueModel empty(QStringLiteral("Maximum pages to show:"), QString(), false);
    EXPECT_FALSE(empty.okEnabled());
    empty.ok();
    EXPECT_EQ(empty.result(), "(cancel)");

    // The site address row (third argument true) takes an empty box, and its answer is the empty
    // string, distinct from "(cancel)".
    NewValueModel site(QStringLiteral("URL"), QStringLiteral("http://a/"), true);
    site.setText(QString());
    EXPECT_TRUE(site.okEnabled());
    site.ok();
    EXPECT_EQ(site.result(), "");
}

TEST(AdvancedDialog, LoadShowsTheProjectAndOkWithoutChangeMarksOnlyThePage) {
    dlgtest::DialogEnv env;
    g().flags.indexesStale = false;
    g().flags.engineStale = false;
    g().advanced.sortMode = 2;
    // Each entry is the row of one sort item, in the order Title, Description, URL, Content: Title
    // goes to row 3, Description to row 0, URL to row 2 and Content to row 1, which gives the
    // sortRows() checked below.
    g().advanced.sortPosition = {3, 0, 2, 1};  // title last, description first
    g().advanced.searchMode = 1;
    const AdvancedSettings before = g().advanced;

    AdvancedSettingsModel dlg;
    // Caption indexes match row numbers; row 0 is kept for no selection.
    EXPECT_EQ(AdvancedSettingsModel::captions()[1], "Number results");
    EXPECT_EQ(AdvancedSettingsModel::captions()[53], "Treat www.example.com and example.com as same domain:");
    EXPECT_EQ(dlg.value(42), "<default>");
    EXPECT_EQ(dlg.sortRows(), (std::array<QString, 4>{"Description", "Content (Body Text)", "URL", "Title"}));
    EXPECT_TRUE(dlg.customOrderEnabled());
    EXPECT_EQ(dlg.booleanOption(), 1);
    EXPECT_TRUE(dlg.settingsChanged());  // the sort option's handler ran while loading
    EXPECT_FALSE(dlg.indexSettingsChanged());

    // OK with nothing changed still marks the engine stale and refreshes the menus once, but
    // leaves the indexes alone.
    dlg.ok();
    EXPECT_EQ(g().advanced.values, before.values);
    EXPECT_EQ(g().advanced.sortMode, 2);
    EXPECT_EQ(g().advanced.sortPosition, before.sortPosition);
    EXPECT_EQ(g().advanced.searchMode, 1);
    EXPECT_TRUE(g().flags.engineStale);
    EXPECT_FALSE(g().flags.indexesStale);
    EXPECT_EQ(env.menuRefreshes, 1);
}

TEST(AdvancedDialog, ChangeTogglesSwitchesAndAsksForEveryOtherValue) {
    dlgtest::DialogEnv env;
    g().advanced[AdvancedSettings::NumberResults] = QStringLiteral("Yes");
    // A row toggles whenever its value reads exactly "Yes" or "No", whatever the row holds, so row
    // 3 flips below without a box.
    g().advanced[AdvancedSettings::QuoteLength] = QStringLiteral("No");    // a text row that happens to read "No"
    g().advanced[AdvancedSettings::NewWindowWidth] = QStringLiteral("yes");  // not exactly "Yes": asked for
    QList<Asked> asked;
    AdvancedSettingsModel dlg(answering(QStringLiteral("640"), &asked));

    dlg.selectedRow = 1;
    dlg.ChangeSelectedSetting();
    EXPECT_EQ(dlg.value(1), "No");
    dlg.selectedRow = 3;
    dlg.ChangeSelectedSetting();
    EXPECT_EQ(dlg.value(3), "Yes");
    EXPECT_TRUE(asked.isEmpty());

    // Row 25 reads "yes", so it is not toggled and the value box is asked instead.
    dlg.selectedRow = 25;
    dlg.ChangeSelectedSetting();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].caption, "New Window option - Width");
    EXPECT_EQ(asked[0].value, "yes");
    EXPECT_FALSE(asked[0].isSiteUrl);
    EXPECT_EQ(dlg.value(25), "640");
    EXPECT_FALSE(dlg.indexSettingsChanged());

    dlg.selectedRow = 0;  // nothing selected
    dlg.ChangeSelectedSetting();
    EXPECT_EQ(asked.size(), 1);
}

TEST(AdvancedDialog, IndexRowsMarkTheIndexesEvenWhenTheValueIsUnchanged) {
    for (int row = 1; row <= AdvancedSettingsModel::RowCount; ++row) {
        dlgtest::DialogEnv env;
        g().flags.indexesStale = false;
        QList<Asked> asked;
        const QString old = g().advanced[row];
        // The old value is typed back so nothing really changes; an empty value becomes "x"
        // because an empty box cannot be confirmed on most rows.
        AdvancedSettingsModel dlg(answering(old.isEmpty() ? QStringLiteral("x") : old, &asked));
        dlg.selectedRow = row;
        dlg.ChangeSelectedSetting();
        dlg.ok();
        // Rows 6 to 24, 43, 44, 47 and 50 onwards count as index settings; any other row leaves
        // indexesStale false after OK.
        const bool expected = (row >= 6 && row <= 24) || row == 43 || row == 44 || row == 47 || row >= 50;
        EXPECT_EQ(g().flags.indexesStale, expected) << "row " << row;
    }
}

TEST(AdvancedDialog, WebsiteAddressRowGetsAFinalSlashAndMayBeEmptied) {
    const struct {
        QString typed, stored;
    } cases[] = {
        {"http://example.com", "http://example.com/"},
        {"http://example.com/", "http://example.com/"},
        {"", ""},
        {"(cancel)", "http://old/"},  // typed "(cancel)" reads as a cancel
    };
    for (const auto &c : cases) {
        dlgtest::DialogEnv env;
        g().advanced[AdvancedSettings::WebsiteAddress] = QStringLiteral("http://old/");
        QList<Asked> asked;
        AdvancedSettingsModel dlg(answering(c.typed, &asked));
        // Row 44 is the website address row, the only one opened with isSiteUrl set.
        dlg.selectedRow = 44;
        dlg.ChangeSelectedSetting();
        EXPECT_TRUE(asked.at(0).isSiteUrl);
        EXPECT_EQ(dlg.value(44), c.stored) << c.typed.toStdString();
        // Every answer other than "(cancel)", the empty one included, marks the index settings
        // changed.
        EXPECT_EQ(dlg.indexSettingsChanged(), c.typed != "(cancel)");
    }
    // No other row gets a slash.
    dlgtest::DialogEnv env;
    QList<Asked> asked;
    AdvancedSettingsModel dlg(answering(QStringLiteral("http://x"), &asked));
    // Row 46 takes a website address too, but gets no final slash.
    dlg.selectedRow = 46;
    dlg.ChangeSelectedSetting();
    EXPECT_EQ(dlg.value(46), "http://x");
}

TEST(AdvancedDialog, CustomOrderMovesSwapRowsAndStopAtTheEnds) {
    dlgtest::DialogEnv env;
    AdvancedSettingsModel dlg;
    // Option 2 is the custom order; starting from Title, Description, URL, Content, three moves
    // down carry Title to the bottom, and the fourth changes nothing.
    dlg.selectSortOption(2);
    dlg.sortSelected = 0;
    dlg.sortUp();  // top row: nothing
    EXPECT_EQ(dlg.sortRows()[0], "Title");
    dlg.sortDown();
    dlg.sortDown();
    dlg.sortDown();
    dlg.sortDown();  // bottom row: nothing
    EXPECT_EQ(dlg.sortSelected, 3);
    EXPECT_EQ(dlg.sortRows(), (std::array<QString, 4>{"Description", "URL", "Content (Body Text)", "Title"}));
    // With no sort row selected (-1), sortUp() moves nothing.
    dlg.sortSelected = -1;
    dlg.sortUp();
    dlg.selectSortOption(0);  // the order arranged is kept whatever the option
    EXPECT_FALSE(dlg.customOrderEnabled());
    dlg.ok();
    EXPECT_EQ(g().advanced.sortMode, 0);
    // Title at row 3, Description at row 0, URL at row 1 and Content at row 2, read from the final
    // rows above.
    EXPECT_EQ(g().advanced.sortPosition, (std::array<int, 4>{3, 0, 1, 2}));
}

TEST(AdvancedDialog, SearchModeTwoHasNoOptionAndIsKeptUntilOneIsPicked) {
    dlgtest::DialogEnv env;
    g().advanced.searchMode = 2;
    {
        AdvancedSettingsModel dlg;
        // Search mode 2 matches neither option, so none is shown (-1), and OK keeps the 2.
        EXPECT_EQ(dlg.booleanOption(), -1);
        dlg.ok();
        EXPECT_EQ(g().advanced.searchMode, 2);
    }
    AdvancedSettingsModel dlg;
    dlg.selectBooleanOption(0);
    dlg.ok();
    EXPECT_EQ(g().advanced.searchMode, 0);
}

TEST(AdvancedDialog, AbsoluteLinksUntickRelativeLinksThroughTheBoxHandler) {
    dlgtest::DialogEnv env;
    g().wizard.useRelativeLinks = true;
    g().flags.indexesStale = false;
    g().advanced[AdvancedSettings::AbsoluteLinks] = QStringLiteral("No");
    AdvancedSettingsModel dlg;
    // Row 43 toggles from "No" to "Yes", and its handler clears the relative links choice and
    // marks the indexes.
    dlg.selectedRow = 43;
    dlg.ChangeSelectedSetting();
    dlg.ok();
    EXPECT_EQ(g().advanced[AdvancedSettings::AbsoluteLinks], "Yes");
    EXPECT_FALSE(g().wizard.useRelativeLinks);
    EXPECT_TRUE(g().flags.indexesStale);
}

TEST(AdvancedDialog, CancelLeavesTheProjectAndFlagsAlone) {
    dlgtest::DialogEnv env;
    g().flags.indexesStale = false;
    g().flags.engineStale = false;
    const AdvancedSettings before = g().advanced;
    {
        QList<Asked> asked;
        AdvancedSettingsModel dlg(answering(QStringLiteral("9"), &asked));
        for (int r : {1, 6, 3, 44}) {
            dlg.selectedRow = r;
            dlg.ChangeSelectedSetting();
        }
        dlg.selectSortOption(2);
        dlg.sortSelected = 1;
        dlg.sortUp();
        dlg.selectBooleanOption(1);
    }  // closed without OK
    EXPECT_EQ(g().advanced.values, before.values);
    EXPECT_EQ(g().advanced.sortMode, before.sortMode);
    EXPECT_EQ(g().advanced.sortPosition, before.sortPosition);
    EXPECT_EQ(g().advanced.searchMode, before.searchMode);
    EXPECT_FALSE(g().flags.indexesStale);
    EXPECT_FALSE(g().flags.engineStale);
}

TEST(AdvancedDialog, DamagedSortPositionsDoNotWriteOutsideTheList) {
    dlgtest::DialogEnv env;
    // Title goes to row 0 and Content to row 1; the 7 and the -1 name no row, so Description and
    // URL are left out, and rows 2 and 3 show " ".
    g().advanced.sortPosition = {0, 7, -1, 1};  // as a damaged configuration may hold them
    AdvancedSettingsModel dlg;
    EXPECT_EQ(dlg.sortRows(), (std::array<QString, 4>{"Title", "Content (Body Text)", " ", " "}));
    dlg.ok();
    // OK with the order untouched writes the damaged positions back exactly as they were.
    EXPECT_EQ(g().advanced.sortPosition, (std::array<int, 4>{0, 7, -1, 1}));
}

// A value a setting cannot take is refused with what it takes, and the old value stays: the
// numbers that go into the page's script, and the encryption word, whose every letter is
// repeated in each of the script's names.
TEST(AdvancedDialog, ValuesTheSettingCannotTakeAreRefusedAndSaid) {
    // One letter over the limit, so the first case is refused and its shortened copy is taken.
    const QString longWord(AdvancedSettings::MaxEncryptionWordLength + 1, QLatin1Char('w'));
    const struct {
        int row;
        QString typed;
        bool taken;
        QString said;  // part of the message of a refusal
    } cases[] = {
        {42, longWord, false, "Encryption word must be a word of at most 32 characters."},
        {42, longWord.left(AdvancedSettings::MaxEncryptionWordLength), true, {}},
        {3, "-5", false, "Quoted phrases - length must be a number from 0 to 10000."},
        {3, "0x10", false, "must be a number from 0 to 10000"},
        {3, "10000", true, {}},
        {25, "abc", false, "New Window option - Width must be a number from 0 to 10000."},
        {49, "2147483648", false, "Maximum pages to show must be <unlimited> or a number from 1 to 1000000."},
        {49, "<unlimited>", true, {}},
    };
    // Each case gets a fresh environment, so the message list starts empty and the old value is
    // the reset default.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        dlgtest::DialogEnv env;
        const QString old = g().advanced[c.row];
        QList<Asked> asked;
        AdvancedSettingsModel dlg(answering(c.typed, &asked));
        dlg.selectedRow = c.row;
        dlg.ChangeSelectedSetting();
        // A refused value leaves the row showing its old value; a taken one shows exactly what was
        // typed.
        EXPECT_EQ(dlg.value(c.row), c.taken ? c.typed : old);
        if (c.taken) {
            EXPECT_TRUE(env.messages->shown.isEmpty());
        } else {
            ASSERT_EQ(env.messages->shown.size(), 1);
            EXPECT_TRUE(env.messages->shown[0].text.contains(c.said)) << env.messages->shown[0].text.toStdString();
            // The message must stay short, so the 33-letter word is not repeated in full.
            EXPECT_LT(env.messages->shown[0].text.size(), 200) << "a long value is not repeated whole";
        }
    }
}
