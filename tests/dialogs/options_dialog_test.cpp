// The options dialog: file types, user agent, Reset All and Clear, the page texts and their list
// file, the ignored tags editor and the document reader test.
#include "dialogs/OptionsModel.h"
#include "DialogFakes.h"
#include "generator/JsBuilder.h"
#include "indexer/DocumentText.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quill;

namespace {

// Name of the settings section that holds most of the dialog's keys.
const QString Options = QStringLiteral("Options");

// A missing key reads as "<absent>", so tests can tell a missing key from one stored empty.
QString stored(const QString &section, const QString &key) {
    return userSettings::ReadSetting(section, key, QStringLiteral("<absent>"));
}

// A fresh store as well as a fresh program state.
struct OptionsEnv : dlgtest::DialogEnv {
    // Each test starts with these four sections deleted, so nothing stored by an earlier test or
    // run shows through. Both stale flags start false, so a true flag can only come from the
    // dialog.
    OptionsEnv() {
        for (const char *s : {"Options", "Translation", "Recent", "Cache"})
            userSettings::DeleteSection(QString::fromLatin1(s));
        g().flags.indexesStale = false;
        g().flags.engineStale = false;
    }
};

using Answer = MessagePort::Answer;

}  // namespace

// ok() writes every key even when nothing was edited, yet marks nothing. Marking depends on
// changes, not on writes.
TEST(OptionsDialog, OkWithoutChangeWritesEveryKeyAndMarksNothing) {
    OptionsEnv env;
    {
        OptionsModel dlg;
        EXPECT_EQ(dlg.groups[OptionsModel::Html].list, userSettings::defaults::HtmlFiles);
        EXPECT_TRUE(dlg.groups[OptionsModel::Html].checked);
        EXPECT_FALSE(dlg.groups[OptionsModel::Image].checked);
        EXPECT_FALSE(dlg.groups[OptionsModel::Image].listEnabled);
        EXPECT_EQ(dlg.ignoredList, (QStringList{"<script>", "<style>", "<noscript>", "<noframes>", "<noindex>"}));
        // The 19 page texts are indexed from 0 while their keys count from 1 as two digits, so
        // translation[2] is stored under "03".
        EXPECT_EQ(dlg.translation.size(), 19);
        EXPECT_EQ(dlg.translation[13].description,
                  "Error message displayed if the user enters the wildcard * character incorrectly.");
        EXPECT_EQ(dlg.userAgent, userSettings::defaults::UserAgent);
        dlg.ok();
    }
    EXPECT_FALSE(g().flags.indexesStale);
    EXPECT_FALSE(g().flags.engineStale);
    for (const char *key : {"HTML Files", "Text Files", "Office Files", "Image Files", "Index All",
                            "Index Image Files", "Index HTML Files", "Index Text Files",
                            "Index Office Files", "UserAgent", "Ignored Tags"})
        EXPECT_NE(stored(Options, QString::fromLatin1(key)), "<absent>") << key;
    EXPECT_EQ(stored(Options, "Index Image Files"), "No");
    EXPECT_EQ(stored(QStringLiteral("Translation"), "03"), script::DefaultTranslation(3));
    // Besides storing, ok() copies the file-type settings into the program state read by the
    // indexer.
    EXPECT_TRUE(g().fileTypes.indexHtmlFiles);
    EXPECT_EQ(g().fileTypes.htmlExtensions, userSettings::defaults::HtmlFiles);
}

