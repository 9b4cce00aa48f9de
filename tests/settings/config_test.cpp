/*
 * Tests the reader and writer of the project configuration file: reset, saving, loading, the
 * reasons a save or open fails, the problems a load reports, and how file bytes are decoded.
 * Nearly every test starts from freshState(), which resets the globals and sends message boxes to
 * a recording log, so a test can assert that no warning was shown. populateFullProject and
 * randomProject fill a project, snapshot copies the three saved parts of the globals, and
 * expectSameProject compares them after a load. Round trips save with SaveConfig or ConfigText,
 * reload into a fresh state with the first log attached again, and compare.
 */
#include <gtest/gtest.h>

#include "ConfigFakes.h"
#include "TestFiles.h"
#include "settings/Config.h"
#include "settings/Globals.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <random>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace quill;
using quill::settingstest::freshState;

namespace {

// The warning a load shows for a file whose version is newer than the reader's. Messages are
// compared as whole lines, so the CR LF inside it must match exactly.
const QString Later = QStringLiteral("Quillmaze: This configuration file is from a later version than 3.2.\r\nIt may not load correctly.");
// The single warning a load shows when any key is missing or unusable. A case may expect it
// together with Later.
const QString Errors = QStringLiteral("Warning: There were some errors processing this configuration file.");

using test::readFile;
using test::writeFile;

// Joins the build-defined macro QUILL_TEST_DIR to "/fixtures/" by string-literal concatenation, so
// the macro must expand to a plain string literal.
QString fixture(const char *name) { return QStringLiteral(QUILL_TEST_DIR "/fixtures/") + name; }

// The project the golden file holds: every kind of key the writer knows.
void populateFullProject() {
    // Writes straight into the global state. Callers reset first (freshState, then ResetConfig),
    // so nothing from an earlier test ends up in the golden file's text.
    Globals &gl = g();
    WizardSettings &w = gl.wizard;
    w.method = IndexMethod::WholeSite;
    w.startAddress = "http://www.example.com/site/index.html";
    w.useRelativeLinks = false;
    w.defaultFile = "index.htm";
    w.scope = CrawlScope::ThisFolderAndBelow;
    w.excludeList = {"http://www.example.com/site/private/", "*draft*"};
    w.resultsWindow = ResultsWindow::Frame;
    w.frameName = "results";
    w.clickAction = ClickAction::Named;
    w.newWindowName = "main";
    w.limitQuotes = true;
    w.showMatchDetails = false;
    w.quoteCount = "5";
    // Non-ASCII template paths make the golden file check that text is written as UTF-8 and read
    // back unchanged.
    w.resultsTemplate = "/home/me/modèles/results.html";
    w.searchTemplate = "/home/me/modèles/search.html";
    w.resultsStylesheet = "styles/results.css";
    w.searchStylesheet = "http://www.example.com/search.css";
    // One pair per formatting row, in row order. The loop below reads entry n - 1 because rows are
    // numbered from 1 to 9. Row 9 holds an image, as the background row does in the other tests.
    const std::pair<const char *, const char *> rows[9] = {
        {"Specify", "Font=Arial,Bold,Size=3 Color=#0000CC"}, {"None", ""}, {"Style", "url"}, {"Preset", ""},
        {"Specify", "Font=Verdana,Regular,Size=1 Color=#808080"}, {"None", ""}, {"Style", "num"}, {"Preset", ""},
        {"Specify", "Image=back.gif,Watermark,Color=#FFFFEE"}};
    for (int n = 1; n <= 9; ++n) {
        gl.formatting.row(n).setting = rows[n - 1].first;
        gl.formatting.row(n).details = rows[n - 1].second;
    }
    // Advanced settings are indexed by their number. Settings 1, 42 and 49 get values that the
    // golden file must then carry.
    gl.advanced[1] = "No";
    gl.advanced[42] = "Clé7";
    gl.advanced[49] = "25";
    // Sort mode 2 is the custom order, so the writer also writes [CustomSortOrder] from
    // sortPosition. A file with [SortOrder] 2 and no custom order is reported as a problem.
    gl.advanced.sortMode = 2;
    gl.advanced.sortPosition = {2, 0, 3, 1};
    gl.advanced.searchMode = 1;
}

// What a save writes and a load restores; run flags and the recent list are not part of it.
void expectSameProject(const Globals &a, const Globals &b) {
    // Compares field by field instead of comparing whole WizardSettings, because the struct also
    // holds recentAddresses, configPath and run marks that a load does not restore.
    const WizardSettings &x = a.wizard, &y = b.wizard;
    EXPECT_EQ(x.method, y.method);
    EXPECT_EQ(x.pageList, y.pageList);
    EXPECT_EQ(x.startAddress, y.startAddress);
    EXPECT_EQ(x.useRelativeLinks, y.useRelativeLinks);
    EXPECT_EQ(x.defaultFile, y.defaultFile);
    EXPECT_EQ(x.scope, y.scope);
    EXPECT_EQ(x.excludeList, y.excludeList);
    EXPECT_EQ(x.resultsWindow, y.resultsWindow);
    EXPECT_EQ(x.frameName, y.frameName);
    EXPECT_EQ(x.clickAction, y.clickAction);
    EXPECT_EQ(x.newWindowName, y.newWindowName);
    EXPECT_EQ(x.limitQuotes, y.limitQuotes);
    EXPECT_EQ(x.showMatchDetails, y.showMatchDetails);
    EXPECT_EQ(x.quoteCount, y.quoteCount);
    EXPECT_EQ(x.searchTemplate, y.searchTemplate);
    EXPECT_EQ(x.resultsTemplate, y.resultsTemplate);
    EXPECT_EQ(x.searchStylesheet, y.searchStylesheet);
    EXPECT_EQ(x.resultsStylesheet, y.resultsStylesheet);
    // Formatting is compared as one unit with ==. Advanced settings are compared through their
    // values array plus the three sort and search fields, which live outside it.
    EXPECT_TRUE(a.formatting == b.formatting);
    EXPECT_EQ(a.advanced.values, b.advanced.values);
    EXPECT_EQ(a.advanced.sortMode, b.advanced.sortMode);
    EXPECT_EQ(a.advanced.sortPosition, b.advanced.sortPosition);
    EXPECT_EQ(a.advanced.searchMode, b.advanced.searchMode);
}

// Copies only the wizard, formatting and advanced parts into a default Globals, so flags, ports
// and the index keep their defaults. That is all expectSameProject reads, and the copy stays
// unchanged when the globals are reset afterwards.
Globals snapshot() {
    Globals copy;
    copy.wizard = g().wizard;
    copy.formatting = g().formatting;
    copy.advanced = g().advanced;
    return copy;
}

}  // namespace

// A reset leaves every box of the wizard as a new window shows it, except what a new project
// keeps: the address list, the relative-links mark, the frame name and an empty default file.
TEST(ConfigFile, ResetGivesTheBoxesOfANewWindowButWhatAProjectKeeps) {
    // Runs once without a configuration path and once with one, because a reset of a project
    // opened from a file must leave the method on OpenConfiguration.
    for (const bool fromConfig : {false, true}) {
        SCOPED_TRACE(fromConfig);
        auto log = freshState();
        populateFullProject();
        WizardSettings &w = g().wizard;
        w.pageList = {"/srv/a.html"};
        w.recentAddresses = {"http://www.example.com/"};
        w.relativeLinksAutoSet = true;
        w.breakOutSuggested = true;
        w.indexed = {true, false, true, false};
        w.searched = {true, false, false, false};
        w.configPath = fromConfig ? QStringLiteral("/srv/site.qmc") : QString();
        // Clears both stale marks first, so the checks below show that the reset itself sets them.
        g().flags.indexesStale = g().flags.engineStale = false;

        config::ResetConfig();

        // A default-constructed WizardSettings is what a new window shows. Only the fields a reset
        // keeps are set on it. frameName is the "results" value populateFullProject stored. The
        // default file is cleared, because the reset leaves it empty whatever a new WizardSettings
        // holds.
        WizardSettings expected;
        expected.recentAddresses = {"http://www.example.com/"};
        expected.relativeLinksAutoSet = true;
        expected.frameName = "results";
        expected.defaultFile.clear();
        if (fromConfig) expected.method = IndexMethod::OpenConfiguration;
        // Whole-struct equality, so any field the reset leaves behind fails here, including
        // indexed, searched and breakOutSuggested.
        EXPECT_TRUE(g().wizard == expected);
        EXPECT_TRUE(g().flags.indexesStale);
        EXPECT_TRUE(g().flags.engineStale);
        // A default FormattingRows is the formatting of a new project.
        EXPECT_EQ(g().formatting, FormattingRows());
    }
}

TEST(ConfigFile, GoldenSaveAndLoadBack) {
    // The saved bytes must equal the fixture exactly. Any change to key order, quoting or line
    // ends means the fixture file must change along with it.
    auto log = freshState();
    config::ResetConfig();
    populateFullProject();
    // Taken before the globals are reset below, so the comparison after loading has its own copy
    // of the project.
    const Globals saved = snapshot();

    QTemporaryDir dir;
    const QString path = dir.filePath("site.qmc");
    // Called without a reason pointer. The boolean alone reports success.
    ASSERT_TRUE(config::SaveConfig(path));
    EXPECT_EQ(readFile(path), readFile(fixture("full-project.qmc")));
    // A successful save shows no box.
    EXPECT_TRUE(log->shown.isEmpty());

    // Saving again over the file replaces it whole.
    g().wizard.excludeList.clear();
    // The second save, with the exclude list now empty, must drop the [DoNotIndex] group. The file
    // is replaced whole, not appended to or merged with the old one.
    ASSERT_TRUE(config::SaveConfig(path));
    EXPECT_FALSE(readFile(path).contains("[DoNotIndex]"));

    // As the wizard does: the path box holds the file, which selects "open a configuration".
    resetGlobals();
    // resetGlobals leaves no port of its own, so the same log is attached again to catch any
    // warning from the load.
    g().ports.messages = log;
    // setConfigPath stores the path and also selects the open-a-configuration method, as the
    // wizard's path box does.
    g().wizard.setConfigPath(fixture("full-project.qmc"));
    ASSERT_TRUE(config::LoadConfig(g().wizard.configPath));
    // A successful load empties the path box again, so the method is no longer "open a
    // configuration".
    EXPECT_TRUE(g().wizard.configPath.isEmpty());
    expectSameProject(g(), saved);
    // On failure this prints the recorded warning lines, which shows which key the loader objected
    // to.
    EXPECT_TRUE(log->shown.isEmpty()) << log->lines().join('\n').toStdString();
    // The fixture holds a whole-site project, so loading it must leave individualPages off.
    // IndividualPagesRoundTrip checks the opposite.
    EXPECT_FALSE(g().flags.individualPages);
}