TEST(OptionsDialog, FileTypeBoxesFollowTheirSwitchesAndMarkTheIndexes) {
    OptionsEnv env;
    // Only the exact value "No" counts as off when loading. "no" and "maybe" both load as ticked.
    userSettings::WriteSetting(Options, "Index HTML Files", "no");  // not exactly "No": ticked
    userSettings::WriteSetting(Options, "Index All", "maybe");
    OptionsModel dlg;
    EXPECT_TRUE(dlg.indexAll);
    // With Index All on, every group's check box and list are disabled.
    for (const auto &box : dlg.groups) {
        EXPECT_FALSE(box.checkEnabled);
        EXPECT_FALSE(box.listEnabled);
    }
    EXPECT_TRUE(dlg.groups[OptionsModel::Html].checked);
    // The setter calls made while loading are not counted as changes.
    EXPECT_FALSE(dlg.indexOptionsChanged());  // what the load ran counts for nothing

    // Turning Index All off enables every check box, and each list then follows its own box: Image
    // is unticked so its list stays off, while HTML is ticked so its list turns on.
    dlg.setIndexAll(false);
    EXPECT_TRUE(dlg.groups[OptionsModel::Image].checkEnabled);
    EXPECT_FALSE(dlg.groups[OptionsModel::Image].listEnabled);
    EXPECT_TRUE(dlg.groups[OptionsModel::Html].listEnabled);
    dlg.setGroupChecked(OptionsModel::Text, false);
    // Each call to setGroupChecked marks the indexes, so switching back to the loaded state does
    // not undo the mark.
    dlg.setGroupChecked(OptionsModel::Text, true);  // back again: still marked
    dlg.groups[OptionsModel::Text].list = QStringLiteral("TXT  log");
    dlg.ok();
    EXPECT_TRUE(g().flags.indexesStale);
    // Switches are always stored as "Yes" or "No", whatever spelling was loaded.
    EXPECT_EQ(stored(Options, "Index HTML Files"), "Yes");
    EXPECT_EQ(stored(Options, "Index All"), "No");
    // Extension lists are stored exactly as typed; the double blank is kept.
    EXPECT_EQ(stored(Options, "Text Files"), "TXT  log");  // as typed
    EXPECT_EQ(g().fileTypes.textExtensions, "TXT  log");
}

// Editing an extension list alone leaves the indexes unmarked, although ok() still passes the new
// list to the program state.
TEST(OptionsDialog, EditingOnlyAListMarksNothing) {
    OptionsEnv env;
    OptionsModel dlg;
    dlg.groups[OptionsModel::Office].list = QStringLiteral("pdf");
    dlg.ok();
    EXPECT_FALSE(g().flags.indexesStale);
    EXPECT_EQ(g().fileTypes.officeExtensions, "pdf");
}

TEST(OptionsDialog, ResetOfFileTypesMarksOnlyWhenABoxChanges) {
    {
        OptionsEnv env;
        OptionsModel dlg;
        dlg.groups[OptionsModel::Html].list = QStringLiteral("htm");
        // The fake message box accepts unless an answer is queued. The lists are restored, but the
        // boxes already hold their defaults, so nothing is marked even though the HTML list
        // changed.
        dlg.resetFileTypes();  // boxes already hold their defaults
        EXPECT_EQ(dlg.groups[OptionsModel::Html].list, userSettings::defaults::HtmlFiles);
        EXPECT_FALSE(dlg.indexOptionsChanged());
        EXPECT_EQ(env.messages->shown.at(0).text, "Reset file type lists to default values?");
    }
    OptionsEnv env;
    userSettings::WriteSetting(Options, "Index All", "Yes");
    userSettings::WriteSetting(Options, "Index Image Files", "Yes");
    userSettings::WriteSetting(Options, "Image Files", "png");
    OptionsModel dlg;
    env.messages->answers = {Answer::No};
    // The queued No declines the first reset. The second call, with the queue used up, goes
    // through, and the changed Index All and Image boxes mark the indexes.
    dlg.resetFileTypes();
    EXPECT_TRUE(dlg.indexAll);
    dlg.resetFileTypes();
    EXPECT_FALSE(dlg.indexAll);
    EXPECT_TRUE(dlg.indexOptionsChanged());
    EXPECT_EQ(dlg.groups[OptionsModel::Image].list, "jpg jpeg jpe gif png bmp");
    EXPECT_FALSE(dlg.groups[OptionsModel::Image].checked);
    EXPECT_FALSE(dlg.groups[OptionsModel::Image].listEnabled);
    // With Index All now off, the first three groups, which are ticked by default, get both their
    // box and their list enabled.
    for (int i : {0, 1, 2}) {
        EXPECT_TRUE(dlg.groups[i].checkEnabled);
        EXPECT_TRUE(dlg.groups[i].listEnabled);
    }
    EXPECT_EQ(stored(Options, "Image Files"), "png");  // nothing stored before OK
}