// Each case edits a freshly reset project, builds the file text with ConfigText, and checks exact
// substrings that must be present or absent. Line ends in the written text are CR LF.
TEST(ConfigFile, WriterForms) {
    struct Case {
        const char *name;
        std::function<void(Globals &)> edit;
        QStringList present, absent;
    };
    // A page list that is empty is written as "(none)", and the site keys are left out even when a
    // start address is set. OpenConfiguration is written as PagesSpecified without a page list. An
    // empty default file is written as "void" and an empty start address as a blank line. The last
    // case writes the sort order and the search mode padded with spaces. It writes no custom order
    // unless the mode is 2, and no empty template or stylesheet keys.
    const Case cases[] = {
        {"individual pages, empty list", [](Globals &gl) { gl.wizard.method = IndexMethod::IndividualPages; gl.wizard.startAddress = "http://x.org/"; },
         {"[IndexType]\r\nPagesSpecified\r\n[PagesToIndex]\r\n(none)\r\n[NewWindow]\r\n"},
         {"[SiteToIndex]", "[UseRelativeLinks]", "[DefaultFile]", "[HowManyPages]", "[DoNotIndex]"}},
        {"individual pages in order", [](Globals &gl) { gl.wizard.method = IndexMethod::IndividualPages; gl.wizard.pageList = {"b.html", "a.html"}; },
         {"[PagesToIndex]\r\nb.html\r\na.html\r\n[NewWindow]"}, {"(none)"}},
        {"open-configuration method", [](Globals &gl) { gl.wizard.method = IndexMethod::OpenConfiguration; },
         {"[IndexType]\r\nPagesSpecified\r\n[NewWindow]"}, {"[PagesToIndex]", "[SiteToIndex]"}},
        {"empty site values", [](Globals &gl) { gl.wizard.defaultFile.clear(); gl.wizard.startAddress.clear(); },
         {"[SiteToIndex]\r\n\r\n[UseRelativeLinks]\r\ntrue\r\n[DefaultFile]\r\nvoid\r\n[HowManyPages]\r\nThisDomain\r\n[NewWindow]"}, {"[DoNotIndex]"}},
        {"blank frame and window names", [](Globals &gl) {
             gl.wizard.resultsWindow = ResultsWindow::Frame; gl.wizard.frameName = "   ";
             gl.wizard.clickAction = ClickAction::Named; gl.wizard.newWindowName = " w ";
         },
         {"[NewWindow]\r\n2\r\n[FrameName]\r\n<none>\r\n[ClickedLink]\r\n3\r\n[ClickedFrameName]\r\nw\r\n[QuoteMode]"}, {}},
        {"new window, no quotes, bad count", [](Globals &gl) {
             // With no limit, the quote mode is ShowAllQuotes. An empty quote count is not written
             // empty but as the default 3.
             gl.wizard.resultsWindow = ResultsWindow::New; gl.wizard.limitQuotes = false; gl.wizard.quoteCount = "";
         },
         {"[NewWindow]\r\n1\r\n[ClickedLink]\r\n0\r\n[QuoteMode]\r\nShowAllQuotes\r\n[CountQuotes]\r\ntrue\r\n[MaxQuotes]\r\n3\r\n"}, {"[FrameName]"}},
        {"empty details and setting 44", [](Globals &gl) { gl.formatting.row(2).setting = "Specify"; gl.advanced[44] = ""; },
         {"[Font Description Text]\r\n\"\"\r\n[Font URL]", "[AdvancedSetting:44]\r\n<none>\r\n"}, {}},
        {"values a plain line would not give back", [](Globals &gl) {
             // Each entry would read back as something else if written plainly. A leading ";"
             // starts a comment and a leading "[" a key, so both get a leading space. Padded and
             // empty values are put in quotes, and quotes inside a value are doubled inside
             // quotes, as the expected " padded ", "" and """" lines show.
             gl.wizard.excludeList = {";draft", "[AdvancedSetting:44]", " padded ", "", "\"\""};
             gl.wizard.defaultFile = "void";
             gl.advanced[42] = "<none>";
             // A line break inside a value is written as one space, so this CR LF plus the two
             // spaces after it becomes three spaces, and the value stays on one line.
             gl.advanced[46] = "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\"\r\n  \"http://www.w3.org/TR/html4/strict.dtd\">";
             // Row 1's details are the word Preset, so they are quoted to keep them from reading
             // as the Preset setting. Row 3's class name has a trailing space, so it is quoted
             // after Style=.
             gl.formatting.row(1) = {gl.formatting.row(1).item, "Specify", "Preset"};
             gl.formatting.row(3) = {gl.formatting.row(3).item, "Style", "url "};
         },
         {"[DefaultFile]\r\n\"void\"\r\n",
          "[DoNotIndex]\r\n ;draft\r\n [AdvancedSetting:44]\r\n\" padded \"\r\n\"\"\r\n\"\"\"\"\r\n[NewWindow]",
          "[AdvancedSetting:42]\r\n\"<none>\"\r\n",
          "[AdvancedSetting:46]\r\n<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\"   \"http://www.w3.org/TR/html4/strict.dtd\">\r\n[AdvancedSetting:47]",
          "[Font Title Link]\r\n\"Preset\"\r\n", "[Font URL]\r\nStyle=\"url \"\r\n"},
         {}},
        {"no sorting, negative search mode", [](Globals &gl) { gl.advanced.sortMode = 1; gl.advanced.searchMode = -1; },
         {"[SortOrder]\r\n 1 \r\n[SearchMode]\r\n-1 \r\n"}, {"[CustomSortOrder]", "Template]", "Style]"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The log freshState returns is dropped. This test checks the writer only through its
        // text.
        freshState();
        config::ResetConfig();
        c.edit(g());
        const QString text = config::ConfigText();
        // Every text begins with the version keys 3 and 2 followed by [IndexType], and ends with a
        // line break.
        EXPECT_TRUE(text.startsWith("[MajorVersion]\r\n3\r\n[MinorVersion]\r\n2\r\n[IndexType]\r\n"));
        EXPECT_TRUE(text.endsWith("\r\n"));
        for (const QString &s : c.present) EXPECT_TRUE(text.contains(s)) << s.toStdString();
        for (const QString &s : c.absent) EXPECT_FALSE(text.contains(s)) << s.toStdString();
    }
}

TEST(ConfigFile, IndividualPagesRoundTrip) {
    QTemporaryDir dir;
    // One empty list and one list that mixes a web address, a Windows path and a POSIX path. The
    // empty list goes out as "(none)" and must come back empty.
    for (const QStringList &pages : {QStringList{}, QStringList{"http://x.org/a.html", "C:\\site\\b.htm", "/home/me/c.html"}}) {
        auto log = freshState();
        config::ResetConfig();
        g().wizard.method = IndexMethod::IndividualPages;
        g().wizard.pageList = pages;
        ASSERT_TRUE(config::SaveConfig(dir.filePath("pages.qmc")));
        const Globals saved = snapshot();
        // The second freshState makes a new log. The first log is attached again, so the warnings
        // from the load land where the test reads them.
        freshState();
        g().ports.messages = log;
        ASSERT_TRUE(config::LoadConfig(dir.filePath("pages.qmc")));
        expectSameProject(g(), saved);
        // Loading a pages file turns individualPages on, unlike loading the whole-site fixture.
        EXPECT_TRUE(g().flags.individualPages);
        EXPECT_TRUE(log->shown.isEmpty());
    }
}

// Four ways a save can fail. Each gives its reason text through the pointer, shows no box, and
// leaves every existing file and folder as it was.
TEST(ConfigFile, FailedSavesSayWhyAndKeepTheOldFile) {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.qmc");
    writeFile(good, "[MajorVersion]\r\n3\r\n");
    // A folder that bears a configuration file's name. The save must refuse it rather than replace
    // it.
    QDir(dir.path()).mkdir("folder.qmc");
    QDir(dir.path()).mkdir("locked");
    const QString locked = dir.filePath("locked/site.qmc");
    writeFile(locked, "[MajorVersion]\r\n3\r\n");
    // The locked folder can be read and entered but not written, so neither the target nor a
    // temporary file beside it can be created there.
    QFile::setPermissions(dir.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    // The first reason and the permission reason are the system's error texts. The folder and
    // empty-name reasons are the saver's own.
    std::vector<std::pair<QString, QString>> cases = {
        {dir.filePath("missing/site.qmc"), "No such file or directory"},
        {dir.filePath("folder.qmc"), dir.filePath("folder.qmc") + " is a folder, not a regular file"},
        {QString(), "no file name was given"},
    };
    if (::geteuid() != 0)  // root writes into any folder
        cases.push_back({locked, "Permission denied"});
    auto log = freshState();
    config::ResetConfig();
    for (const auto &[target, reason] : cases) {
        QString why;
        // Returns false and fills why. The reason is what the caller puts into its own message.
        EXPECT_FALSE(config::SaveConfig(target, &why)) << target.toStdString();
        EXPECT_EQ(why, reason) << target.toStdString();
    }
    EXPECT_TRUE(log->shown.isEmpty());  // the caller tells the user
    // A failed save does not set errorOccurred. Only a damaged file read in, as in
    // HandEditedFiles, sets that mark.
    EXPECT_FALSE(g().flags.errorOccurred);
    EXPECT_TRUE(QFileInfo(dir.filePath("folder.qmc")).isDir());
    // The save into a missing folder must not create that folder.
    EXPECT_FALSE(QFile::exists(dir.filePath("missing")));
    // The locked file keeps its content, and no second file appears in its folder.
    EXPECT_EQ(readFile(locked), "[MajorVersion]\r\n3\r\n");
    EXPECT_EQ(QDir(dir.filePath("locked")).entryList(QDir::Files), QStringList{"site.qmc"});
    EXPECT_EQ(readFile(good), "[MajorVersion]\r\n3\r\n");
    // No temporary file is left beside the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"good.qmc"});
    // Gives back write permission, so QTemporaryDir can remove the locked folder when the test
    // ends.
    QFile::setPermissions(dir.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(ConfigFile, WriteFailureSaysWhyAndKeepsTheGoodFile) {
    // A disk that fills up during the save: the file-size limit makes every write past 1 KB fail.
    QTemporaryDir dir;
    const QString path = dir.filePath("site.qmc");
    // The good file the save must not damage, even though the write fails partway.
    writeFile(path, "[MajorVersion]\r\n3\r\n");
    auto log = freshState();
    config::ResetConfig();
    populateFullProject();

    // The current file-size limit is saved so it can be put back right after the one save it is
    // meant for.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, and that signal's default action ends the process.
    // With it ignored, the write fails with an error instead, which the saver has to notice.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered and the hard limit stays, so the later setrlimit can raise it
    // again. The full project's text must be longer than 1024 bytes for the write to fail.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString why;
    const bool written = config::SaveConfig(path, &why);
    // Restored at once after the save, before any other file is written in this process.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(why, "it could not be written whole (the disk may be full)");
    EXPECT_TRUE(log->shown.isEmpty());
    // The old file is intact and no temporary file is left beside it, so the failed text never
    // replaced the target.
    EXPECT_EQ(readFile(path), "[MajorVersion]\r\n3\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"site.qmc"});
}

namespace {

// A complete, valid whole-site file; cases edit it.
QString baseFile() {
    // A file of 42 lines, 21 keys each followed by its value. The problem messages depend on this
    // layout: a key appended after it is the file's 43rd line and its value the 44th, the
    // [MaxQuotes] value is the 24th line, and [Font Title Link]'s value the 26th. "void" stands
    // for an empty default file.
    return QStringLiteral(
        "[MajorVersion]\n3\n[MinorVersion]\n2\n[IndexType]\nWholeSite\n"
        "[SiteToIndex]\nhttp://example.com/\n[UseRelativeLinks]\nfalse\n[DefaultFile]\nvoid\n"
        "[HowManyPages]\nAllPages\n[NewWindow]\n1\n[ClickedLink]\n2\n"
        "[QuoteMode]\nFirstQuoteOnly\n[CountQuotes]\ntrue\n[MaxQuotes]\n7\n"
        "[Font Title Link]\nNone\n[Font Description Text]\nPreset\n[Font URL]\nPreset\n"
        "[Font Quoted Text]\nPreset\n[Font Count of Matches]\nPreset\n[Font Description Label]\nPreset\n"
        "[Font Numbering]\nPreset\n[Font Other Text]\nPreset\n[Font Background]\nPreset\n");
}

// Fails the test when the text to replace is absent, so a change to baseFile cannot quietly turn a
// case into a copy of the base. replace changes every match.
QString edited(QString text, const QString &from, const QString &to) {
    EXPECT_TRUE(text.contains(from)) << from.toStdString();
    return text.replace(from, to);
}

QByteArray binaryBytes() {
    // Subtracting one drops the literal's terminator. The explicit length keeps the zero bytes
    // inside, where a C-string constructor would stop.
    static const char bytes[] = "\x00\xff\xfe[\x01\x02\r\x00\n\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR";
    return QByteArray(bytes, sizeof bytes - 1);
}

}  // namespace

// Each case writes its bytes to a file, loads it, runs its check on the globals and compares the
// exact warning lines. A damaged file still loads. Only a file that cannot be opened makes
// LoadConfig return false.
TEST(ConfigFile, HandEditedFiles) {
    using Check = std::function<void(const Globals &)>;
    struct Case {
        const char *name;
        QByteArray bytes;
        Check check;
        QStringList messages;
    };
    const QString base = baseFile();
    const Case cases[] = {
        {"the base file", base.toUtf8(), [](const Globals &gl) {
             EXPECT_EQ(gl.wizard.startAddress, "http://example.com/");
             EXPECT_FALSE(gl.wizard.useRelativeLinks);
             // "void" in the file reads as an empty default file.
             EXPECT_EQ(gl.wizard.defaultFile, "");
             EXPECT_EQ(gl.wizard.scope, CrawlScope::AllPages);
             // [NewWindow] 1 reads as a new window, and [ClickedLink] 2 as the NewWindow action.
             EXPECT_EQ(gl.wizard.resultsWindow, ResultsWindow::New);
             EXPECT_EQ(gl.wizard.clickAction, ClickAction::NewWindow);
             EXPECT_EQ(gl.wizard.quoteCount, "7");
             EXPECT_EQ(gl.formatting.row(1).setting, "None");
         }, {}},
        {"comments, blank lines, CR LF, padded values, reordered keys",
         edited(edited(edited(base, "[SiteToIndex]\nhttp://example.com/\n", ""),
                       "[Font Background]\nPreset\n",
                       "; a comment\n\n[Font Background]   \n\n;Style=ignored\n   Style=bg  \n"
                       "[SearchMode]\n 1 \n[SiteToIndex]\n\n  http://example.com/x/  \n[DoNotIndex]\n*a*\n;skip\n\n*b*\n"),
                "[MaxQuotes]\n7\n", "[MaxQuotes]\n  12\n")
             .replace("\n", "\r\n").toUtf8(),
         [](const Globals &gl) {
             // The site key is moved after the fonts, with a blank line and padding before its
             // value. It is still found, and its value is trimmed. Blank lines and ";" lines are
             // skipped, also inside the exclude list.
             EXPECT_EQ(gl.wizard.startAddress, "http://example.com/x/");
             EXPECT_FALSE(gl.wizard.useRelativeLinks);
             // "[Font Background]" with trailing spaces still names the key, and "Style=bg" splits
             // into the setting and its details.
             EXPECT_EQ(gl.formatting.row(9).setting, "Style");
             EXPECT_EQ(gl.formatting.row(9).details, "bg");
             EXPECT_EQ(gl.wizard.excludeList, (QStringList{"*a*", "*b*"}));
             EXPECT_EQ(gl.advanced.searchMode, 1);
             EXPECT_EQ(gl.wizard.quoteCount, "12");
         }, {}},
        // The key is not found, so it takes its default, which is no error.
        {"key lines must start in the first column",
         edited(base, "[ClickedLink]\n2\n", " [ClickedLink]\n2\n").toUtf8(),
         [](const Globals &gl) { EXPECT_EQ(gl.wizard.clickAction, ClickAction::Default); }, {}},
        {"missing keys", QByteArray("[MajorVersion]\n3\n[MinorVersion]\n2\n[IndexType]\nWholeSite\n"),
         [](const Globals &gl) {
             // Missing keys take their defaults, except the start address, which reads as
             // "(error)". The load shows the Errors warning.
             EXPECT_EQ(gl.wizard.startAddress, "(error)");
             EXPECT_TRUE(gl.wizard.useRelativeLinks);
             EXPECT_EQ(gl.wizard.scope, CrawlScope::ThisDomain);
             EXPECT_EQ(gl.wizard.resultsWindow, ResultsWindow::Same);
             EXPECT_TRUE(gl.wizard.limitQuotes);  // quote mode and count missing: 3 quotes
             EXPECT_TRUE(gl.wizard.showMatchDetails);
             EXPECT_EQ(gl.wizard.quoteCount, "3");
             // A missing setting 44 stays empty, and a missing sort order is mode 0.
             EXPECT_EQ(gl.advanced[44], "");
             EXPECT_EQ(gl.advanced.sortMode, 0);
         }, {Errors}},
        {"bad values",
         edited(edited(edited(edited(base, "[ClickedLink]\n2\n", "[ClickedLink]\n4\n"), "[MaxQuotes]\n7\n", "[MaxQuotes]\n100\n"),
                       "[HowManyPages]\nAllPages\n", "[HowManyPages]\nallpages\n"),
                "[UseRelativeLinks]\nfalse\n", "[UseRelativeLinks]\nFalse\n").toUtf8(),
         [](const Globals &gl) {
             // Out-of-range numbers (ClickedLink 4, MaxQuotes 100) and words in the wrong letter
             // case ("allpages", "False") are refused. Each key then takes its default: Default,
             // ThisDomain, true and a count of 3.
             EXPECT_EQ(gl.wizard.clickAction, ClickAction::Default);
             EXPECT_FALSE(gl.wizard.limitQuotes);
             EXPECT_EQ(gl.wizard.quoteCount, "3");
             EXPECT_EQ(gl.wizard.scope, CrawlScope::ThisDomain);
             EXPECT_TRUE(gl.wizard.useRelativeLinks);
         }, {Errors}},
        {"an empty start address reads back as (error)",
         edited(base, "[SiteToIndex]\nhttp://example.com/\n", "[SiteToIndex]\n\n").toUtf8(),
         [](const Globals &gl) { EXPECT_EQ(gl.wizard.startAddress, "(error)"); }, {Errors}},
        {"a setting whose key line is followed by another key",
         (base + "[AdvancedSetting:7]\n[AdvancedSetting:8]\nYes\n[AdvancedSetting:44]\n<none>\n[AdvancedSetting:46]\n<none>\n").toUtf8(),
         [](const Globals &gl) {
             EXPECT_EQ(gl.advanced[7], "No");
             EXPECT_EQ(gl.advanced[8], "Yes");
             EXPECT_EQ(gl.advanced[46], "");
         }, {Errors}},
        {"frame and window names",
         edited(edited(base, "[NewWindow]\n1\n", "[NewWindow]\n2\n[FrameName]\n<none>\n"),
                "[ClickedLink]\n2\n", "[ClickedLink]\n3\n[ClickedFrameName]\n  top win \n").toUtf8(),
         [](const Globals &gl) {
             EXPECT_EQ(gl.wizard.resultsWindow, ResultsWindow::Frame);
             EXPECT_EQ(gl.wizard.frameName, "");
             EXPECT_EQ(gl.wizard.clickAction, ClickAction::Named);
             EXPECT_EQ(gl.wizard.newWindowName, "top win");
             EXPECT_TRUE(gl.wizard.breakOutSuggested);
         }, {}},
        {"a frame name before its window key is not found",
         edited(base, "[NewWindow]\n1\n", "[FrameName]\nf\n[NewWindow]\n2\n").toUtf8(),
         [](const Globals &gl) { EXPECT_EQ(gl.wizard.resultsWindow, ResultsWindow::Same); }, {Errors}},
        {"custom sort order and a non-number",
         (base + "[SortOrder]\n2\n[CustomSortOrder]\n3\n2.5\n1\n0\n[SearchMode]\n2\n").toUtf8(),
         [](const Globals &gl) {
             // The positions are taken in file order.
             EXPECT_EQ(gl.advanced.sortPosition, (std::array<int, 4>{3, 2, 1, 0}));  // 2.5 rounds to even
             EXPECT_EQ(gl.advanced.searchMode, 2);
         }, {}},
        {"a sort order that is no number abandons the rest of its group",
         (base + "[SortOrder]\nabc\n[SearchMode]\n1\n[SearchTemplate]\nt.html\n").toUtf8(),
         [](const Globals &gl) {
             // Only the rest of the group is lost: SearchMode, after the bad sort order, is not
             // read, while SearchTemplate is still taken. The refusal also sets errorOccurred.
             EXPECT_EQ(gl.advanced.sortMode, 0);
             EXPECT_EQ(gl.advanced.searchMode, 0);
             EXPECT_EQ(gl.wizard.searchTemplate, "t.html");
             EXPECT_TRUE(gl.flags.errorOccurred);
         }, {Errors}},
        {"pages specified, (none)",
         edited(base, "[IndexType]\nWholeSite\n", "[IndexType]\nPagesSpecified\n[PagesToIndex]\n(none)\n").toUtf8(),
         [](const Globals &gl) {
             // "(none)" reads as an empty page list with no error, and the method becomes
             // individual pages.
             EXPECT_EQ(gl.wizard.method, IndexMethod::IndividualPages);
             EXPECT_TRUE(gl.wizard.pageList.isEmpty());
             EXPECT_EQ(gl.wizard.startAddress, "");  // the site keys are not read
         }, {}},
        {"pages specified without pages",
         edited(base, "[IndexType]\nWholeSite\n", "[IndexType]\nPagesSpecified\n").toUtf8(),
         [](const Globals &gl) { EXPECT_EQ(gl.wizard.pageList, QStringList{"(error)"}); }, {Errors}},
        {"a file without a major version",
         edited(base, "[MajorVersion]\n3\n", "").toUtf8(),
         [](const Globals &gl) {
             // Without the major version the rest of the file still loads, with the Errors
             // warning.
             EXPECT_EQ(gl.wizard.method, IndexMethod::WholeSite);
             EXPECT_EQ(gl.wizard.startAddress, "http://example.com/");
         }, {Errors}},
        {"a major version without a value hides neither the minor version nor the index type",
         edited(base, "[MajorVersion]\n3\n[MinorVersion]\n2\n[IndexType]\nWholeSite\n",
                "[MajorVersion]\n[MinorVersion]\n3.5\n[IndexType]\nPagesSpecified\n[PagesToIndex]\na.html\n").toUtf8(),
         [](const Globals &gl) {
             // The empty major version is an error, but the minor version and the index type after
             // it are still read, and so is the page list.
             EXPECT_EQ(gl.wizard.method, IndexMethod::IndividualPages);
             EXPECT_EQ(gl.wizard.pageList, QStringList{"a.html"});
         }, {Errors}},
        {"a later version: 3.6", edited(base, "[MajorVersion]\n3\n", "[MajorVersion]\n3.6\n").toUtf8(), nullptr, {Later}},
        {"a later version: 3.5", edited(base, "[MinorVersion]\n2\n", "[MinorVersion]\n5\n").toUtf8(), nullptr, {Later}},
        {"a later version with errors", edited(base, "[MajorVersion]\n3\n", "[MajorVersion]\n4\n").replace("[MaxQuotes]\n7\n", "[MaxQuotes]\n700\n").toUtf8(),
         nullptr, {Later, Errors}},
        {"no later version: 2.9 and unknown", edited(base, "[MajorVersion]\n3\n[MinorVersion]\n2\n", "[MajorVersion]\n2\n[MinorVersion]\nnine\n").toUtf8(),
         nullptr, {}},
        {"a 3.0 file",
         QString("[MajorVersion]\r\n3\r\n[MinorVersion]\r\n0\r\n[IndexType]\r\nWholeSite\r\n[SiteToIndex]\r\nhttp://a.org/\r\n"
                 "[UseRelativeLinks]\r\nfalse\r\n[AdvancedSetting:48]\r\nNo\r\n[AdvancedSetting:49]\r\nYes\r\n"
                 "[AdvancedSetting:50]\r\n20\r\n[AdvancedSetting:53]\r\nNo\r\n[AdvancedSetting:54]\r\nNo\r\n").toUtf8(),
         [](const Globals &gl) {
             // A 3.0 file keeps settings under other numbers: the file's 49 and 50 values land on
             // 48 and 49. The No values it holds for 48, 53 and 54 do not survive, and settings 50
             // to 54 all read Yes.
             EXPECT_EQ(gl.advanced[48], "Yes");
             EXPECT_EQ(gl.advanced[49], "20");
             for (int n = 50; n <= 54; ++n) EXPECT_EQ(gl.advanced[n], "Yes") << n;
             EXPECT_EQ(gl.wizard.startAddress, "http://a.org/");
         }, {}},
        // Only values the file holds move: a 3.0 file without keys 49 and 50 keeps the defaults.
        {"a 3.0 file without the settings that move",
         QString("[MajorVersion]\r\n3\r\n[MinorVersion]\r\n0\r\n[IndexType]\r\nWholeSite\r\n[SiteToIndex]\r\nhttp://a.org/\r\n").toUtf8(),
         [](const Globals &gl) {
             EXPECT_EQ(gl.advanced[48], "No");
             EXPECT_EQ(gl.advanced[49], "<unlimited>");
         }, {}},
        {"a 3.1 file with a late error",
         QString("[MajorVersion]\n3\n[MinorVersion]\n1\n[IndexType]\nWholeSite\n[AdvancedSetting:54]\nNo\n[SearchMode]\n").toUtf8(),
         [](const Globals &gl) { EXPECT_EQ(gl.advanced[54], "Yes"); }, {Errors}},
        {"Windows-1252 text", QByteArray("[MajorVersion]\r\n3\r\n[MinorVersion]\r\n2\r\n[IndexType]\r\nWholeSite\r\n"
                                         "[SiteToIndex]\r\nC:\\Sites\\caf\xe9\\index.htm\r\n[AdvancedSetting:42]\r\n\x80\x93\x9f\xff\r\n"),
         [](const Globals &gl) {
             // Bytes that are not valid UTF-8 decode as Windows-1252. So 0xE9 reads as é, and the
             // bytes from 0x80 to 0x9F read as the letters that code page gives them.
             EXPECT_EQ(gl.wizard.startAddress, QString::fromUtf8("C:\\Sites\\café\\index.htm"));
             EXPECT_EQ(gl.advanced[42], QString::fromUtf8("€“Ÿÿ"));
         }, {}},
        {"UTF-8 with a byte-order mark", ("\xEF\xBB\xBF" + base).toUtf8(), nullptr, {}},
        {"a UTF-8 file with one line added in Latin-1",
         edited(base, "http://example.com/", QString::fromUtf8("http://example.com/cafés")).toUtf8() +
             "[AdvancedSetting:42]\nd\xe9j\xe0 vu\n",
         [](const Globals &gl) {
             // The choice of decoding is not made once for the whole file. The UTF-8 address still
             // reads as UTF-8, while the added Latin-1 line reads as Windows-1252.
             EXPECT_EQ(gl.wizard.startAddress, QString::fromUtf8("http://example.com/cafés"));
             EXPECT_EQ(gl.advanced[42], QString::fromUtf8("déjà vu"));
         }, {}},
        {"a byte-order mark in front of Windows-1252 text",
         "\xEF\xBB\xBF" + base.toLatin1().replace("http://example.com/", "http://example.com/caf\xe9"),
         [](const Globals &gl) {
             // A UTF-8 byte-order mark before text that is not UTF-8 does not hide the first key,
             // and the rest still decodes as Windows-1252.
             EXPECT_EQ(gl.wizard.method, IndexMethod::WholeSite);
             EXPECT_EQ(gl.wizard.startAddress, QString::fromUtf8("http://example.com/café"));
         }, {}},
        {"quoted values, and quotes that are part of a value",
         (edited(edited(base, "[Font Numbering]\nPreset\n", "[Font Numbering]\n\"None\"\n"),
                 "[Font Other Text]\nPreset\n", "[Font Other Text]\nStyle=\"\"\n") +
          "[DoNotIndex]\n\"\"\n\" spaced \"\n\"plain\"\n\"\"\"\"\n"
          "[AdvancedSetting:42]\n\"<none>\"\n[AdvancedSetting:47]\n\"\"\n").toUtf8(),
         [](const Globals &gl) {
             // Quotes are removed around an empty or padded value, and doubled quotes inside them
             // collapse to one. A quoted value that needs no quotes, such as "plain", keeps them.
             EXPECT_EQ(gl.wizard.excludeList, (QStringList{"", " spaced ", "\"plain\"", "\"\""}));
             EXPECT_EQ(gl.advanced[42], "<none>");
             EXPECT_EQ(gl.advanced[47], "");
             // A quoted "None" is details text, not the None setting, so the row reads as Specify
             // with the details None.
             EXPECT_EQ(gl.formatting.row(7).setting, "Specify");
             EXPECT_EQ(gl.formatting.row(7).details, "None");
             EXPECT_EQ(gl.formatting.row(8).setting, "Style");
             EXPECT_EQ(gl.formatting.row(8).details, "\"\"");  // as older versions read it
         }, {}},
        {"font words and prefixes in any letter case",
         edited(edited(edited(edited(base, "[Font Title Link]\nNone\n", "[Font Title Link]\npreset\n"),
                              "[Font URL]\nPreset\n", "[Font URL]\nNONE\n"),
                       "[Font Numbering]\nPreset\n", "[Font Numbering]\nstyle=num\n"),
                "[Font Background]\nPreset\n", "[Font Background]\nimage=back.gif,Watermark\n").toUtf8(),
         [](const Globals &gl) {
             // Setting words and prefixes match in any letter case and are stored in their usual
             // spelling. The details keep their own case.
             EXPECT_EQ(gl.formatting.row(1).setting, "Preset");
             EXPECT_EQ(gl.formatting.row(3).setting, "None");
             EXPECT_EQ(gl.formatting.row(7).setting, "Style");
             EXPECT_EQ(gl.formatting.row(7).details, "num");
             EXPECT_EQ(gl.formatting.row(9).setting, "Specify");
             EXPECT_EQ(gl.formatting.row(9).details, "Image=back.gif,Watermark");
         }, {}},
        {"a binary file", binaryBytes(),
         [](const Globals &gl) {
             // Unreadable content loads as a whole-site project with an "(error)" start address
             // and the warning.
             EXPECT_EQ(gl.wizard.method, IndexMethod::WholeSite);
             EXPECT_EQ(gl.wizard.startAddress, "(error)");
         }, {Errors}},
        {"an empty file", QByteArray(), nullptr, {Errors}},
    };
    // One temporary file is overwritten by each case in turn.
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto log = freshState();
        const QString path = dir.filePath("case.qmc");
        writeFile(path, c.bytes);
        ASSERT_TRUE(config::LoadConfig(path));
        if (c.check) c.check(g());
        EXPECT_EQ(log->lines(), c.messages);
        // Whatever the file held, a load never leaves the method on OpenConfiguration, and it
        // always empties the path box.
        EXPECT_NE(g().wizard.method, IndexMethod::OpenConfiguration);
        EXPECT_TRUE(g().wizard.configPath.isEmpty());
    }
}

// Each path is refused before any reading. LastOpenFailure gives the reason the caller's message
// uses, and the current project is left exactly as it was.
TEST(ConfigFile, UnopenableFileChangesNothing) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("folder.qmc");
    {
        QFile big(dir.filePath("big.qmc"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size the loader must refuse.
        ASSERT_TRUE(big.resize(config::MaxConfigFileSize + 1));  // sparse: no 16 MB written
    }
    writeFile(dir.filePath("locked.qmc"), "[MajorVersion]\n3\n");
    // Only write permission for the owner, so the owner cannot read the file.
    QFile::setPermissions(dir.filePath("locked.qmc"), QFileDevice::WriteOwner);
    auto log = freshState();
    g().wizard.startAddress = "http://kept.org/";
    g().advanced[1] = "No";
    // Each says why, for the message that names the file.
    const std::pair<QString, QString> cases[] = {
        {dir.filePath("none.qmc"), "there is no such file"},
        {dir.filePath("folder.qmc"), "it is a folder"},
        {dir.filePath("big.qmc"), "it is larger than the 16 MB limit"},
        {QString(), "no file was named"},
        {"/dev/null", "it is not a regular file"},
        {dir.filePath("environ.qmc"), "it is a file of the kernel's proc file system"},
    };
    // A symbolic link to /proc/self/environ. The loader follows it and refuses the target for
    // being a proc file, even though the link itself has a configuration file's name.
    ASSERT_TRUE(QFile::link("/proc/self/environ", dir.filePath("environ.qmc")));
    for (const auto &[path, why] : cases) {
        EXPECT_FALSE(config::LoadConfig(path)) << path.toStdString();
        EXPECT_EQ(config::LastOpenFailure(), why) << path.toStdString();
    }
    if (::geteuid() != 0) {  // root reads any file
        EXPECT_FALSE(config::LoadConfig(dir.filePath("locked.qmc")));
        // The reason ends with the system's text in parentheses, so only its start is compared.
        EXPECT_TRUE(config::LastOpenFailure().startsWith("it cannot be read (")) << config::LastOpenFailure().toStdString();
    }
    // None of the refused loads touched the settings set above.
    EXPECT_EQ(g().wizard.startAddress, "http://kept.org/");
    EXPECT_EQ(g().advanced[1], "No");
    EXPECT_TRUE(log->shown.isEmpty());
}

TEST(ConfigFile, ResetGivesANewProject) {
    freshState();
    Globals &gl = g();
    int hookRuns = 0;
    // The connection is held in counter for the whole test. The reset must run the hook exactly
    // once.
    auto counter = gl.onProjectReset.connect([&] { ++hookRuns; });
    populateFullProject();
    gl.wizard.method = IndexMethod::IndividualPages;
    gl.wizard.pageList = {"a"};
    gl.wizard.recentAddresses = {"http://r.org/"};
    gl.wizard.indexed = {false, false, true, false};
    gl.wizard.searched = {false, false, false, false};
    gl.wizard.breakOutSuggested = true;
    gl.wizard.relativeLinksAutoSet = true;
    // Run flags the reset must clear or set. batchRun and advancedPageMode go off, configOpened on
    // and configLoaded off.
    gl.flags.batchRun = true;
    gl.flags.configOpened = false;
    gl.flags.configLoaded = true;
    gl.flags.advancedPageMode = true;
    gl.searchTemplateHead = "head";
    gl.backgroundImagePath = "/bg.gif";
    gl.index.append({"k", "u", "t", "d", "c"});

    config::ResetConfig();

    const WizardSettings &w = gl.wizard;
    EXPECT_EQ(w.method, IndexMethod::WholeSite);
    EXPECT_TRUE(w.pageList.isEmpty());
    EXPECT_TRUE(w.excludeList.isEmpty());
    // A reset leaves the start address empty, while a load of a file without one gives "(error)".
    EXPECT_EQ(w.startAddress, "");
    EXPECT_EQ(w.recentAddresses, QStringList{"http://r.org/"});
    EXPECT_TRUE(w.useRelativeLinks);
    EXPECT_EQ(w.defaultFile, "");
    EXPECT_EQ(w.scope, CrawlScope::ThisDomain);
    EXPECT_EQ(w.resultsWindow, ResultsWindow::Same);
    EXPECT_EQ(w.clickAction, ClickAction::Default);
    EXPECT_EQ(w.newWindowName, "");
    EXPECT_FALSE(w.breakOutSuggested);
    EXPECT_TRUE(w.relativeLinksAutoSet);  // left alone
    EXPECT_TRUE(w.limitQuotes);
    EXPECT_TRUE(w.showMatchDetails);
    EXPECT_EQ(w.quoteCount, "3");
    // The reset marks all four indexed and searched entries true, whatever they held.
    EXPECT_EQ(w.indexed, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_EQ(w.searched, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_TRUE(w.searchTemplate.isEmpty() && w.resultsTemplate.isEmpty() && w.searchStylesheet.isEmpty() &&
                w.resultsStylesheet.isEmpty());
    EXPECT_TRUE(gl.formatting == FormattingRows{});
    EXPECT_EQ(gl.advanced.values, AdvancedSettings{}.values);
    EXPECT_EQ(gl.advanced.sortMode, 0);
    EXPECT_EQ(gl.advanced.sortPosition, (std::array<int, 4>{0, 1, 2, 3}));
    EXPECT_EQ(gl.advanced.searchMode, 0);
    EXPECT_FALSE(gl.flags.batchRun);
    // configOpened goes on and configLoaded off, whatever they held before.
    EXPECT_TRUE(gl.flags.configOpened);
    EXPECT_FALSE(gl.flags.configLoaded);
    EXPECT_FALSE(gl.flags.advancedPageMode);
    // The search template head and the background image path are project state too, and are
    // cleared.
    EXPECT_TRUE(gl.searchTemplateHead.isEmpty());
    EXPECT_TRUE(gl.backgroundImagePath.isEmpty());
    EXPECT_EQ(gl.index.count(), 1);  // the indexes are not the project's settings
    EXPECT_EQ(hookRuns, 1);
}

TEST(ConfigFile, Windows1252Table) {
    // Every byte value once, in order, so character i of the decoded text belongs to byte i.
    const QByteArray all = [] {
        QByteArray b;
        for (int i = 0; i < 256; ++i) b.append(char(i));
        return b;
    }();
    const QString text = config::DecodeWindows1252(all);
    // One character per byte, so no byte is dropped or decoded as two units.
    ASSERT_EQ(text.size(), 256);
    // Plain ASCII, DEL and the bytes from 0xA0 up decode to the code point of the same number, as
    // in Latin-1.
    for (int i : {0, int('A'), 0x7F, 0xA0, 0xE9, 0xFF}) EXPECT_EQ(text[i].unicode(), i);
    // In the 0x80 to 0x9F range, defined bytes map to other characters, while the undefined ones
    // (0x81, 0x9D) keep their own value.
    const std::pair<int, char16_t> high[] = {{0x80, 0x20AC}, {0x81, 0x81}, {0x8A, 0x160}, {0x91, 0x2018},
                                             {0x96, 0x2013}, {0x99, 0x2122}, {0x9D, 0x9D}, {0x9F, 0x178}};
    for (auto [byte, code] : high) EXPECT_EQ(text[byte].unicode(), code) << byte;
    // Valid UTF-8 is taken as UTF-8, anything else as Windows-1252.
    EXPECT_EQ(config::DecodeConfigBytes("caf\xc3\xa9"), QString::fromUtf8("café"));
    // The lone 0xE9 is not valid UTF-8, so the whole text falls back to Windows-1252 and gives the
    // same word.
    EXPECT_EQ(config::DecodeConfigBytes("caf\xe9"), QString::fromUtf8("café"));
}

namespace {

// Random texts over every printable character, non-ASCII letters and the characters and words
// the file format gives a meaning to.
class RandomText {
public:
    // The same seed gives the same sequence, so a seed reported by SCOPED_TRACE reproduces its
    // failing project.
    explicit RandomText(unsigned seed) : rng_(seed) {}
    // A value from 0 to n - 1. n must be positive.
    int below(int n) { return int(rng_() % unsigned(n)); }
    // Builds up to maxLength pieces, each a character, a format word or a non-ASCII character. The
    // text can therefore be longer than maxLength characters, and it may be empty.
    QString text(int maxLength = 12) {
        static const QString words[] = {"<none>", "void", "(none)", "None", "Preset", "Style=",
                                        "\"", "\"\"", ";", "[", "]", " ", "\t", "(error)"};
        static const QString others = QString::fromUtf8("éßÿ€中文😀\u00a0");
        QString t;
        const int n = below(maxLength + 1);
        for (int i = 0; i < n; ++i) {
            // Five in ten pieces are printable ASCII (codes 32 to 126), three in ten a word the
            // format gives a meaning to, and two in ten a character from others.
            const int kind = below(10);
            if (kind < 5) t += QChar(32 + below(95));
            else if (kind < 8) t += words[below(int(std::size(words)))];
            else {
                // others holds one character outside the Basic Multilingual Plane, two UTF-16
                // units. A random index may land on either half, so both branches add the whole
                // pair from its high half.
                const int at = below(int(others.size()));
                // Never half of a surrogate pair.
                if (others[at].isLowSurrogate()) t += others.mid(at - 1, 2);
                else if (others[at].isHighSurrogate()) t += others.mid(at, 2);
                else t += others[at];
            }
        }
        return t;
    }
    QStringList list() {
        QStringList l;
        // Zero to three entries, so empty lists are tried as well.
        for (int n = below(4); n > 0; --n) l << text();
        return l;
    }

private:
    std::mt19937 rng_;
};

void randomProject(RandomText &r) {
    Globals &gl = g();
    WizardSettings &w = gl.wizard;
    // Only the keys of the chosen method are written.
    w.method = r.below(2) ? IndexMethod::WholeSite : IndexMethod::IndividualPages;
    if (w.method == IndexMethod::IndividualPages) {
        w.pageList = r.list();
    } else {
        // An empty address is written as an empty line on purpose: it loads as "(error)".
        w.startAddress = r.text() + "x";
        // Either value of the flag, since below(2) gives 0 or 1.
        w.useRelativeLinks = r.below(2);
        w.defaultFile = r.text();
        // One of the first three scope values.
        w.scope = CrawlScope(r.below(3));
        w.excludeList = r.list();
    }
    // Frame and Named are fixed, so both name keys are always written and read back.
    w.resultsWindow = ResultsWindow::Frame;
    w.frameName = r.text().trimmed().isEmpty() ? QString() : "f" + r.text() + "f";
    w.clickAction = ClickAction::Named;
    w.newWindowName = "w" + r.text() + "w";
    // From 1 to 99, the range MaxQuotes takes.
    w.quoteCount = QString::number(1 + r.below(99));
    w.searchTemplate = r.text();
    w.resultsTemplate = r.text();
    w.searchStylesheet = r.text();
    w.resultsStylesheet = r.text();
    static const char *settings[] = {"None", "Preset", "Style", "Specify"};
    static const char *styles[] = {"Regular", "Bold", "Italic", "Bold Italic"};
    const auto colour = [&r] {
        QString code = "#";
        // 22 characters, the digits plus both cases of the hex letters, so colours in either case
        // are written and read.
        for (int i = 0; i < 6; ++i) code += "0123456789ABCDEFabcdef"[r.below(22)];
        return code;
    };
    for (int n = 1; n <= FormattingRows::Count; ++n) {
        FormattingRows::Row &row = gl.formatting.row(n);
        row.setting = settings[r.below(4)];
        // None and Preset take no details, and the other two settings start from random text.
        row.details = row.setting == "None" || row.setting == "Preset" ? QString() : r.text();
        // A class name of any text but none.
        if (row.setting == "Style" && row.details.isEmpty()) row.details = "s";
        // A font, a colour or a picture, as the formatting dialogs write them, with any face or
        // picture name (without the comma that separates the parts), or nothing: the writer
        // quotes empty details.
        const QString name = QString(row.details).remove(QLatin1Char(','));
        // For Specify, about one row in four gets empty details. Of the rest, about a third get a
        // colour alone, the background row a picture, and the others a font with a random style
        // and a size from 1 to 7.
        if (row.setting == "Specify" && r.below(4) == 0) row.details.clear();
        else if (row.setting == "Specify" && r.below(3) == 0) row.details = "Color=" + colour();
        else if (row.setting == "Specify" && n == FormattingRows::Count)
            row.details = "Image=p" + name + (r.below(2) ? ",Watermark" : "") + (r.below(2) ? ",Color=" + colour() : "");
        else if (row.setting == "Specify")
            row.details = QString("Font=f%1,%2,Size=%3").arg(name, styles[r.below(4)]).arg(1 + r.below(7)) +
                          (r.below(2) ? " Color=" + colour() : "");
    }
    // Any text where a setting takes free text; a value it takes elsewhere.
    for (int n = 1; n <= AdvancedSettings::Count; ++n) {
        // About one setting in three is changed, and the rest keep their defaults.
        if (r.below(3) != 0) continue;
        const QString allowed = AdvancedSettings::allowedValues(n);
        // An empty allowedValues means the setting takes free text.
        if (allowed.isEmpty()) gl.advanced[n] = r.text();
        else if (allowed == "Yes or No") gl.advanced[n] = r.below(2) ? "Yes" : "No";
        else if (n == 42) gl.advanced[n] = r.text().left(AdvancedSettings::MaxEncryptionWordLength);
        else if (n == 44) gl.advanced[n] = r.below(4) ? r.text() + "/" : QString();
        else if (n == 49 && r.below(2)) gl.advanced[n] = "<unlimited>";
        else gl.advanced[n] = QString::number(1 + r.below(10000));
    }
    // Mode 2 makes the writer always write the custom order, so random positions from 0 to 3 are
    // read back too.
    gl.advanced.sortMode = 2;
    gl.advanced.sortPosition = {r.below(4), r.below(4), r.below(4), r.below(4)};
    gl.advanced.searchMode = r.below(3);
}

}  // namespace

TEST(ConfigFile, RandomValuesReadBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("random.qmc");
    // 200 seeded projects, each written with ConfigText as UTF-8, loaded into a fresh state and
    // compared with its snapshot.
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        auto log = freshState();
        config::ResetConfig();
        RandomText r(seed);
        randomProject(r);
        const Globals saved = snapshot();
        // The text goes to disk without SaveConfig, so only the text the writer builds is under
        // test.
        writeFile(path, config::ConfigText().toUtf8());
        freshState();
        g().ports.messages = log;
        ASSERT_TRUE(config::LoadConfig(path));
        expectSameProject(g(), saved);
        EXPECT_TRUE(log->shown.isEmpty()) << log->lines().join('\n').toStdString();
        // HasFailure covers the whole test so far. The loop prints the first failing file and
        // stops, instead of repeating failures for later seeds.
        if (HasFailure()) {
            ADD_FAILURE() << readFile(path).toStdString();
            break;
        }
    }
}

TEST(ConfigFile, OneLineValuesStayOneLine) {
    // A pasted two-line value is one line in the file; nothing after its break becomes a key.
    auto log = freshState();
    config::ResetConfig();
    // A line break inside a value, whether \n, \r\n or a lone \r, is written as one space. So text
    // after a break can never begin a key line of its own.
    g().advanced[46] = "<!DOCTYPE html>\n[AdvancedSetting:44]\r\nhttp://evil.example/";
    g().wizard.startAddress = "http://site.example/";
    g().wizard.excludeList = {"a\r\n[SiteToIndex]\rhttp://other.example/", "b"};
    QTemporaryDir dir;
    ASSERT_TRUE(config::SaveConfig(dir.filePath("lines.qmc")));
    freshState();
    g().ports.messages = log;
    ASSERT_TRUE(config::LoadConfig(dir.filePath("lines.qmc")));
    EXPECT_EQ(g().advanced[46], "<!DOCTYPE html> [AdvancedSetting:44] http://evil.example/");
    // Setting 44 keeps its empty default, because the text that looked like its key stayed inside
    // setting 46's value.
    EXPECT_EQ(g().advanced[44], "");
    EXPECT_EQ(g().wizard.excludeList, (QStringList{"a [SiteToIndex] http://other.example/", "b"}));
    EXPECT_EQ(g().wizard.startAddress, "http://site.example/");
    EXPECT_TRUE(log->shown.isEmpty());
}

namespace {

// One random change to a file's lines: lines the format gives a meaning to, blanks, bytes of
// other encodings, lines dropped, repeated or swapped.
void mutate(QList<QByteArray> &lines, RandomText &r) {
    // Lines the format gives a meaning to, with some near misses (a key with a leading space,
    // values in other encodings, a byte-order mark, a control character), used to insert or
    // overwrite lines.
    static const QByteArray pool[] = {
        "", " ", "  ", ";", "; comment", "[", "]", "[]", "\"\"", "\" \"", "\"<none>\"", "<none>", "void",
        "(none)", "None", "Preset", "Style=", "Style=\" x\"", "true", "false", "0", "1", "2", "3",
        "-1", "99", "100", "1e3", "abc", "WholeSite", "PagesSpecified", "ThisDomain", "ForwardOnly",
        "AllPages", "FirstQuoteOnly", "ShowAllQuotes", "caf\xe9", "\xc3\xa9t\xc3\xa9", "\xEF\xBB\xBF",
        "\t", "\x01", " [DoNotIndex]", "[DoNotIndex]", "[PagesToIndex]", "[SiteToIndex]",
        "[MajorVersion]", "[MinorVersion]", "[IndexType]", "[NewWindow]", "[FrameName]",
        "[ClickedLink]", "[ClickedFrameName]", "[QuoteMode]", "[MaxQuotes]", "[CountQuotes]",
        "[Font Quoted Text]", "[Font URL]", "[Font Background]", "[AdvancedSetting:44]",
        "[AdvancedSetting:7]", "[SortOrder]", "[CustomSortOrder]", "[SearchMode]",
        "[SearchTemplate]", "[ResultsStyle]", "[UseRelativeLinks]", "[DefaultFile]", "[HowManyPages]"};
    // Position 0 for an empty list, so an insert still works. Removing, copying and swapping are
    // skipped when the list is too short.
    const qsizetype at = lines.isEmpty() ? 0 : r.below(int(lines.size()));
    switch (r.below(6)) {
    case 0: lines.insert(at, pool[r.below(int(std::size(pool)))]); break;
    case 1: lines.insert(at, r.text().toUtf8()); break;
    case 2: if (!lines.isEmpty()) lines.removeAt(at); break;
    case 3: if (!lines.isEmpty()) lines.insert(at, lines[at]); break;
    case 4: if (!lines.isEmpty()) lines[at] = pool[r.below(int(std::size(pool)))]; break;
    // Swaps with another random index, which may be the same line.
    default: if (lines.size() > 1) lines.swapItemsAt(at, r.below(int(lines.size()))); break;
    }
}

}  // namespace

// Whatever the reader accepts, the writer writes in a form that reads back the same, and that
// file loads without a warning.
TEST(ConfigFile, LoadWriteLoadKeepsTheProject) {
    // Three starting files: the CR LF fixture, the base whole-site file and a pages version of it.
    QList<QByteArray> seeds{readFile(fixture("full-project.qmc")), baseFile().toUtf8(),
                            edited(baseFile(), "[IndexType]\nWholeSite\n",
                                   "[IndexType]\nPagesSpecified\n[PagesToIndex]\na.html\n").toUtf8()};
    QTemporaryDir dir;
    const QString first = dir.filePath("first.qmc"), second = dir.filePath("second.qmc");
    RandomText r(20261214);
    for (int round = 0; round < 800; ++round) {
        // Splitting on \n leaves a CR at the end of each line that had one, and the join may add
        // either kind of break. Mixed line ends are therefore part of what is read.
        QList<QByteArray> lines = seeds[r.below(int(seeds.size()))].split('\n');
        for (int n = 1 + r.below(8); n > 0; --n) mutate(lines, r);
        const QByteArray bytes = lines.join(r.below(2) ? "\n" : "\r\n");
        SCOPED_TRACE(bytes.toStdString());
        freshState();
        writeFile(first, bytes);
        // The first load may warn about anything the changes damaged. Its warnings are not
        // checked, only what it accepted.
        ASSERT_TRUE(config::LoadConfig(first));
        const Globals loaded = snapshot();
        // Whatever the first load accepted is written out. The second load must give the same
        // project with no warning.
        writeFile(second, config::ConfigText().toUtf8());
        auto log = freshState();
        ASSERT_TRUE(config::LoadConfig(second));
        expectSameProject(g(), loaded);
        EXPECT_TRUE(log->shown.isEmpty()) << log->lines().join('\n').toStdString() << "\n" << readFile(second).toStdString();
        // Writing the reloaded project again gives the same bytes, so the written form no longer
        // changes after one pass.
        EXPECT_EQ(config::ConfigText().toUtf8(), readFile(second));
        if (HasFailure()) break;
    }
}

// Each case loads a text and compares the describe() of each problem, in file order. It also
// checks whether all of them are merely missing keys that have defaults.
TEST(ConfigFile, ProblemsNameTheKeyAndItsLine) {
    struct Case {
        const char *name;
        QString text;
        QStringList problems;  // describe() of each, in order
        bool usable;           // only missing keys with defaults
    };
    const QString base = baseFile();
    QStringList fonts;
    // Each of the nine font rows is reported by its own item name when missing.
    for (const char *item : FormattingRows::itemNames())
        fonts << QStringLiteral("[Font %1] is missing; its default is used").arg(item);
    const Case cases[] = {
        {"a complete file", base, {}, true},
        {"version, index type and site only",
         "[MajorVersion]\n3\n[MinorVersion]\n2\n[IndexType]\nWholeSite\n[SiteToIndex]\nhttp://a.org/\n",
         QStringList{"[UseRelativeLinks] is missing; its default is used", "[DefaultFile] is missing; its default is used",
                     "[HowManyPages] is missing; its default is used", "[NewWindow] is missing; its default is used",
                     "[ClickedLink] is missing; its default is used", "[QuoteMode] is missing; its default is used",
                     "[CountQuotes] is missing; its default is used", "[MaxQuotes] is missing; its default is used"} + fonts,
         true},
        {"an out-of-range number", edited(base, "[MaxQuotes]\n7\n", "[MaxQuotes]\n100\n"),
         {"line 24: [MaxQuotes] has a value that cannot be used: 100; it must be a number from 1 to 99"}, false},
        {"a damaged sort list",
         base + "[SortOrder]\n2\n[CustomSortOrder]\n1\n0\nthree\n3\n",
         {"line 48: [CustomSortOrder] has a value that cannot be used: three; it must be 0, 1, 2 or 3"}, false},
        {"a key without a value", base + "[SearchTemplate]\n;\n\n[SearchStyle]\ns.css\n",
         {"line 43: [SearchTemplate] has no value"}, false},
        {"no site", edited(base, "[SiteToIndex]\nhttp://example.com/\n", ""), {"[SiteToIndex] is missing"}, false},
        {"a blank site", edited(base, "[SiteToIndex]\nhttp://example.com/\n", "[SiteToIndex]\n  \n"),
         {"line 8: [SiteToIndex] has no value"}, false},
        {"a wrong word", edited(base, "[HowManyPages]\nAllPages\n", "[HowManyPages]\nEverything\n"),
         {"line 14: [HowManyPages] has a value that cannot be used: Everything; it must be ThisDomain, ForwardOnly or AllPages"},
         false},
        // The version keys are required, and each missing one is named as itself.
        {"no major version", edited(base, "[MajorVersion]\n3\n", ""), {"[MajorVersion] is missing"}, false},
        {"no version keys", edited(base, "[MajorVersion]\n3\n[MinorVersion]\n2\n", ""),
         {"[MajorVersion] is missing", "[MinorVersion] is missing"}, false},
        {"no index type", edited(base, "[IndexType]\nWholeSite\n", ""), {"[IndexType] is missing"}, false},
        // Keys another value needs.
        {"a frame without its name", edited(base, "[NewWindow]\n1\n", "[NewWindow]\n2\n"),
         {"[FrameName] is missing; [NewWindow] 2 needs it"}, false},
        {"a named window without its name", edited(base, "[ClickedLink]\n2\n", "[ClickedLink]\n3\n"),
         {"[ClickedFrameName] is missing; [ClickedLink] 3 needs it"}, false},
        {"a custom order without the order", base + "[SortOrder]\n2\n",
         {"[CustomSortOrder] is missing; [SortOrder] 2 needs it"}, false},
        {"an unknown font value", edited(base, "[Font Title Link]\nNone\n", "[Font Title Link]\nBogus\n"),
         {"line 26: [Font Title Link] has a value that cannot be used: Bogus; it must be Preset, None, Style=name, "
          "Font=face,style,Size=n or Color=#rrggbb"}, false},
        // A 3.1 file's slips before the advanced settings are forgiven, a missing site is not.
        {"an older file without its site",
         edited(edited(edited(base, "[MinorVersion]\n2\n", "[MinorVersion]\n1\n"), "[SiteToIndex]\nhttp://example.com/\n", ""),
                "[MaxQuotes]\n7\n", "[MaxQuotes]\n700\n"),
         {"[SiteToIndex] is missing"}, false},
        // A file of version 3.0 keeps setting 49 under key 50: the file's key is named.
        {"a bad value under an older number", edited(base, "[MinorVersion]\n2\n", "[MinorVersion]\n0\n") +
             "[AdvancedSetting:50]\nmany\n",
         {"line 44: [AdvancedSetting:50] has a value that cannot be used: many; it must be <unlimited> or a number "
          "from 1 to 1000000"}, false},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshState();
        writeFile(dir.filePath("p.qmc"), c.text.toUtf8());
        ASSERT_TRUE(config::LoadConfig(dir.filePath("p.qmc")));
        QStringList found;
        bool usable = true;
        for (const config::ConfigProblem &p : config::LastLoadProblems()) {
            found << p.describe();
            // unreadable() marks a problem that is more than a missing key with a default, and any
            // such problem makes the file unusable.
            usable = usable && !p.unreadable();
        }
        EXPECT_EQ(found, c.problems);
        EXPECT_EQ(usable, c.usable);
    }
    // One value after the complete file: each is refused with what its key takes (the line is
    // the value's), and the key keeps its default; the values after them are taken.
    const struct {
        // Each value is appended as one key after the base file, so its value is always the file's
        // 44th line.
        const char *key, *value, *allowed;
    } refused[] = {
        {"AdvancedSetting:3", "-5", "a number from 0 to 10000"},
        {"AdvancedSetting:3", "0x10", "a number from 0 to 10000"},
        {"AdvancedSetting:3", "2147483648", "a number from 0 to 10000"},
        {"AdvancedSetting:25", "abc", "a number from 0 to 10000"},
        {"AdvancedSetting:26", "10001", "a number from 0 to 10000"},
        {"AdvancedSetting:49", "1e9", "<unlimited> or a number from 1 to 1000000"},
        {"AdvancedSetting:49", "0", "<unlimited> or a number from 1 to 1000000"},
        {"AdvancedSetting:42", "abcdefghijklmnopqrstuvwxyzabcdefg", "a word of at most 32 characters"},
        {"AdvancedSetting:44", "http://www.example.com", "empty (<none>) or an address ending in /"},
        {"AdvancedSetting:1", "yes", "Yes or No"},
        {"SortOrder", "9", "0, 1 or 2"},
        {"SortOrder", "abc", "0, 1 or 2"},
        {"SearchMode", "7", "0, 1 or 2"},
        {"SearchMode", "-1", "0, 1 or 2"},
    };
    // Each refused value is reported once, and the key keeps its default: the advanced values, the
    // sort mode and the search mode all equal a new project's.
    for (const auto &c : refused) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        freshState();
        writeFile(dir.filePath("p.qmc"), (base + "[" + c.key + "]\n" + c.value + "\n").toUtf8());
        ASSERT_TRUE(config::LoadConfig(dir.filePath("p.qmc")));
        ASSERT_EQ(config::LastLoadProblems().size(), 1);
        EXPECT_EQ(config::LastLoadProblems()[0].describe(),
                  QStringLiteral("line 44: [%1] has a value that cannot be used: %2; it must be %3").arg(c.key, c.value, c.allowed));
        EXPECT_EQ(g().advanced.values, AdvancedSettings{}.values);
        EXPECT_EQ(g().advanced.sortMode, 0);
        EXPECT_EQ(g().advanced.searchMode, 0);
    }
    // The ends of each range are taken.
    const std::pair<const char *, const char *> taken[] = {
        {"AdvancedSetting:3", "0"}, {"AdvancedSetting:3", " 10000 "}, {"AdvancedSetting:25", "10000"},
        {"AdvancedSetting:26", "0"}, {"AdvancedSetting:49", "1"}, {"AdvancedSetting:49", "1000000"},
        {"AdvancedSetting:42", "abcdefghijklmnopqrstuvwxyzabcdef"}, {"AdvancedSetting:44", "<none>"},
        {"AdvancedSetting:44", "http://www.example.com/"}, {"AdvancedSetting:46", "any text at all"},
        {"SearchMode", "2"}, {"MaxQuotes", "99"},
    };
    for (const auto &[key, value] : taken) {
        SCOPED_TRACE(std::string(key) + " " + value);
        freshState();
        QString text = base;
        // MaxQuotes is already in the base file, so its value is replaced where it stands instead
        // of appended as a second key.
        if (QString(key) == "MaxQuotes") text = edited(base, "[MaxQuotes]\n7\n", QStringLiteral("[MaxQuotes]\n%1\n").arg(value));
        else text += QStringLiteral("[%1]\n%2\n").arg(key, value);
        writeFile(dir.filePath("p.qmc"), text.toUtf8());
        ASSERT_TRUE(config::LoadConfig(dir.filePath("p.qmc")));
        // The ends of each range, and padding around a number, give no problem at all.
        EXPECT_TRUE(config::LastLoadProblems().isEmpty()) << config::LastLoadProblems().value(0).describe().toStdString();
    }

    // A file that cannot be opened leaves no problems of an earlier load behind.
    EXPECT_FALSE(config::LoadConfig(dir.filePath("missing.qmc")));
    // A failed open clears the problems of the last successful load, so a caller never shows stale
    // ones.
    EXPECT_TRUE(config::LastLoadProblems().isEmpty());
}