// The default user agent is applied only after a confirmation with OK and Cancel buttons. Here the
// first confirmation is cancelled and the second accepted.
TEST(OptionsDialog, UserAgentDefaultAsksAndAnEmptyBoxKeepsTheStoredOne) {
    OptionsEnv env;
    userSettings::WriteSetting(Options, "UserAgent", "Quill/1");
    OptionsModel dlg;
    EXPECT_EQ(dlg.userAgent, "Quill/1");
    env.messages->answers = {Answer::Cancel};
    dlg.defaultUserAgent();
    EXPECT_EQ(dlg.userAgent, "Quill/1");
    dlg.defaultUserAgent();
    EXPECT_EQ(dlg.userAgent, userSettings::defaults::UserAgent);
    EXPECT_EQ(env.messages->shown.at(1).buttons, MessagePort::Buttons::OkCancel);
    // An empty box at ok() keeps the stored user agent rather than storing an empty one. The user
    // agent does not mark the indexes.
    dlg.userAgent.clear();
    dlg.ok();
    EXPECT_EQ(stored(Options, "UserAgent"), "Quill/1");
    EXPECT_FALSE(g().flags.indexesStale);
}

// resetAll() writes to the store immediately rather than waiting for ok(). It leaves only the six
// warning keys in Options, each set to "Yes", and deletes the Cache and Translation sections. It
// also restores the dialog's own values and refreshes the menu once.
TEST(OptionsDialog, ResetAllEmptiesTheStoreAtOnceAndSwitchesTheTipsOn) {
    OptionsEnv env;
    userSettings::WriteSetting(Options, "UserAgent", "Quill/1");
    userSettings::WriteSetting(Options, "PreviewWarningMessage", "No");
    userSettings::WriteSetting(Options, "IEWarningMessage", "No");
    userSettings::WriteSetting(Options, "Ignored Tags", "pre");
    userSettings::WriteSetting(QStringLiteral("Cache"), "Extension", "htm");
    userSettings::WriteSetting(QStringLiteral("Translation"), "02", "Suchen");
    {
        OptionsModel dlg;
        EXPECT_EQ(dlg.translation[1].current, "Suchen");
        dlg.resetAll();
        EXPECT_EQ(dlg.translation[1].current, "Search");
        EXPECT_EQ(dlg.userAgent, userSettings::defaults::UserAgent);
        EXPECT_EQ(dlg.ignoredList.size(), 5);
        EXPECT_EQ(env.menuRefreshes, 1);
    }  // cancelled: what Reset All wrote stays
    // The INI file is read directly with QSettings, bypassing ReadSetting, to list the keys
    // actually left in Options.
    QSettings raw(QSettings::IniFormat, QSettings::UserScope, "Quillmaze", "Quillmaze");
    raw.beginGroup("Options");
    QStringList keys = raw.childKeys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"EditWarningMessage", "HybridAbsRelLinkWarningMessage", "PreviewWarningMessage",
                                 "SaveWarningMessage", "TemplateWarningMessage", "XPSP2LinkWarningMessage"}));
    EXPECT_EQ(stored(Options, "PreviewWarningMessage"), "Yes");
    EXPECT_EQ(stored(QStringLiteral("Cache"), "Extension"), "<absent>");
    EXPECT_EQ(stored(QStringLiteral("Translation"), "02"), "<absent>");
    // The dialog was closed without ok(), so the indexes stay unmarked: marks are applied only by
    // ok().
    EXPECT_FALSE(g().flags.indexesStale);

    // resetAll() followed by ok() marks both the indexes and the engine, and ok() stores the
    // restored user agent.
    OptionsModel again;
    again.resetAll();
    again.ok();
    EXPECT_TRUE(g().flags.indexesStale);
    EXPECT_TRUE(g().flags.engineStale);
    EXPECT_EQ(stored(Options, "UserAgent"), userSettings::defaults::UserAgent);
}

// Declining Reset All leaves the store untouched. The call still sets the index mark, which ok()
// applies, but not the engine mark.
TEST(OptionsDialog, ResetAllAnsweredNoStillMarksTheIndexes) {
    OptionsEnv env;
    userSettings::WriteSetting(Options, "UserAgent", "Quill/1");
    OptionsModel dlg;
    env.messages->answers = {Answer::No};
    dlg.resetAll();
    EXPECT_EQ(stored(Options, "UserAgent"), "Quill/1");
    dlg.ok();
    EXPECT_TRUE(g().flags.indexesStale);
    EXPECT_FALSE(g().flags.engineStale);
}

// The first clear() is declined. The second forgets the recent list and its stored keys but keeps
// the current start address, and it marks nothing.
TEST(OptionsDialog, ClearForgetsTheRememberedAddresses) {
    OptionsEnv env;
    userSettings::WriteSetting(QStringLiteral("Recent"), "1", "http://a/");
    g().wizard.recentAddresses = {"http://a/"};
    g().wizard.startAddress = QStringLiteral("http://a/");
    OptionsModel dlg;
    env.messages->answers = {Answer::No};
    dlg.clear();
    EXPECT_EQ(g().wizard.recentAddresses.size(), 1);
    dlg.clear();
    EXPECT_EQ(env.messages->shown.at(1).text, "Clear all remembered entries from drop down list?");
    EXPECT_TRUE(g().wizard.recentAddresses.isEmpty());
    EXPECT_EQ(g().wizard.startAddress, "http://a/");
    EXPECT_EQ(stored(QStringLiteral("Recent"), "1"), "<absent>");
    EXPECT_FALSE(dlg.indexOptionsChanged());
}

// ---- page texts ----

TEST(TranslationTab, EditsMarkThePageAtOnceAndAreStoredByOk) {
    OptionsEnv env;
    {
        OptionsModel dlg;
        // Row index 1 holds the page text stored under key "02".
        dlg.translationSelected = 1;
        // OK is disabled for the length of an in-place edit.
        dlg.beginTranslationEdit();
        EXPECT_FALSE(dlg.okEnabled);
        dlg.endTranslationEdit(QString());  // refused, yet OK is back and the mark set
        EXPECT_EQ(dlg.translation[1].current, "Search");
        EXPECT_TRUE(dlg.okEnabled);
        EXPECT_TRUE(dlg.pageTextsChanged());
        EXPECT_FALSE(g().flags.engineStale);
        dlg.endTranslationEdit(QStringLiteral("   "));
        // Only the empty string is refused. Blanks-only text is taken verbatim, and a taken edit
        // marks the engine stale at once.
        EXPECT_EQ(dlg.translation[1].current, "   ");
        EXPECT_TRUE(g().flags.engineStale);
    }  // cancelled
    // Edits reach the store only through ok(), so closing without it stores nothing.
    EXPECT_EQ(stored(QStringLiteral("Translation"), "02"), "<absent>");
    g().flags.engineStale = false;
    OptionsModel dlg;
    // Row index 4 is key "05". After ok(), script::Translation reads the new text.
    dlg.translationSelected = 4;
    dlg.endTranslationEdit(QStringLiteral("Sie suchten"));
    dlg.ok();
    EXPECT_EQ(stored(QStringLiteral("Translation"), "05"), "Sie suchten");
    EXPECT_EQ(script::Translation(5), "Sie suchten");
}

TEST(TranslationTab, ResetRestoresOnlyTheCurrentTexts) {
    OptionsEnv env;
    userSettings::WriteSetting(QStringLiteral("Translation"), "19", "Suche");
    OptionsModel dlg;
    dlg.translation[0].description = QStringLiteral("from a file");
    env.messages->answers = {Answer::No};
    // The queued No declines the reset, so nothing changes and nothing is marked.
    dlg.resetTranslation();
    EXPECT_EQ(dlg.translation[18].current, "Suche");
    EXPECT_FALSE(dlg.pageTextsChanged());
    // Reset restores the current texts only: descriptions loaded from a list file stay, and the
    // store keeps "Suche" until ok().
    dlg.resetTranslation();
    EXPECT_EQ(dlg.translation[18].current, "Search this Site");
    EXPECT_EQ(dlg.translation[0].description, "from a file");
    EXPECT_TRUE(dlg.pageTextsChanged());
    EXPECT_EQ(stored(QStringLiteral("Translation"), "19"), "Suche");
}

TEST(TranslationTab, ListFileRoundTripAndItsLineRules) {
    OptionsEnv env;
    QTemporaryDir dir;
    const QString path = dir.filePath("translation.txt");
    OptionsModel dlg;
    // The surrounding blanks are written to the file as they are; only reading trims them.
    dlg.translation[0].current = QStringLiteral("  Suchen:  ");
    env.files->save = path;
    dlg.saveTranslationList();
    EXPECT_EQ(env.files->saveNames().value(0), "translation.txt");
    EXPECT_EQ(env.files->filters().value(0), "Text Files *.txt|*.txt|All Files|*.*");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // The list file uses CRLF line ends and starts with header lines that begin with ';'. Each
    // record follows a blank line: a two-digit number, then the current text, then the default
    // text.
    EXPECT_TRUE(bytes.startsWith("; Translation List for Quillmaze\r\n;\r\n; Format is:\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 104);
    EXPECT_TRUE(bytes.contains("\r\n\r\n01\r\n  Suchen:  \r\nSearch this site:\r\n"));

    OptionsModel back;
    env.files->open = QStringList{path};
    back.openTranslationList();
    ASSERT_EQ(back.translation.size(), 19);
    EXPECT_EQ(back.translation[0].current, "Suchen:");  // the spaces around it are lost
    for (int i = 1; i < 19; ++i) EXPECT_EQ(back.translation[i], dlg.translation[i]);
    // Opening a list replaces the rows without marking the page texts changed, and a successful
    // round trip shows no message.
    EXPECT_FALSE(back.pageTextsChanged());
    EXPECT_TRUE(env.messages->shown.isEmpty());
}

TEST(TranslationTab, ReadingTakesRecordsOfFourCountedLines) {
    using pageTexts::ReadListFile;
    // Comments anywhere, a record shifted by a missing line, a file ending inside a record.
    const QList<TranslationRow> rows = ReadListFile(QStringLiteral(
        "; head\r\n07\r\nEins\r\nOne\r\n;comment\r\n  \r\nFirst\r\n99\r\nZwei\r\n\r\nSecond\r\n03\nDrei\rThree"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (TranslationRow{"Eins", "One", "First"}));
    EXPECT_EQ(rows[1], (TranslationRow{"Zwei", "Second", "03"}));  // shifted
    EXPECT_EQ(rows[2], (TranslationRow{"Three", "", ""}));

    QString many;
    for (int i = 1; i <= 21; ++i) many += QStringLiteral("%1\nC%1\nD%1\nE%1\n").arg(i);
    // Reading stops after 19 records, so 21 records give 19 rows.
    EXPECT_EQ(ReadListFile(many).size(), 19);
    EXPECT_TRUE(ReadListFile(QStringLiteral("; only\n;comments\n\n")).isEmpty());
}

TEST(TranslationTab, ShortListsStoreOnlyTheirRowsAndEmptyFilesChangeNothing) {
    OptionsEnv env;
    QTemporaryDir dir;
    const QString empty = dir.filePath("empty.txt"), shortList = dir.filePath("short.txt");
    QFile(empty).open(QIODevice::WriteOnly);
    {
        QFile f(shortList);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("01\r\nSuche hier:\r\nSearch this site:\r\nx\r\n");  // valid UTF-8 is read as such
        f.write("02\r\nFinde\xe9\r\n");  // not UTF-8: the file is read as Windows-1252
    }
    userSettings::WriteSetting(QStringLiteral("Translation"), "05", "Sie suchten");
    OptionsModel dlg;
    env.files->open = QStringList{empty};
    // An empty file yields no rows, and the loaded rows are left as they were.
    dlg.openTranslationList();
    EXPECT_EQ(dlg.translation.size(), 19);
    env.files->open = QStringList{shortList};
    dlg.openTranslationList();
    // A list with fewer records shrinks the rows to that count.
    ASSERT_EQ(dlg.translation.size(), 2);
    EXPECT_EQ(dlg.translation[1].current, QString::fromUtf8("Finde\u00e9"));
    // Reset and ok() cover only the two loaded rows, so key "05" keeps its stored text.
    dlg.resetTranslation();
    dlg.ok();
    EXPECT_EQ(stored(QStringLiteral("Translation"), "01"), "Search this site:");
    EXPECT_EQ(stored(QStringLiteral("Translation"), "05"), "Sie suchten");
}

TEST(TranslationTab, AFailedSaveIsReportedAndACancelIsSilent) {
    OptionsEnv env;
    QTemporaryDir dir;
    OptionsModel dlg;
    // The folder does not exist, so writing fails and an exclamation message reports it. An empty
    // save path stands for a cancelled save dialog and shows nothing.
    env.files->save = dir.filePath("missing-folder/translation.txt");
    dlg.saveTranslationList();
    ASSERT_EQ(env.messages->shown.size(), 1);
    EXPECT_EQ(env.messages->shown[0].text, "There was an error saving the file");
    EXPECT_EQ(env.messages->shown[0].icon, MessagePort::Icon::Exclamation);
    env.files->save.clear();  // cancelled: silent
    dlg.saveTranslationList();
    EXPECT_EQ(env.messages->shown.size(), 1);
}

// ---- ignored tags ----

TEST(IgnoredTags, SettingAndListConvertByTheStoredLayout) {
    const struct {
        const char *setting;
        QStringList entries;
        const char *savedBack;
    } cases[] = {
        {"pre", {"<pre>"}, "pre"},
        {"pre ", {"<pre>"}, "pre"},
        {"a  b", {"<a>", "<>", "<b>"}, "a  b"},
        {" a b", {"<>", "<a>", "<b>"}, "a b"},  // an empty entry at an end is lost
        {"", {}, ""},
        {"a b ", {"<a>", "<b>"}, "a b"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(OptionsModel::IgnoredTagEntries(QString::fromLatin1(c.setting)), c.entries) << c.setting;
        EXPECT_EQ(OptionsModel::IgnoredTagSetting(c.entries), c.savedBack) << c.setting;
    }
}

TEST(IgnoredTags, AddRemoveAndResetMarkTheIndexesWhateverTheyDid) {
    OptionsEnv env;
    QStringList answers{"", "code block", "<<x>>"};
    // The first callable supplies the add box's result; an empty result counts as cancelled. Every
    // add, remove or reset call marks the indexes, whether or not it changed the list.
    OptionsModel dlg({[&] { return answers.takeFirst(); }, {}});
    dlg.addIgnoredTag();  // cancelled
    EXPECT_TRUE(dlg.indexOptionsChanged());
    EXPECT_EQ(dlg.ignoredList.size(), 5);
    dlg.addIgnoredTag();
    dlg.addIgnoredTag();
    // The result is bracketed as it stands, so "<<x>>" is listed as "<<<x>>>".
    EXPECT_EQ(dlg.ignoredList.mid(5), (QStringList{"<code block>", "<<<x>>>"}));
    dlg.ignoredSelected = -1;
    // A selection of -1 removes nothing.
    dlg.removeIgnoredTag();
    EXPECT_EQ(dlg.ignoredList.size(), 7);
    dlg.ignoredSelected = 0;
    dlg.removeIgnoredTag();
    EXPECT_EQ(dlg.ignoredList.first(), "<style>");
    dlg.ok();
    EXPECT_TRUE(g().flags.indexesStale);
    // Saving strips one bracket pair from each entry, so "<<<x>>>" is stored as "<<x>>". The
    // program's list holds the names upper-cased.
    EXPECT_EQ(stored(Options, "Ignored Tags"), "style noscript noframes noindex code block <<x>>");
    EXPECT_EQ(g().ignoredTags.mid(0, 2), (QStringList{"STYLE", "NOSCRIPT"}));

    // The next opening shows the blank-separated name as two entries, and the name stored in
    // brackets as the name inside them.
    OptionsModel again;
    EXPECT_EQ(again.ignoredList.mid(4), (QStringList{"<code>", "<block>", "<x>"}));
}

TEST(IgnoredTags, AnEmptyListIsStoredEmptyAndResetStoresTheDefaultAtOnce) {
    OptionsEnv env;
    {
        OptionsModel dlg;
        dlg.ignoredList.clear();
        dlg.ok();
        EXPECT_EQ(stored(Options, "Ignored Tags"), "");
        // An empty list is stored as an empty setting, and the program's list then holds the
        // single entry "(void)".
        EXPECT_EQ(g().ignoredTags, QStringList{"(void)"});
    }
    OptionsModel dlg;
    EXPECT_TRUE(dlg.ignoredList.isEmpty());
    env.messages->answers = {Answer::No};
    dlg.resetIgnoredTags();
    // Even the declined reset marks the indexes, while the store keeps the empty setting.
    EXPECT_TRUE(dlg.indexOptionsChanged());
    EXPECT_EQ(stored(Options, "Ignored Tags"), "");
    dlg.resetIgnoredTags();
    EXPECT_EQ(env.messages->shown.at(1).text, "Reset ignored tag list to default values?");
    EXPECT_EQ(dlg.ignoredList.size(), 5);
    // An accepted reset writes the default to the store at once. The program's list is not read
    // again until ok().
    EXPECT_EQ(stored(Options, "Ignored Tags"), userSettings::defaults::IgnoredTags);  // before any OK
    EXPECT_EQ(g().ignoredTags, QStringList{"(void)"});  // read again only by OK
}

// The box opens empty and takes one element name, typed bare or in its brackets; anything else is
// refused with a message and nothing reaches the list. What OK takes is stored by the options
// dialog and ignored by the indexer under that name.
TEST(AddIgnoredTagDialog, TakesOneElementNameAndRefusesAnythingElse) {
    const struct {
        const char *typed;
        const char *stored;  // nullptr: refused with the message
    } cases[] = {
        {"<ul>", "ul"},      {"ul", "ul"},           {" <nav> ", "nav"},        {"< aside >", "aside"},
        {"my-menu", "my-menu"}, {"o:p", "o:p"},      {"H2", "H2"},
        {"div id=\"nav\"", nullptr}, {"<div id=\"nav\">", nullptr}, {"ul li", nullptr},
        {"<>", nullptr},      {"   ", nullptr},      {"< >", nullptr},          {"<<ul>>", nullptr},
        {"</ul>", nullptr},   {"1st", nullptr},      {"<!--", nullptr},
    };
    for (const auto &c : cases) {
        OptionsEnv env;
        AddIgnoredModel box;
        EXPECT_EQ(box.text(), "");
        // OK follows only whether the box holds text, so even "   " enables it. The name is
        // checked by ok(), which returns false, shows NotOneName and leaves the result empty.
        EXPECT_FALSE(box.okEnabled());
        box.setText(QString::fromLatin1(c.typed));
        EXPECT_TRUE(box.okEnabled()) << c.typed;
        EXPECT_EQ(box.ok(), c.stored != nullptr) << c.typed;
        if (!c.stored) {
            EXPECT_EQ(env.messages->texts(), QStringList{AddIgnoredModel::NotOneName}) << c.typed;
            EXPECT_EQ(env.messages->shown.value(0).icon, MessagePort::Icon::Exclamation);
            EXPECT_EQ(box.result(), "") << c.typed;
            continue;
        }
        EXPECT_TRUE(env.messages->shown.isEmpty()) << c.typed;
        EXPECT_EQ(box.result(), c.stored) << c.typed;

        OptionsModel dlg({[&] { return box.result(); }, {}});
        dlg.ignoredList.clear();
        dlg.addIgnoredTag();
        EXPECT_EQ(dlg.ignoredList, QStringList{QStringLiteral("<%1>").arg(QLatin1String(c.stored))}) << c.typed;
        dlg.ok();
        EXPECT_EQ(stored(Options, "Ignored Tags"), c.stored) << c.typed;
        // The program's list holds each name upper-cased, followed by an empty string.
        EXPECT_EQ(g().ignoredTags, (QStringList{QString::fromLatin1(c.stored).toUpper(), QString()})) << c.typed;
    }
}

// Older versions stored a tag typed in its brackets as "<ul>", which named no element: it is read
// as the name inside, shown once bracketed and stored bare again by OK.
TEST(IgnoredTags, ANameStoredInItsBracketsIsReadAsTheElement) {
    OptionsEnv env;
    userSettings::WriteSetting(Options, "Ignored Tags", "script <ul> <<nav>>");
    // One bracket pair is stripped from "<ul>" and both from "<<nav>>", so both read as element
    // names.
    userSettings::ReadIgnoredTags();
    EXPECT_EQ(g().ignoredTags, (QStringList{"SCRIPT", "UL", "NAV", ""}));
    OptionsModel dlg;
    EXPECT_EQ(dlg.ignoredList, (QStringList{"<script>", "<ul>", "<nav>"}));
    dlg.ok();
    EXPECT_EQ(stored(Options, "Ignored Tags"), "script ul nav");
}

// ---- document reader test ----

TEST(DocumentReaderTest, FillsTheRowsInOrderWithTheButtonOff) {
    OptionsEnv env;
    QStringList order;
    // The second callable runs one row of the test and returns its status. While a row runs, its
    // old status has already been cleared and the Test button is off.
    OptionsModel dlg({{}, [&](int row) {
                        order << QString::number(row);
                        EXPECT_TRUE(dlg.testRows[row].status.isEmpty());
                        EXPECT_FALSE(dlg.testEnabled);
                        return QStringLiteral("status %1").arg(row);
                    }});
    EXPECT_EQ(dlg.testRows[2].fileTypes, "xls xlsx xlsm xlsb xltx xltm xlt xlr");
    dlg.runTest();
    dlg.runTest();
    // Each runTest() call goes through rows 0, 1 and 2 in order. The button is back on once the
    // run ends.
    EXPECT_EQ(order, (QStringList{"0", "1", "2", "0", "1", "2"}));
    EXPECT_EQ(dlg.testRows[1].status, "status 1");
    EXPECT_TRUE(dlg.testEnabled);
}

// The real check reads every type of a row from its sample through the crawl's readers: a type
// with no reader here (dot has a sample, but the crawl gives Word templates of the binary format
// no converter), a legacy tool missing from PATH or one that reads nothing, and a damaged sample
// are each named; a row whose every type reads passes.
TEST(DocumentReaderTest, NamesEveryTypeItsReaderCannotRead) {
    OptionsEnv env;
    // The check needs these legacy converters on PATH, so the test is skipped when any of them is
    // missing.
    for (const char *tool : {"catdoc", "catppt", "xls2csv"})
        if (documents::FindTool(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
    // QUILL_SOURCE_DIR is a compile definition naming the source tree. The samples under it are
    // read in place.
    const QString samples = QStringLiteral(QUILL_SOURCE_DIR "/help/samples");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString damaged = dir.filePath("damaged");
    ASSERT_TRUE(QDir().mkpath(damaged));
    for (const QString &name : QDir(samples).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(samples + '/' + name, damaged + '/' + name));
    // The damaged copy replaces the docx sample with a few bytes that are not a whole package.
    QFile::remove(damaged + "/sample.docx");
    QFile broken(damaged + "/sample.docx");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("PK\x03\x04 not a whole package");
    broken.close();
    const QString emptyPath = dir.filePath("empty"), stubPath = dir.filePath("stub");
    ASSERT_TRUE(QDir().mkpath(emptyPath) && QDir().mkpath(stubPath));
    // A spreadsheet tool that runs and reads nothing.
    QFile stub(stubPath + "/xls2csv");
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    // A script holding only the interpreter line runs, prints nothing and exits. Only the owner
    // may read and run it.
    stub.write("#!/bin/sh\n");
    stub.close();
    stub.setPermissions(QFile::ReadOwner | QFile::ExeOwner);

    // Restores PATH when the test function returns, including when a failed ASSERT returns early.
    struct PathGuard {
        QByteArray saved = qgetenv("PATH");
        ~PathGuard() { qputenv("PATH", saved); }
    } guard;
    const QByteArray systemPath = guard.saved;
    const QString passed = QStringLiteral("Test passed. These file types will be indexed.");
    struct Case {
        QByteArray path;
        QString folder;
        int row;
        QString status;
    };
    // A failing row lists every type it could not read, joined by ", ". An empty PATH loses the
    // converters for the doc and ppt rows. The stub makes the xls types read nothing. A missing
    // sample folder gives its own message naming that folder.
    const QList<Case> cases{
        {systemPath, samples, 0, "dot, wps, pwi, pwd, psw: cannot be read here"},
        {systemPath, samples, 1, passed},
        {systemPath, samples, 2, "xlsb, xlr: cannot be read here"},
        {systemPath, damaged, 0, "docx, dot, wps, pwi, pwd, psw: cannot be read here"},
        {systemPath, damaged, 1, passed},
        {emptyPath.toUtf8(), samples, 0, "doc, dot, wps, pwi, pwd, psw: cannot be read here"},
        {emptyPath.toUtf8(), samples, 1, "ppt, pps, pot: cannot be read here"},
        {stubPath.toUtf8(), samples, 2, "xls, xlsb, xlt, xlr: cannot be read here"},
        {systemPath, dir.filePath("nowhere"), 1,
         "Not tested: the sample documents are missing from " + dir.filePath("nowhere") + "."},
    };
    for (const Case &c : cases) {
        qputenv("PATH", c.path);
        EXPECT_EQ(DocumentReaderStatus(c.row, c.folder), c.status)
            << c.path.constData() << " " << c.folder.toStdString() << " row " << c.row;
    }

    // The dialog reads the samples installed beside the program's help.
    qputenv("PATH", systemPath);
    // The dialog looks for the samples in "Help/samples" beside the executable, not in the source
    // tree's "help/samples".
    EXPECT_EQ(ReaderSampleFolder(), QCoreApplication::applicationDirPath() + "/Help/samples");
}
